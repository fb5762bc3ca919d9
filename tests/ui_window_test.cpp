// The demo screen in a real window under Xvfb, driven by xdotool as a person would: a click, a
// slider drag and typed text each change what the window shows (read back from the X server).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/platform/data_folder.h"
#include "engine/ui/rect_transform.h"

// After the game's headers: X defines macros such as None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

extern char** environ;

using namespace engine;
namespace fs = std::filesystem;

namespace {

const std::string kContent = std::string(DEADLANES_SOURCE_DIR) + "/content";
constexpr int kW = 1280, kH = 720;

pid_t Spawn(const std::vector<std::string>& args, const std::string& display,
            const std::string& log = "") {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int RunTool(const std::vector<std::string>& args, const std::string& display) {
    pid_t pid = Spawn(args, display, "/dev/null");
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Ends a started process whichever way the test leaves.
struct Child {
    pid_t pid = -1;
    ~Child() { Stop(pid); }
};

// Reads the X screen through libX11, loaded at run time so the test binary needs no X at link time.
class ScreenGrabber {
  public:
    explicit ScreenGrabber(const std::string& display) {
        lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) return;
        open_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(Display*)>(dlsym(lib_, "XCloseDisplay"));
        root_ = reinterpret_cast<Window (*)(Display*)>(dlsym(lib_, "XDefaultRootWindow"));
        get_ = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned,
                                            unsigned long, int)>(dlsym(lib_, "XGetImage"));
        if (open_ && close_ && root_ && get_) dpy_ = open_(display.c_str());
    }
    ~ScreenGrabber() {
        if (dpy_) close_(dpy_);
        if (lib_) dlclose(lib_);
    }
    bool ok() const { return dpy_ != nullptr; }
    // RGB bytes, rows from the top.
    std::vector<uint8_t> Grab() {
        std::vector<uint8_t> rgb;
        XImage* img = get_(dpy_, root_(dpy_), 0, 0, kW, kH, AllPlanes, ZPixmap);
        if (!img) return rgb;
        rgb.resize(static_cast<size_t>(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                unsigned long p = img->f.get_pixel(img, x, y);
                uint8_t* o = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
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

// A UI rectangle in X coordinates (origin top-left), from one layout of the scene in this process.
struct Box {
    int x0, y0, x1, y1;
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
};

bool Differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Box& r) {
    if (a.size() != b.size() || a.empty()) return false;
    for (int y = std::max(0, r.y0); y < std::min(kH, r.y1); ++y)
        for (int x = std::max(0, r.x0); x < std::min(kW, r.x1); ++x)
            for (int c = 0; c < 3; ++c)
                if (a[(static_cast<size_t>(y) * kW + x) * 3 + c] !=
                    b[(static_cast<size_t>(y) * kW + x) * 3 + c])
                    return true;
    return false;
}

}  // namespace

TEST(UiWindow, XdotoolClicksDragsAndTypesInARealWindow) {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";

    // Where the controls are: one layout of the same scene at the window's size.
    std::map<std::string, Box> boxes;
    {
        std::vector<std::string> errors;
        if (!Assets::Find("audio", "MusicStreet")) {
            Assets::Clear();
            Assets::LoadAll(kContent, errors);
        }
        fs::path tmp =
            fs::temp_directory_path() / ("deadlanes_uiwin_layout_" + std::to_string(getpid()));
        SetDataFolderOverride(tmp.string());
        EngineOptions o;
        o.headless = true;
        o.render = RenderBackend::None;
        o.width = kW;
        o.height = kH;
        o.contentFolder = kContent;
        Input::Reset();
        World world;
        world.content().SetFolder(kContent);
        InstallSystems(world, o);
        ASSERT_TRUE(world.LoadSceneNow("UiDemo"));
        for (int i = 0; i < 3; ++i) world.Frame(1 / 60.0f);
        for (const char* path :
             {"Left/Buttons/Count", "Left/Clicks", "Left/VolumeRow/Slider/HandleArea",
              "Left/VolumeRow", "Left/Name", "Left/Greeting"}) {
            GameObject* obj = world.Find("DemoCanvas")->Find(path);
            ASSERT_TRUE(obj) << path;
            ui::Rect r = obj->GetComponent<ui::RectTransform>()->screenRect();
            boxes[path] = {static_cast<int>(r.x), kH - static_cast<int>(r.yMax()),
                           static_cast<int>(r.xMax()), kH - static_cast<int>(r.y)};
        }
        fs::remove_all(tmp);
    }

    // A display of our own.
    std::string display;
    Child xvfbChild;
    pid_t& xvfb = xvfbChild.pid;
    for (int n = 151; n < 200 && display.empty(); ++n) {
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
            fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        std::string d = ":" + std::to_string(n);
        xvfb = Spawn({"/usr/bin/Xvfb", d, "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, "");
        for (int i = 0; i < 100 && xvfb > 0; ++i) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                display = d;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (display.empty()) Stop(xvfb);
    }
    ASSERT_FALSE(display.empty()) << "no free display for Xvfb";

    fs::path data = fs::temp_directory_path() / ("deadlanes_uiwin_" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    std::string log = (data / "game.log").string();
    Child gameChild;
    pid_t& game = gameChild.pid;
    game = Spawn({DEADLANES_BINARY, "--scene", "UiDemo", "--seconds", "60", "--data-dir",
                  data.string(), "--width", std::to_string(kW), "--height", std::to_string(kH)},
                 display, log);
    EXPECT_GT(game, 0);
    // The window appears once the game has started.
    int found = -1;
    for (int i = 0; i < 120 && found != 0; ++i) {
        found = RunTool({"/usr/bin/xdotool", "search", "--name", "Deadlanes"}, display);
        if (found != 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    auto grabber = std::make_unique<ScreenGrabber>(display);
    ScreenGrabber& grab = *grabber;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    // The picture once the region differs from `from` (a slow frame under load may take a while).
    auto changed = [&](const std::vector<uint8_t>& from, const Box& region,
                       std::vector<uint8_t>& now) {
        for (int i = 0; i < 40; ++i) {
            now = grab.Grab();
            if (Differs(from, now, region)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return false;
    };
    auto xdo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        EXPECT_EQ(RunTool(args, display), 0) << args[1];
    };
    if (found == 0 && grab.ok() && game > 0) {
        // The window opens before the content is loaded: wait until the demo screen is drawn
        // (the green button at its place), so that no input lands in the loading frames.
        const Box count = boxes["Left/Buttons/Count"];
        bool ready = false;
        for (int i = 0; i < 120 && !ready; ++i) {
            auto pic = grab.Grab();
            if (!pic.empty()) {
                const uint8_t* c = &pic[(static_cast<size_t>(count.y0 + 6) * kW + count.cx()) * 3];
                ready = c[1] > c[0] + 30 && c[1] > c[2];
            }
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        EXPECT_TRUE(ready) << "the demo screen was never drawn";
        settle();
        auto before = grab.Grab();
        pictures.emplace_back("before", before);

        xdo({"mousemove", std::to_string(count.cx()), std::to_string(count.cy())});
        xdo({"click", "1"});
        std::vector<uint8_t> clicked;
        EXPECT_TRUE(changed(before, boxes["Left/Clicks"], clicked))
            << "the counter text did not change";
        pictures.emplace_back("clicked", clicked);

        const Box track = boxes["Left/VolumeRow/Slider/HandleArea"];
        int y = track.cy(), x0 = track.x0 + (track.x1 - track.x0) * 2 / 5;
        // A hand's pace: each step a few frames apart even on a slow, loaded machine (sanitizers,
        // two cores), so that the press, the moves and the release are seen one by one.
        xdo({"mousemove", std::to_string(x0), std::to_string(y), "mousedown", "1", "sleep", "0.2"});
        for (int step = 1; step <= 5; ++step)
            xdo({"mousemove", std::to_string(x0 + (track.x1 + 40 - x0) * step / 5),
                 std::to_string(y), "sleep", "0.1"});
        xdo({"sleep", "0.1", "mouseup", "1"});
        std::vector<uint8_t> dragged;
        EXPECT_TRUE(changed(clicked, boxes["Left/VolumeRow"], dragged))
            << "the slider did not move";
        settle();  // the rest of the drag
        dragged = grab.Grab();
        pictures.emplace_back("dragged", dragged);

        const Box field = boxes["Left/Name"];
        xdo({"mousemove", std::to_string(field.cx()), std::to_string(field.cy())});
        xdo({"click", "1"});
        xdo({"type", "--delay", "30", "Zed"});
        xdo({"key", "Return"});
        std::vector<uint8_t> typed;
        EXPECT_TRUE(changed(dragged, boxes["Left/Greeting"], typed))
            << "the greeting did not change";
        pictures.emplace_back("typed", typed);
        EXPECT_TRUE(Differs(dragged, typed, boxes["Left/Name"])) << "the typed text did not show";
    } else {
        ADD_FAILURE() << (found != 0 ? "no game window appeared on "
                                     : "could not read the screen of ")
                      << display;
    }
    Stop(game);
    grabber.reset();  // before the server goes: Xlib ends the process when its server vanishes
    Stop(xvfb);
    if (HasFailure()) {
        // Keep the pictures for a look.
        for (auto& [name, rgb] : pictures) {
            if (rgb.empty()) continue;
            fs::path file = fs::temp_directory_path() / ("deadlanes_uiwin_" + name + ".png");
            SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), kW, kH, 24, kW * 3,
                                                                   SDL_PIXELFORMAT_RGB24);
            IMG_SavePNG(surf, file.string().c_str());
            SDL_FreeSurface(surf);
            std::printf("picture kept: %s\n", file.string().c_str());
        }
        std::ifstream in(log);
        std::printf("game log:\n%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    }
    fs::remove_all(data);
}
