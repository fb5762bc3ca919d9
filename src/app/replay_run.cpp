/*
 * Opens a recorded run for playback and gives the viewer pause, step, speed and seek keys.
 * OpenReplay checks the recording, writes the files it carries into a fresh temporary folder and
 * hands folder and player to a ReplayStart, whose destructor clears both away. ReplayControls is
 * then asked around each frame: BeforeFrame handles keys, may block while paused, and returns
 * false to stop; WaitAfterFrame says whether to pace. Both compare the player's count of played
 * frames with startAt_, below which the playback runs ahead undrawn and unpaced.
 */
#include "app/replay_run.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/app_services.h"
#include "engine/platform/file_io.h"
#include "engine/render/canvas.h"
#include "engine/render/render_system.h"
#include "engine/render/text_drawer.h"

namespace deadlanes {
namespace fs = std::filesystem;

// The player goes before the folder. The error_code overload keeps a failed removal from throwing
// out of the destructor.
ReplayStart::~ReplayStart() {
    player.reset();
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
}

// Returns an empty string on success, otherwise the message to show. anyBuild waives only the
// build and content mismatch; an unreadable or malformed file still fails.
std::string OpenReplay(const std::string& file, const std::string& contentHash, ReplayStart& out,
                       bool anyBuild) {
    std::string error;
    std::optional<std::string> bytes = engine::ReadTextFile(file, &error);
    if (!bytes) return "--replay: cannot read " + file + " (" + error + ")";
    std::optional<Replay> replay = ReadReplay(*bytes, &error);
    if (!replay) return "--replay: " + file + " is " + error;
    if (std::string why = ReplayMismatch(replay->header, engine::AppVersion(), contentHash);
        !why.empty() && !anyBuild)
        return "--replay: " + file + ": " + why;
    std::string pattern = (fs::temp_directory_path() / "deadlanes-replay-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer with its own terminating
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return "--replay: cannot make a folder to play it in under " +
               fs::temp_directory_path().string() + " (set TMPDIR to another folder)";
    // Set before the files are written, so that if a write fails the ReplayStart destructor still
    // removes the half-filled folder.
    out.folder = name.data();
    for (const auto& [fileName, text] : replay->header.files)
        if (!engine::WriteTextFileAtomic(engine::JoinPath(out.folder, fileName), text, &error))
            return "--replay: cannot write " + fileName + " into " + out.folder + " (" + error +
                   ")";
    // Moved last, because the loop above still reads the header's files.
    out.player = std::make_unique<ReplayPlayer>(std::move(*replay));
    return "";
}

ReplayControls::ReplayControls(ReplayPlayer& player, ReplayStart& start, long startAt)
    : player_(player), start_(start), startAt_(startAt) {
    paused_ = startAt_ > 0;  // after a seek the playback waits at the frame sought
    // The callback captures this, so the overlay must not outlive the object; the destructor
    // removes it.
    if (engine::RenderSystem* render = engine::RenderSystem::Current())
        overlay_ = render->AddOverlay(1 << 20, [this](engine::Canvas& canvas) {
            if (player_.played() < startAt_) return;
            char line[96];
            std::snprintf(line, sizeof line, "Replay  %s  frame %ld / %ld",
                          paused_       ? "paused"
                          : speed_ == 1 ? "x1"
                          : speed_ == 2 ? "x2"
                                        : "x8",
                          player_.played(), player_.frameCount());
            engine::TextStyle style;
            style.size = 18;
            style.color = engine::Color(1, 1, 1, 0.85f);
            canvas.DrawTextAt(line, engine::Vec2(12, 14), style);
        });
}

ReplayControls::~ReplayControls() {
    if (engine::RenderSystem* render = engine::RenderSystem::Current())
        if (overlay_) render->RemoveOverlay(overlay_);
}

// Returns false only for Escape, which Controls and BeforeFrame pass on as the signal to stop.
bool ReplayControls::HandleKey(int code) {
    using engine::Key;
    const Key key = static_cast<Key>(code);
    switch (key) {
        case Key::Space:
            paused_ = !paused_;
            break;
        case Key::RightArrow:
        case Key::Period:
            paused_ = true;
            stepOnce_ = true;
            break;
        case Key::Alpha1:
        case Key::Keypad1:
            speed_ = 1;
            break;
        case Key::Alpha2:
        case Key::Keypad2:
            speed_ = 2;
            break;
        case Key::Alpha8:
        case Key::Keypad8:
            speed_ = 8;
            break;
        case Key::Home:
            SeekTo(1);
            break;
        case Key::LeftArrow:
            // Goes back 600 frames but not below 1: from frame 2000 to 1400, from 450 to 1. A
            // start of 0 would count as no seek and not pause.
            SeekTo(std::max<long>(1, player_.played() - 600));
            break;
        case Key::Escape:
            return false;
        default:
            break;
    }
    return true;
}

bool ReplayControls::BeforeFrame() {
    // Runs first because a key may change paused_ or speed_, which the drawing choice below
    // depends on.
    bool go = Controls();
    // At x2 and x8 only the last frame of every 2 or 8 is drawn, and none on the way to a seek's
    // frame: the drawing, not the game, is what a fast playback waits for.
    if (engine::RenderSystem* render = engine::RenderSystem::Current()) {
        const long next = player_.played() + 1;
        // At x8 with 15 frames played, next is 16 and is drawn; 17 to 23 are not. A stepped frame
        // is drawn at any speed, since paused_ stays true.
        render->SetDrawing(next >= startAt_ && (paused_ || next % speed_ == 0));
    }
    return go;
}

bool ReplayControls::Controls() {
    if (player_.played() < startAt_) return true;
    if (player_.played() == startAt_ && startAt_ > 0) paused_ = true;
    for (const engine::InputEvent& e : player_.dropped())
        if (e.type == engine::InputEvent::Type::KeyDown && !HandleKey(e.code)) return false;
    player_.dropped();
    // The flag is used up for one frame while paused_ stays set, so the next call waits again.
    if (stepOnce_) {
        stepOnce_ = false;
        return true;
    }
    // Paused: the window's events are read here (the frames, which would read them, wait).
    while (paused_) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
            return false;
        // Auto-repeat is ignored: holding the right arrow steps a single frame.
        if (e.type != SDL_KEYDOWN || e.key.repeat) continue;
        const SDL_Keycode k = e.key.keysym.sym;
        int code = k == SDLK_SPACE    ? static_cast<int>(engine::Key::Space)
                   : k == SDLK_RIGHT  ? static_cast<int>(engine::Key::RightArrow)
                   : k == SDLK_PERIOD ? static_cast<int>(engine::Key::Period)
                   : k == SDLK_1      ? static_cast<int>(engine::Key::Alpha1)
                   : k == SDLK_2      ? static_cast<int>(engine::Key::Alpha2)
                   : k == SDLK_8      ? static_cast<int>(engine::Key::Alpha8)
                   : k == SDLK_HOME   ? static_cast<int>(engine::Key::Home)
                   : k == SDLK_LEFT   ? static_cast<int>(engine::Key::LeftArrow)
                   : k == SDLK_ESCAPE ? static_cast<int>(engine::Key::Escape)
                                      : 0;
        if (code && !HandleKey(code)) return false;
        if (stepOnce_) {
            stepOnce_ = false;
            return true;
        }
    }
    return true;
}

// Waiting only on multiples of speed_ gives the speed-up: at x2 frame 10 waits and frame 11 does
// not.
bool ReplayControls::WaitAfterFrame() const {
    if (player_.played() < startAt_) return false;
    return player_.played() % speed_ == 0;
}

// Returns only if the restart fails.
void ReplayControls::SeekTo(long frame) {
    // The game's state cannot be wound back: the playback starts again in a new process (with
    // fresh records in a fresh folder) and plays up to the frame at once.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    std::vector<std::string> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        // Drops the earlier option with its value, so repeated seeks don't pile up: "--replay-from
        // 900" becomes "--replay-from 300".
        if (args[i] == "--replay-from") {
            ++i;
            continue;
        }
        kept.push_back(args[i]);
    }
    kept.push_back("--replay-from");
    kept.push_back(std::to_string(frame));
    std::vector<char*> argv;
    // These pointers refer into kept, which must not change before execv.
    for (std::string& a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::error_code ec;
    // A successful execv runs no destructors, so the folder is removed here; the flush below
    // likewise saves buffered output.
    if (!start_.folder.empty()) fs::remove_all(start_.folder, ec);
    std::fflush(nullptr);
    execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "deadlanes: the replay cannot seek (could not start again)\n");
}

}  // namespace deadlanes
