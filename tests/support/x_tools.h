#pragma once
// The parts of the window tests around the display: started processes with bounded waits (the
// game, a tool, a window in a child process). Nothing here waits without a limit: a
// process that does not answer in time is killed, and the caller is told so.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "support/private_display.h"

extern char** environ;

namespace deadlanes::testing {

// A child process with its own DISPLAY (and other NAME=VALUE settings), its standard output and
// error to a pipe that the test reads line by line, to a file, or to nowhere. It is ended with
// the object, and with the test process when that is killed.
class TestProcess {
  public:
    enum class Output { Null, Pipe, File };

    TestProcess() = default;
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;
    ~TestProcess() { End(); }

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
               Output output = Output::Null, const std::string& file = "") {
        End();
        // Everything the child needs is made before the fork.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (const std::string& s : settings)
                if (entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0) replaced = true;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int fds[2] = {-1, -1};
        if (output == Output::Pipe && pipe2(fds, O_CLOEXEC) != 0) return false;
        int sink = output == Output::File
                       ? open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                       : open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(126);
            int out = output == Output::Pipe ? fds[1] : sink;
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(out, 1);
            dup2(out, 2);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        if (sink >= 0) close(sink);
        if (output == Output::Pipe) {
            close(fds[1]);
            out_ = fds[0];
            if (pid_ < 0) {
                close(out_);
                out_ = -1;
            }
        }
        exited_ = false;
        return pid_ > 0;
    }

    // Complete lines that have arrived, waiting up to `seconds` for the first byte.
    std::vector<std::string> ReadLines(double seconds) {
        std::vector<std::string> lines;
        if (out_ < 0) return lines;
        pollfd p{out_, POLLIN, 0};
        int wait = static_cast<int>(seconds * 1000);
        char buf[65536];
        while (poll(&p, 1, wait) > 0) {
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) {  // the process closed its output
                close(out_);
                out_ = -1;
                break;
            }
            partial_.append(buf, static_cast<size_t>(n));
            wait = 0;  // take what else is there without waiting
        }
        size_t start = 0, nl;
        while ((nl = partial_.find('\n', start)) != std::string::npos) {
            lines.push_back(partial_.substr(start, nl - start));
            start = nl + 1;
        }
        partial_.erase(0, start);
        return lines;
    }

    // False once the process has ended (its status then in `status()`).
    bool Running() {
        if (pid_ <= 0 || exited_) return false;
        if (WaitForExit(pid_, 0, &status_)) exited_ = true;
        return !exited_;
    }
    // Waits up to `seconds` for the process to end by itself.
    bool WaitExit(double seconds) {
        if (pid_ <= 0) return false;
        if (!exited_ && WaitForExit(pid_, seconds, &status_)) exited_ = true;
        return exited_;
    }
    // The exit code, or -1 for a process ended by a signal.
    int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    int status() const { return status_; }
    pid_t pid() const { return pid_; }

    void End(double grace = 3) {
        if (pid_ > 0 && !exited_) EndProcess(pid_, grace);
        if (out_ >= 0) close(out_);
        out_ = -1;
        pid_ = -1;
        exited_ = false;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool exited_ = false;
    std::string partial_;
};

struct ToolRun {
    int code = -1;  // exit code; -1 when it did not start or was killed
    bool timedOut = false;
    std::string output;
};

// Runs a tool on the display to its end, killed after `seconds`.
inline ToolRun RunTool(const std::vector<std::string>& argv, const std::string& display,
                       double seconds = 10) {
    ToolRun run;
    TestProcess p;
    if (!p.Start(argv, {"DISPLAY=" + display}, TestProcess::Output::Pipe)) return run;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (p.Running() && std::chrono::steady_clock::now() < until)
        for (const std::string& line : p.ReadLines(0.02)) run.output += line + "\n";
    for (const std::string& line : p.ReadLines(0)) run.output += line + "\n";
    if (p.Running()) {
        run.timedOut = true;
        p.End(0.5);
        return run;
    }
    run.code = p.exitCode();
    return run;
}

// Runs `body` in a child process and hands back what it returned, waiting at most `seconds`:
// a window and its display libraries stay out of the test process (their allocations last to
// the end of a process and would count as leaks), and a child that hangs is killed and
// reported in `why` instead of hanging the test.
template <class Result, class Body>
bool RunInChild(Body body, double seconds, Result& out, std::string& why) {
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe for the window process";
        return false;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        why = "could not fork the window process";
        return false;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        close(fds[0]);
        Result r = body();
        ssize_t written = write(fds[1], &r, sizeof r);
        std::fflush(nullptr);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    alignas(Result) unsigned char bytes[sizeof(Result)];
    size_t got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got < sizeof bytes) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = read(fds[0], bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    if (got < sizeof bytes) {
        bool ended = WaitForExit(child, 2, &status);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            why = "the window process did not answer within " +
                  std::to_string(static_cast<int>(seconds)) + " s and was killed";
        } else {
            why = "the window process ended without an answer (" +
                  (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                       : "code " + std::to_string(WEXITSTATUS(status))) +
                  ")";
        }
        return false;
    }
    if (!WaitForExit(child, 10, &status)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::memcpy(&out, bytes, sizeof out);
    return true;
}

// Writes a reason into a fixed buffer of a result that crosses from a child process.
template <size_t N>
void Note(char (&buffer)[N], const std::string& text) {
    std::snprintf(buffer, N, "%s", text.c_str());
}

}  // namespace deadlanes::testing
