#pragma once
// Xvfb on the first free display number of a range, ended by its process id; for the tests that
// drive the game's window with real X events.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace deadlanes::testing {

inline bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class PrivateDisplay {
  public:
    // Display numbers from `first` up to before `end`, each test file a range of its own so that
    // parallel runs do not race; `screen` as Xvfb takes it ("800x600x24").
    PrivateDisplay(int first, int end, std::string screen)
        : first_(first), end_(end), screen_(std::move(screen)) {}
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { Stop(); }

    bool Start() {
        for (int n = first_; n < end_; ++n) {
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
            pid_ = fork();
            if (pid_ == 0) {
                std::string display = ":" + std::to_string(n);
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen_.c_str(),
                       "-nolisten", "tcp", (char*)nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100; ++i) {  // up to 5 s for the socket
                if (std::filesystem::exists(socket)) {
                    name_ = ":" + std::to_string(n);
                    return true;
                }
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // lost a race for the number
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Stop();
        }
        return false;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    const std::string& name() const { return name_; }

  private:
    int first_;
    int end_;
    std::string screen_;
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace deadlanes::testing
