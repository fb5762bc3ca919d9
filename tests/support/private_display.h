#pragma once
// Xvfb on a display number of its own, for the tests that drive the game's window with real X
// events. Xvfb picks the number itself (-displayfd: the first one whose lock it can take), so
// tests running side by side never share or fight over a display, and it reports the number
// only once it accepts connections. The server ends with the object, and with the test process
// if that is killed first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace deadlanes::testing {

inline bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits up to `seconds` for the process to end; true when it has (and is reaped).
inline bool WaitForExit(pid_t pid, double seconds, int* status = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int s = 0;
    while (true) {
        pid_t r = waitpid(pid, &s, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            if (status) *status = s;
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// SIGTERM, and SIGKILL when it has not ended after `grace` seconds; always reaped.
inline void EndProcess(pid_t pid, double grace = 3) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!WaitForExit(pid, grace)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

class PrivateDisplay {
  public:
    // `screen` as Xvfb takes it ("800x600x24").
    explicit PrivateDisplay(std::string screen = "1280x720x24") : screen_(std::move(screen)) {}
    // The earlier form named a range of display numbers; Xvfb chooses the number now.
    PrivateDisplay(int /*first*/, int /*end*/, std::string screen)
        : PrivateDisplay(std::move(screen)) {}
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { Stop(); }

    // Starts the server and waits (up to `seconds`) until it takes connections. On failure
    // `error()` says why.
    bool Start(double seconds = 20) {
        Stop();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return Failed("no pipe for Xvfb's display number");
        const std::string fd = std::to_string(fds[1]);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            close(fds[0]);
            close(fds[1]);
            return Failed("could not fork for Xvfb");
        }
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // the test was killed: no server left behind
            if (getppid() != parent) _exit(126);
            fcntl(fds[1], F_SETFD, 0);  // the one descriptor Xvfb keeps
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool ended = false;
        while (!ended) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') ended = true;
            if (n == 1 && c >= '0' && c <= '9') number += c;
        }
        close(fds[0]);
        if (!ended || number.empty()) {
            int status = 0;
            bool exited = WaitForExit(pid_, 0, &status);
            if (!exited) EndProcess(pid_);
            pid_ = -1;
            return Failed(exited ? "Xvfb ended at start (status " + std::to_string(status) + ")"
                                 : "Xvfb gave no display number within " +
                                       std::to_string(static_cast<int>(seconds)) + " s");
        }
        name_ = ":" + number;
        return true;
    }
    void Stop() {
        EndProcess(pid_);
        pid_ = -1;
        name_.clear();
    }
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }

  private:
    bool Failed(std::string why) {
        error_ = std::move(why);
        return false;
    }

    std::string screen_;
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace deadlanes::testing
