#pragma once
// The parts of the window tests around the display: a started process with bounded waits (the
// game, a tool), and the X screen read back as a picture. Nothing here waits without a limit: a
// process that does not answer in time is killed, and the caller is told so.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/private_display.h"

// After the game's headers: X defines macros such as None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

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

// The X screen as RGB bytes, rows from the top, through libX11 loaded at run time (the test
// binary needs no X at link time).
class XScreen {
  public:
    explicit XScreen(const std::string& display) {
        lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) return;
        open_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(Display*)>(dlsym(lib_, "XCloseDisplay"));
        root_ = reinterpret_cast<Window (*)(Display*)>(dlsym(lib_, "XDefaultRootWindow"));
        get_ = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned,
                                            unsigned long, int)>(dlsym(lib_, "XGetImage"));
        if (open_ && close_ && root_ && get_) dpy_ = open_(display.c_str());
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    // Before the server goes: Xlib ends the process when its server vanishes under it.
    ~XScreen() {
        if (dpy_) close_(dpy_);
        if (lib_) dlclose(lib_);
    }
    bool ok() const { return dpy_ != nullptr; }

    std::vector<uint8_t> Grab(int w, int h) {
        std::vector<uint8_t> rgb;
        if (!dpy_) return rgb;
        XImage* img = get_(dpy_, root_(dpy_), 0, 0, w, h, AllPlanes, ZPixmap);
        if (!img) return rgb;
        rgb.resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned long p = img->f.get_pixel(img, x, y);
                uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                o[0] = (p >> 16) & 255;
                o[1] = (p >> 8) & 255;
                o[2] = p & 255;
            }
        img->f.destroy_image(img);
        return rgb;
    }

  private:
    void* lib_ = nullptr;
    Display* dpy_ = nullptr;
    Display* (*open_)(const char*) = nullptr;
    int (*close_)(Display*) = nullptr;
    Window (*root_)(Display*) = nullptr;
    XImage* (*get_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
};

inline bool SavePng(std::vector<uint8_t>& rgb, int w, int h, const std::string& file) {
    if (rgb.size() != static_cast<size_t>(w) * h * 3) return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace deadlanes::testing
