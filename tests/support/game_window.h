#pragma once
// The deadlanes program in a real window on a private display, played from outside with xdotool
// as a person would: the pointer moved onto what the screen shows, real clicks, real keys. What
// the screen shows and where comes from the game's --window-probe lines on its standard output
// (app/window_probe.h); the probe tells, the X events act.
//
//   PrivateDisplay display("1280x720x24");
//   GameWindow game(display, {.dataDir = dir});
//   ASSERT_TRUE(display.Start() && game.Start()) << game.error();
//   ASSERT_TRUE(game.Click("Buttons/NewCampaign")) << game.error();
//   ASSERT_TRUE(game.WaitFor("the prepare screen", 20, [](const Json& p) { ... })) << game.error();
//
// Every wait is bounded and says on failure what it waited for, what the game showed last and
// how the game ended if it did. The limits are generous (a loaded two-core machine running the
// sanitizer build starts the game in a minute or more); a wait ends as soon as its condition
// holds.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/private_display.h"
#include "support/x_screen.h"
#include "support/x_tools.h"

namespace deadlanes::testing {

using Json = nlohmann::json;

struct GameWindowOptions {
    std::string dataDir;
    std::vector<std::string> args;  // more flags for the game (--scene, --seed...)
    int width = 1280, height = 720;
    std::string shotsDir;  // where Shot() writes its pictures and probe.log; none when empty
};

class GameWindow {
  public:
    GameWindow(const PrivateDisplay& display, GameWindowOptions options)
        : display_(display), options_(std::move(options)) {}
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    ~GameWindow() { Stop(); }

    // Starts the game and waits until its window is mapped, the game reports on it, the pointer
    // moved into it has reached the game and the window has the keyboard.
    bool Start(double seconds = 240) {
        std::vector<std::string> argv = {DEADLANES_BINARY, "--window-probe",
                                         "--data-dir",     options_.dataDir,
                                         "--width",        std::to_string(options_.width),
                                         "--height",       std::to_string(options_.height)};
        argv.insert(argv.end(), options_.args.begin(), options_.args.end());
        std::vector<std::string> settings = {"DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy"};
        // The GL driver that a window loads is unloaded again before the leak check, so the
        // blocks it keeps for the process's life cannot be named to suppress them; the game's
        // own memory is checked by its headless runs of the same code.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            settings.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
        else
            settings.push_back("ASAN_OPTIONS=detect_leaks=0");
        if (!game_.Start(argv, settings, TestProcess::Output::Pipe))
            return Failed("could not start " + std::string(DEADLANES_BINARY));
        started_ = std::chrono::steady_clock::now();
        // Mapped: a window that xdotool finds among the visible ones.
        const auto until = Deadline(seconds);
        while (!FindWindow())
            if (!Pump(0.1) || std::chrono::steady_clock::now() > until)
                return Failed("no game window appeared on " + display_.name());
        if (!WaitFor("the first probe line", Left(until), [](const Json&) { return true; }))
            return false;
        // Without a window manager the keyboard follows the pointer, and SDL takes the focus
        // it is given. The point is off the centre, where the game's pointer starts.
        const double cx = options_.width / 2.0 + 13, cy = options_.height / 2.0 + 7;
        if (!PointAt(cx, cy, Left(until))) return false;
        Xdo({"windowfocus", "--sync", window_}, 5);
        return WaitFor("the keyboard focus on the window", Left(until),
                       [](const Json& p) { return p.value("keyboardFocus", false); });
    }

    // Ends the game (asked politely first) and reports how it ended.
    void Stop() { game_.End(); }

    // Reads the probe lines that arrived, waiting up to `seconds` for some; false once the game
    // has ended.
    bool Pump(double seconds) {
        for (std::string& line : game_.ReadLines(seconds)) {
            if (line.rfind("probe ", 0) == 0) {
                if (!options_.shotsDir.empty()) {
                    if (!probeLog_.is_open()) probeLog_.open(options_.shotsDir + "/probe.log");
                    probeLog_ << line << '\n';
                }
                Json p = Json::parse(line.substr(6), nullptr, false);
                if (!p.is_discarded()) {
                    probe_ = std::move(p);
                    ++probes_;
                    continue;
                }
            }
            log_.push_back(std::move(line));
            if (log_.size() > 40) log_.pop_front();
        }
        return game_.Running();
    }

    // Pumps until `ok` holds for the newest probe; on time-out or when the game ends, false
    // with the reason in error().
    bool WaitFor(const std::string& what, double seconds,
                 const std::function<bool(const Json&)>& ok) {
        const auto until = Deadline(seconds);
        long seen = -1;
        while (true) {
            if (probes_ != seen && !probe_.is_null()) {
                seen = probes_;
                if (ok(probe_)) return true;
            }
            if (!Pump(0.05)) {
                Pump(0);
                if (!probe_.is_null() && ok(probe_)) return true;
                return Failed("the game ended while waiting for " + what);
            }
            if (std::chrono::steady_clock::now() > until)
                return Failed("waited " + Seconds(seconds) + " for " + what);
        }
    }

    // The newest probe line's report.
    const Json& probe() const { return probe_; }
    std::string scene() const { return probe_.value("scene", ""); }

    // A control the newest probe lists as clickable whose path ends with `path`; null if none.
    const Json* Control(const std::string& path) const {
        if (!probe_.contains("controls")) return nullptr;
        for (const Json& c : probe_["controls"]) {
            const std::string p = c.value("path", "");
            if (p == path || (p.size() > path.size() &&
                              p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                              p[p.size() - path.size() - 1] == '/'))
                return &c;
        }
        return nullptr;
    }

    // Real X input. Coordinates are window points from the top-left corner.
    ToolRun Xdo(std::vector<std::string> args, double seconds = 10) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return RunTool(args, display_.name(), seconds);
    }
    // An xdotool command line; one that names the window is tried again with the window found
    // anew (the video driver may replace the window it opened first).
    bool Do(std::vector<std::string> args) {
        ToolRun r;
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = Xdo(args);
            if (r.code == 0) return true;
            const std::string before = window_;
            if (r.timedOut || !FindWindow() || window_ == before) break;
            for (std::string& a : args)
                if (a == before) a = window_;
        }
        return Failed("xdotool " + args[0] + (r.timedOut ? " did not answer" : " failed") +
                      (r.output.empty() ? "" : ": " + r.output));
    }
    std::vector<std::string> MoveArgs(double x, double y) const {
        return {"mousemove", "--window", window_, std::to_string(std::lround(x)),
                std::to_string(std::lround(y))};
    }
    // Moves the pointer and waits until the game has seen it there.
    bool PointAt(double x, double y, double seconds = 30) {
        if (!Do(MoveArgs(x, y))) return false;
        return WaitFor("the pointer at " + Point(x, y), seconds, [&](const Json& p) {
            const Json& m = p["mouse"];
            return m.is_array() && std::fabs(m[0].get<double>() - x) < 1.5 &&
                   std::fabs(m[1].get<double>() - y) < 1.5;
        });
    }
    // Points at the control the screen shows now and clicks it.
    bool Click(const std::string& path, double seconds = 60) {
        if (!WaitFor(path + " on the screen", seconds, [&](const Json& p) {
                return p.value("fade", 1.0) == 0 && p.value("alert", false) == false &&
                       Control(path) != nullptr;
            }))
            return false;
        const Json& at = (*Control(path))["at"];
        const double x = at[0], y = at[1];
        if (!PointAt(x, y, seconds)) return false;
        return Do({"click", "1"});
    }
    bool Key(const std::string& key) { return Do({"key", key}); }

    // The screen as it is now, into the pictures folder (when there is one) as NAME.png; the
    // time it was reached on the standard output either way.
    std::string Shot(const std::string& name) {
        if (options_.shotsDir.empty()) {
            std::printf("[%5.1f s] %s\n", elapsed(), name.c_str());
            return "";
        }
        std::string file = options_.shotsDir + "/" + name + ".png";
        if (!ShotTo(file)) return "";
        std::printf("[%5.1f s] %s: %s\n", elapsed(), name.c_str(), file.c_str());
        shots_.push_back(name);
        return file;
    }
    bool ShotTo(const std::string& file) {
        XScreen screen(display_.name());
        std::vector<uint8_t> rgb = screen.Grab(options_.width, options_.height);
        return SavePng(rgb, options_.width, options_.height, file);
    }
    const std::vector<std::string>& shots() const { return shots_; }

    bool running() { return game_.Running(); }
    // Waits for the game to end by itself; its exit code, or -1 (killed after the wait).
    int WaitExit(double seconds) {
        if (!game_.WaitExit(seconds)) {
            Failed("the game did not end within " + Seconds(seconds));
            game_.End();
            return -1;
        }
        Pump(0);
        return game_.exitCode();
    }

    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    // What went wrong last, with the newest probe and the game's last lines of output.
    std::string error() {
        std::string out = error_ + " (after " + Seconds(elapsed()) + ")";
        if (!game_.Running())
            out +=
                "; the game ended with " +
                (WIFSIGNALED(game_.status()) ? "signal " + std::to_string(WTERMSIG(game_.status()))
                                             : "code " + std::to_string(game_.exitCode()));
        std::string last = probe_.is_null() ? "none" : probe_.dump();
        if (last.size() > 1500) last = last.substr(0, 1500) + "...";
        out += "\nlast probe: " + last + "\ngame output:";
        for (const std::string& line : log_) out += "\n  " + line;
        return out;
    }

  private:
    // The game's visible window, when there is one.
    bool FindWindow() {
        ToolRun found = Xdo({"search", "--onlyvisible", "--name", "Deadlanes"}, 5);
        if (found.code != 0 || found.output.empty()) return false;
        window_ = found.output.substr(0, found.output.find('\n'));
        return true;
    }
    static std::chrono::steady_clock::time_point Deadline(double seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
    }
    static double Left(std::chrono::steady_clock::time_point until) {
        return std::max(
            0.0, std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count());
    }
    static std::string Seconds(double s) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f s", s);
        return buf;
    }
    static std::string Point(double x, double y) {
        return "(" + std::to_string(std::lround(x)) + ", " + std::to_string(std::lround(y)) + ")";
    }
    bool Failed(std::string why) {
        error_ = std::move(why);
        return false;
    }

    const PrivateDisplay& display_;
    GameWindowOptions options_;
    TestProcess game_;
    std::string window_;
    Json probe_;
    long probes_ = 0;
    std::deque<std::string> log_;
    std::ofstream probeLog_;  // every probe line, beside the pictures
    std::vector<std::string> shots_;
    std::string error_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace deadlanes::testing
