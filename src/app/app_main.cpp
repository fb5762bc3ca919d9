#include "app/app_main.h"

#include <SDL.h>
#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/frame_stats.h"
#include "app/replay_run.h"
#include "app/state_hash.h"
#include "app/window_probe.h"
#include "bot/autoplay.h"
#include "bot/bot_drone.h"
#include "bot/campaign_run.h"
#include "build_info.h"
#include "campaign/item_bar.h"
#include "data/item_catalogue.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/app_services.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"
#include "engine/render/render_system.h"
#include "replay/replay_recorder.h"

#include "app/save_command.h"

namespace deadlanes {
namespace fs = std::filesystem;

namespace {

struct Flags {
    bool headless = false;
    std::string scene;
    long frames = -1;
    double seconds = -1;
    long long seed = -1;
    std::string dataDir;
    std::string config;
    std::string lang;
    std::string screenshot;
    std::string screenshots;  // a folder: a numbered PNG every `every` frames
    long every = 0;
    bool checkContent = false;
    bool printStateHash = false;
    bool autoplay = false;
    std::string summary;
    int days = 0;  // --days N: the bot plays N campaign days from the menu
    bool windowProbe = false;
    int width = 0, height = 0;
    std::string replay;   // --replay FILE: play it back
    long replayFrom = 0;  // --replay-from N: a seek's frame (the playback starts again there)
    bool replayAnyBuild = false;  // --replay-any-build: the kept replays of the tests
    bool noReplay = false;        // --no-replay: this run records none
};

// Prints one line on stderr and returns 2 for the caller to pass on as the exit code. A content
// check that finds problems returns 1 instead, so scripts can tell the two apart.
int Fail(const std::string& message) {
    std::fprintf(stderr, "deadlanes: %s\n", message.c_str());
    return 2;
}

// The content folder: DEADLANES_CONTENT_DIR, else content/ beside the binary, else the source
// tree's.
std::string FindContentFolder() {
    // A variable that is set but empty counts as not set. The folder it names is not tested here;
    // RunGame does that and reports it.
    if (const char* env = std::getenv("DEADLANES_CONTENT_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The error-code forms are used so that a failed lookup falls through to the source tree's
    // folder instead of throwing.
    if (!ec) {
        fs::path beside = exe.parent_path() / "content";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    return DEADLANES_SOURCE_CONTENT_DIR;
}

// The settings as every entry point reads them (the game and the save command alike): the
// content's defaults, then --config or the data folder's settings.json. Each problem is printed
// on its own line.
bool LoadSettings(const std::string& content, const std::string& config) {
    std::vector<std::string> errors;
    if (engine::Settings::Load(content, config, &errors)) return true;
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return false;
}

// A number flag's text, checked here rather than by the flag parser so that every mistake reads
// "--flag: expected ..., got '...'". Whole numbers allow no fraction and no exponent.
std::optional<std::string> WholeFlag(const std::string& name, const std::string& text,
                                     long long min, long long max, long long& out) {
    // The result is the error message, so nullopt means all is well. An empty text means the flag
    // was not given, and out keeps the default the caller put in it.
    if (text.empty()) return std::nullopt;
    // LLONG_MAX stands for "no upper limit", so the message then names only the lower one.
    std::string expected =
        max == LLONG_MAX
            ? "a whole number of " + std::to_string(min) + " or more"
            : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    // strtoll sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would look like an overflow.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must have reached the end of the text: "12x" stops at the x, "1.5" at the
    // point and "1e3" at the e, and all three are refused. strtoll skips leading white space,
    // hence the separate test of the first character.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < min || v > max ||
        std::isspace(static_cast<unsigned char>(text[0])))
        return name + ": expected " + expected + ", got '" + text + "'";
    out = v;
    return std::nullopt;
}

// Follows the same contract as WholeFlag, but fractions and exponents are allowed: "1e3" gives
// 1000. strtod also reads "inf" and "nan", and turns "1e400" into infinity; the isfinite test
// refuses them.
std::optional<std::string> RealFlag(const std::string& name, const std::string& text, double& out) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < 0 ||
        std::isspace(static_cast<unsigned char>(text[0])))
        return name + ": expected a number of 0 or more, got '" + text + "'";
    out = v;
    return std::nullopt;
}

// CLI11's own words for a flag it does not know or a missing value, in the game's form.
std::string FlagError(const CLI::ParseError& e) {
    std::string what = e.what();
    // For an unknown flag the parser's message ends in ": " and the stray words. Only that tail is
    // kept, so "...: --foo" becomes "--foo: not an option of deadlanes (see --help)".
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        auto colon = what.find(": ");
        std::string extra = colon == std::string::npos ? what : what.substr(colon + 2);
        return extra + ": not an option of deadlanes (see --help)";
    }
    // This matches messages that start with the flag's name and say that something is required;
    // the name before the colon is kept and the rest replaced. Any other message passes through
    // with the hint added.
    if (auto at = what.find(": "); at != std::string::npos && what.rfind("--", 0) == 0 &&
                                   what.find("required") != std::string::npos)
        return what.substr(0, at) + ": expected a value, got nothing (see --help)";
    return what + " (see --help)";
}

// The data folder as the run will use it: a folder, or one that could be made. Checked once at
// the start, so that a bad folder stops the run with one line instead of failing every save.
int CheckDataFolder() {
    std::string problem = engine::DataFolderProblem();
    if (problem.empty()) return 0;
    return Fail("the data folder " + problem +
                ": give another with --data-dir DIR (or DEADLANES_DATA_DIR)");
}

// Why a window could not be shown, or "" when it can: neither display variable set, or one set
// that no display answers (SDL would then draw into a window nobody sees).
std::string NoDisplayReason() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if (!(x && *x) && !(w && *w)) return "DISPLAY and WAYLAND_DISPLAY are not set";
    std::string set = x && *x ? std::string("DISPLAY is '") + x + "'"
                              : std::string("WAYLAND_DISPLAY is '") + w + "'";
    // Ask only the display kinds that are set (unless the player chose SDL's driver), so that a
    // missing one does not print the other's complaints.
    const bool chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    const bool both = x && *x && w && *w;
    if (!chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, both ? "wayland,x11" : x && *x ? "x11" : "wayland");
    bool seen = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        seen = driver && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!chosen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return seen ? "" : set + ", but no display answers";
}

// The game starts at its menu; any other scene only when asked for with --scene.
const char* const kStartScene = "Main";

// What the flags and the settings ask of the engine: the window or none, its size, the language.
engine::EngineOptions OptionsFor(const Flags& flags, const std::string& content) {
    using namespace engine;
    EngineOptions options;
    options.contentFolder = content;
    options.headless = flags.headless || flags.checkContent;
    options.language = !flags.lang.empty() ? flags.lang : Settings::GetString("language", "en");
    options.width = flags.width > 0 ? flags.width : Settings::GetInt("windowWidth", 1280);
    options.height = flags.height > 0 ? flags.height : Settings::GetInt("windowHeight", 720);
    options.fullscreen = Settings::GetBool("fullscreen", false);
    if (!flags.screenshot.empty() || !flags.screenshots.empty())
        options.render = RenderBackend::Offscreen;
    else if (options.headless)
        options.render = RenderBackend::None;
    else
        options.render = RenderBackend::Window;
    return options;
}

// Runs without a window (headless, screenshots) are reproducible by default.
uint64_t SeedFor(const Flags& flags, const engine::EngineOptions& options) {
    if (flags.seed >= 0) return static_cast<uint64_t>(flags.seed);
    if (options.render != engine::RenderBackend::Window) return 1u;
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// --check-content: every problem of the content (the loading's `errors` among them), printed
// once each; 0 when there is none.
int CheckContent(engine::World& world, const std::string& content,
                 std::vector<std::string> errors) {
    // The problems are printed below, once each.
    world.content().SetLogProblems(false);
    auto problems = world.content().CheckAll();
    if (!world.content().HasScene(kStartScene))
        problems.push_back(content + "/Scenes/" + kStartScene +
                           ".json: missing; the game starts with the menu scene \"" + kStartScene +
                           "\"");
    errors.insert(errors.end(), problems.begin(), problems.end());
    auto catalogue = deadlanes::ItemCatalogue::Check(world);
    errors.insert(errors.end(), catalogue.begin(), catalogue.end());
    auto companions = deadlanes::ItemBar::CheckCompanions(world);
    errors.insert(errors.end(), companions.begin(), companions.end());
    for (auto& e : errors) std::printf("%s\n", e.c_str());
    if (!errors.empty()) {
        std::printf("%zu problem%s found in %s\n", errors.size(), errors.size() == 1 ? "" : "s",
                    content.c_str());
        return 1;
    }
    std::printf("content is fine: %s\n", content.c_str());
    return 0;
}

// Loads the scene the run starts in; 0, or the exit code after the message.
int LoadStartScene(engine::World& world, const Flags& flags, const std::string& content,
                   const std::string& scene) {
    if (!world.content().HasScene(scene)) {
        std::string known;
        for (auto& n : world.content().SceneNames()) known += (known.empty() ? "" : ", ") + n;
        if (flags.scene.empty())
            return Fail("no menu scene: " + content + "/Scenes/" + kStartScene +
                        ".json is missing (the game starts there; other scenes: " +
                        (known.empty() ? "none" : known) + ", chosen with --scene)");
        return Fail("no scene '" + scene + "' (known: " + known + ")");
    }
    // The scene's problems are in the log already.
    if (!world.LoadSceneNow(scene) || !world.content().errors().empty())
        if (!world.content().errors().empty()) return Fail("scene '" + scene + "' has problems");
    return 0;
}

// The bot that plays the run, if --autoplay asks for one: whole days through the screens from
// the menu, or the scene it starts in.
struct Bots {
    std::unique_ptr<Autoplay> scene;
    std::unique_ptr<CampaignRun> days;
};

Bots BotsFor(const Flags& flags, const std::string& scene) {
    Bots bots;
    if (flags.autoplay && (flags.days > 0 || scene == "Main")) {
        CampaignRunOptions o;
        o.days = flags.days > 0 ? flags.days : 1;
        o.summaryFile = flags.summary;
        // One seed in four plays with the tool recycler.
        o.carryRecycler = flags.seed >= 0 && flags.seed % 4 == 3;
        o.companion = BotCompanionForSeed(flags.seed);
        o.gadgets = GadgetPlan::ForSeed(flags.seed);
        // And one in four skips the opening story, as a player on a second campaign does.
        o.skipStory = flags.seed >= 0 && flags.seed % 4 == 2;
        bots.days = std::make_unique<CampaignRun>(o);
    } else if (flags.autoplay) {
        AutoplayOptions o{flags.summary};
        // A playground run as long as asked for (the bot's own limit is for a day that never ends).
        if (flags.seconds > o.maxGameSeconds) o.maxGameSeconds = flags.seconds;
        o.skipStory = flags.seed >= 0 && flags.seed % 4 == 2;
        bots.scene = std::make_unique<Autoplay>(o);
    }
    return bots;
}

// The frames of the run until it ends (the window closed, a bot finished, --frames or --seconds
// reached). 0, or the exit code after the message.
// The replay being recorded or played back, if any.
struct ReplayHooks {
    ReplayRecorder* recorder = nullptr;
    ReplayPlayer* player = nullptr;
    ReplayControls* controls = nullptr;  // a playback in a window
    std::string file;
    // Another build may hold other objects (a screen's new control) while it plays the same:
    // --replay-any-build compares what the run comes to, not the recorded state hashes.
    bool compareHashes = true;
};

int PlayFrames(engine::World& world, const Flags& flags, bool fixedStep, Bots& bots,
               FrameStats& frameStats, long& frames, uint64_t& runHash, const ReplayHooks& replay) {
    const double frameDt = 1.0 / 60.0;
    auto last = std::chrono::steady_clock::now();
    double replayBudget = 0;  // recorded time of the frames played since the last wait
    std::unique_ptr<WindowProbe> probe;
    if (flags.windowProbe) probe = std::make_unique<WindowProbe>();
    while (!engine::QuitRequested()) {
        if (replay.player && replay.player->done()) break;
        if (replay.controls && !replay.controls->BeforeFrame()) break;
        auto frameStart = std::chrono::steady_clock::now();
        if (bots.scene) bots.scene->BeforeFrame(world);
        if (bots.days) bots.days->BeforeFrame(world);
        float dt;
        if (replay.player) {
            dt = replay.player->NextDt();
        } else if (fixedStep) {
            dt = static_cast<float>(frameDt);
        } else {
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        if (replay.recorder) replay.recorder->BeforeFrame(dt);
        auto worldStart = std::chrono::steady_clock::now();
        world.Frame(dt);
        if (replay.recorder) replay.recorder->AfterFrame(world);
        const double worldMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - worldStart)
                .count();
        ++frames;
        // Every frame's state folded in: a campaign run ends on a screen that looks alike
        // whatever was played, so its last frame alone would tell two runs apart by nothing.
        if (flags.printStateHash) runHash = (runHash ^ StateHash(world)) * 0x100000001b3ULL;
        if (probe) probe->AfterFrame(world);
        if (!flags.screenshots.empty() && frames % flags.every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06ld.png", frames);
            std::string path = (fs::path(flags.screenshots) / name).string();
            if (!engine::WriteScreenshot(path))
                return Fail("could not write the screenshot " + path);
        }
        const double frameMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                .count();
        frameStats.Record(world, frameMs, worldMs);
        if (replay.player) {
            if (replay.compareHashes && replay.player->HashDue() &&
                !replay.player->AfterFrame(StateHash(world)))
                return Fail("--replay: " + replay.file + ": " + replay.player->mismatch());
            // The playback ends with its frames, whatever the bot that watches it thinks.
            if (bots.scene) bots.scene->AfterFrame(world, frameMs);
            if (bots.days) bots.days->AfterFrame(world);
            // At xN the frames' recorded time passes N times as fast.
            replayBudget += dt / (replay.controls ? replay.controls->speed() : 1);
            if (replay.controls && replay.controls->WaitAfterFrame()) {
                auto budget = std::chrono::duration<double>(replayBudget);
                auto spent = std::chrono::steady_clock::now() - last;
                if (spent < budget) std::this_thread::sleep_for(budget - spent);
                replayBudget = 0;
                last = std::chrono::steady_clock::now();
            }
            continue;
        }
        if (bots.scene && bots.scene->AfterFrame(world, frameMs)) break;
        if (bots.days && bots.days->AfterFrame(world)) break;
        if (flags.frames >= 0 && frames >= flags.frames) break;
        if (flags.seconds >= 0 && world.unscaledTime() >= flags.seconds - 1e-6) break;
        if (!fixedStep) {
            int fps = engine::TargetFrameRate() > 0 ? engine::TargetFrameRate() : 60;
            auto budget = std::chrono::duration<double>(1.0 / fps);
            auto spent = std::chrono::steady_clock::now() - last;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
    return 0;
}

// A replay's run as the recorded one was started: its scene, its bot and its seed, its screen
// size, and its data folder's files in a folder of its own.
int StartLikeReplay(Flags& flags, const std::string& contentHash, ReplayStart& start) {
    if (std::string why = OpenReplay(flags.replay, contentHash, start, flags.replayAnyBuild);
        !why.empty())
        return Fail(why);
    const ReplayHeader& h = start.player->header();
    flags.scene = h.scene;
    // The bot watches the playback for the summary (its own input is dropped).
    flags.autoplay = h.autoplay || !flags.summary.empty();
    flags.days = h.days;
    flags.seconds = h.seconds;
    flags.seed = h.seedGiven ? static_cast<long long>(h.seed) : -1;
    // The game sees the recorded screen; a window may be of any size and shows it scaled.
    if (flags.width == 0 || flags.height == 0) {
        flags.width = h.width;
        flags.height = h.height;
    }
    flags.dataDir = start.folder;
    flags.config.clear();
    return 0;
}

int RunGame(const Flags& given) {
    using namespace engine;
    Flags flags = given;
    std::string content = FindContentFolder();
    if (!fs::is_directory(content))
        return Fail("content folder not found: " + content + " (set DEADLANES_CONTENT_DIR)");
    const std::string contentHash = ContentHash(content);
    ReplayStart replayStart;
    if (!flags.replay.empty())
        if (int bad = StartLikeReplay(flags, contentHash, replayStart)) return bad;
    ReplayPlayer* player = replayStart.player.get();

    if (!flags.dataDir.empty()) SetDataFolderOverride(flags.dataDir);
    if (int bad = CheckDataFolder()) return bad;
    if (!LoadSettings(content, flags.config)) return 2;
    std::vector<std::string> errors;
    Layers::Load(content, errors);

    EngineOptions options = OptionsFor(flags, content);
    // A playback in a window runs its frames as fast as asked (x8, seeks), not at the display's.
    if (player && options.render == RenderBackend::Window) Settings::SetBool("vsync", false);
    SetHeadlessServices(options.headless);
    uint64_t seed = player ? player->header().seed : SeedFor(flags, options);
    Random::Seed(seed);

    World world;
    world.SetMaxFrameTime(Settings::GetFloat("maxFrameSeconds", 0.1f));
    world.content().SetFolder(content);
    InstallSystems(world, options);
    Assets::LoadAll(content, errors);

    if (flags.checkContent) return CheckContent(world, content, errors);
    if (!errors.empty()) {
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return Fail("content has problems; run with --check-content for the full list");
    }

    const std::string scene = flags.scene.empty() ? kStartScene : flags.scene;
    const bool fixedStep = options.render != RenderBackend::Window;
    // Every run is recorded from here on (the scene's creation may read and write the records);
    // only runs that reach a day or the playground keep their replay.
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<ReplayControls> controls;
    if (player) {
        if (RenderSystem* render = RenderSystem::Current()) {
            render->SetLogicalSize(player->header().width, player->header().height);
            player->SetSizeHandler([render](int w, int h) { render->SetLogicalSize(w, h); });
        }
        if (options.render == RenderBackend::Window)
            controls = std::make_unique<ReplayControls>(*player, replayStart, flags.replayFrom);
    } else if (!flags.noReplay) {
        ReplayHeader h;
        h.version = AppVersion();
        h.contentHash = contentHash;
        h.seed = seed;
        h.seedGiven = flags.seed >= 0;
        h.step = fixedStep ? 1.0f / 60.0f : 0.0f;
        h.scene = flags.scene;
        h.autoplay = flags.autoplay;
        h.days = flags.days;
        h.seconds = flags.seconds;
        recorder = std::make_unique<ReplayRecorder>(
            h, [&world] { return StateHash(world); }, flags.config);
    }
    if (int bad = LoadStartScene(world, flags, content, scene)) return bad;
    Log::Info("Deadlanes " + AppVersion() + ": scene " + scene + ", seed " + std::to_string(seed) +
              (options.headless ? ", headless" : ""));

    Bots bots = BotsFor(flags, scene);
    // Every run keeps its frame times; DEADLANES_SLOW_FRAMES=N lists the N slowest at the end.
    const size_t slowFramesListed = SlowFramesFromEnvironment();
    FrameStats frameStats(std::max<size_t>(slowFramesListed, 10));
    world.SetHookTiming(slowFramesListed > 0);
    long frames = 0;
    uint64_t runHash = 0xcbf29ce484222325ULL;
    ReplayHooks hooks{recorder.get(), player, controls.get(), flags.replay, !flags.replayAnyBuild};
    if (int bad = PlayFrames(world, flags, fixedStep, bots, frameStats, frames, runHash, hooks))
        return bad;
    if (recorder) recorder->Save();
    if (player)
        std::printf("replay played: %ld of %ld frames, %d state hashes agree%s\n", player->played(),
                    player->frameCount(), player->hashesChecked(),
                    flags.replayAnyBuild ? " (not compared: any build)" : "");

    if (!flags.screenshot.empty()) {
        if (!WriteScreenshot(flags.screenshot))
            return Fail("could not write the screenshot " + flags.screenshot);
        std::printf("screenshot written: %s\n", flags.screenshot.c_str());
    }
    if (flags.printStateHash)
        std::printf("state hash %016llx after %ld frames (each folded in)\n",
                    static_cast<unsigned long long>(runHash), frames);
    int code = 0;
    if (bots.scene) code = bots.scene->Finish(world);
    if (bots.days) code = bots.days->Finish(world);
    if (!flags.summary.empty() && (bots.scene || bots.days) &&
        !frameStats.AddToSummary(flags.summary))
        std::fprintf(stderr, "could not add the frame times to the summary %s\n",
                     flags.summary.c_str());
    if (slowFramesListed > 0) std::fputs(frameStats.Report().c_str(), stderr);
    return code;
}

// Where "save" stands among the arguments (0 when it is not there). It is a sub-command wherever
// it stands after options such as --data-dir DIR; the options it shares with the game
// (--data-dir, --config) may come before or after it.
int SaveCommandAt(int argc, char** argv) {
    int saveAt = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "save") {
            saveAt = i;
            break;
        }
        if (a == "--data-dir" || a == "--config")
            ++i;  // skip its value
        else if (a.rfind("--", 0) != 0)
            break;
    }
    return saveAt;
}

// The save sub-command with the options it shares with the game.
int RunSave(int argc, char** argv, int saveAt) {
    std::vector<std::string> args;
    std::string dataDir, config;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i == saveAt) continue;
        std::string* value = a == "--data-dir" ? &dataDir : a == "--config" ? &config : nullptr;
        if (!value) {
            args.push_back(a);
            continue;
        }
        const std::string expected = value == &dataDir ? "a folder" : "a file";
        if (i + 1 >= argc) return Fail(a + ": expected " + expected + ", got nothing");
        *value = argv[++i];
        if (value->empty())
            return Fail(a + ": expected " + expected + ", got an empty value (see --help)");
    }
    if (!dataDir.empty()) engine::SetDataFolderOverride(dataDir);
    if (int bad = CheckDataFolder()) return bad;
    // The records' key and everything else come from the settings the game itself reads.
    if (!LoadSettings(FindContentFolder(), config)) return 2;
    return RunSaveCommand(args);
}

// The number flags as given, read as text and checked after parsing (WholeFlag, RealFlag), and
// every option with a value with the kind of value it expects.
struct FlagTexts {
    std::string frames, seconds, seed, every, width, height, threads, days, replayFrom;
    std::vector<std::pair<CLI::Option*, std::string>> valued;  // option, the value it expects
};

// Every flag of the game. Each option with a value names its kind in --help and in the message
// for an empty value.
void DeclareFlags(CLI::App& app, Flags& flags, FlagTexts& texts) {
    auto value = [&](const std::string& name, std::string& into, const std::string& kind,
                     const std::string& expected, const std::string& help) {
        CLI::Option* o = app.add_option(name, into, help)->type_name(kind);
        texts.valued.emplace_back(o, expected);
    };
    app.add_flag("--headless", flags.headless,
                 "No window and no sound device; fixed 1/60 s frames, as fast as possible");
    value("--scene", flags.scene, "NAME", "a scene name", "Start in this scene");
    value("--frames", texts.frames, "INT>=0", "a whole number of 0 or more",
          "Run this many frames, then exit");
    value("--seconds", texts.seconds, "NUMBER>=0", "a number of 0 or more",
          "Run this many seconds of game time, then exit");
    value("--seed", texts.seed, "INT>=0", "a whole number of 0 or more",
          "Seed of the random generator");
    value("--physics-threads", texts.threads, "INT:0..64", "a whole number from 0 to 64",
          "Threads that help the physics step (default 0: they gain the game too little for "
          "their CPU time); the game plays the same on any number");
    value("--data-dir", flags.dataDir, "DIR", "a folder",
          "Folder of saves, preferences and settings");
    value("--config", flags.config, "FILE", "a file",
          "Settings file to use instead of the data folder's settings.json");
    value("--lang", flags.lang, "CODE", "a language code", "Language code (en, de, ...)");
    value("--screenshot", flags.screenshot, "FILE.png", "a .png file name",
          "Render the last frame offscreen and write it as PNG");
    value("--screenshots", flags.screenshots, "DIR", "a folder",
          "Write a numbered PNG into this folder every --every frames (offscreen)");
    value("--every", texts.every, "INT>=1", "a whole number of 1 or more",
          "Frames between two --screenshots pictures");
    value("--width", texts.width, "INT:64..8192", "a whole number from 64 to 8192",
          "Window or screenshot width in pixels");
    value("--height", texts.height, "INT:64..8192", "a whole number from 64 to 8192",
          "Window or screenshot height in pixels");
    app.add_flag("--check-content", flags.checkContent,
                 "Load every template and scene, print every problem");
    app.add_flag("--print-state-hash", flags.printStateHash,
                 "Print a hash of the world's state in every frame of the run, at exit");
    app.add_flag("--autoplay", flags.autoplay,
                 "The game's play-tester plays the scene (a day of CampaignGame to its end, or "
                 "PlaygroundGame for --seconds) and prints a summary");
    value("--summary", flags.summary, "FILE", "a file",
          "With --autoplay: write the summary as JSON here");
    value("--days", texts.days, "INT:1..1000", "a whole number from 1 to 1000",
          "With --autoplay: play this many campaign days from the main menu, through the prepare "
          "screen, the day, the finish screen and the shop");
    value("--replay", flags.replay, "FILE", "a replay file",
          "Play a replay back (from the data folder's replays/): in a window with Space to pause, "
          "Right to step, 1, 2 and 8 for the speed, Left and Home to seek; with --headless as "
          "fast as it can (--summary FILE writes the run's summary)");
    app.add_option("--replay-from", texts.replayFrom)->group("");  // a seek starts again here
    // The tests' kept replays play on whatever the content and version: what they check is
    // whether the game still plays them the same.
    app.add_flag("--replay-any-build", flags.replayAnyBuild)->group("");
    app.add_flag("--no-replay", flags.noReplay,
                 "Record no replay of this run (every run that reaches a day or the playground "
                 "keeps one in the data folder's replays/)");
    app.add_flag("--window-probe", flags.windowProbe,
                 "For the window tests: print a 'probe' line with what the screen shows and where "
                 "(scene, controls, player, nearest zombie) whenever it changes");
    app.set_version_flag("--version", std::string("deadlanes ") + DEADLANES_VERSION);
}

// The number flags' texts into the flags; the first mistake's message, if any.
std::optional<std::string> ReadNumbers(const FlagTexts& texts, Flags& flags) {
    long long frames = flags.frames, seed = flags.seed, every = flags.every, width = 0, height = 0,
              threads = -1, days = 0, replayFrom = 0;
    for (auto problem : {WholeFlag("--frames", texts.frames, 0, LLONG_MAX, frames),
                         RealFlag("--seconds", texts.seconds, flags.seconds),
                         WholeFlag("--seed", texts.seed, 0, LLONG_MAX, seed),
                         WholeFlag("--every", texts.every, 1, LLONG_MAX, every),
                         WholeFlag("--width", texts.width, 64, 8192, width),
                         WholeFlag("--height", texts.height, 64, 8192, height),
                         WholeFlag("--physics-threads", texts.threads, 0, 64, threads),
                         WholeFlag("--days", texts.days, 1, 1000, days),
                         WholeFlag("--replay-from", texts.replayFrom, 0, LLONG_MAX, replayFrom)})
        if (problem) return problem;
    if (!texts.threads.empty()) engine::PhysicsSystem::SetWorkerThreads(static_cast<int>(threads));
    flags.frames = static_cast<long>(frames);
    flags.seed = seed;
    flags.every = static_cast<long>(every);
    flags.width = static_cast<int>(width);
    flags.height = static_cast<int>(height);
    flags.days = static_cast<int>(days);
    flags.replayFrom = static_cast<long>(replayFrom);
    return std::nullopt;
}

// The game's flags, parsed and checked one by one; nullopt when they are fine, else the exit code
// (after the message, --help or --version).
std::optional<int> ParseFlags(int argc, char** argv, Flags& flags) {
    CLI::App app{
        "Deadlanes: a side-view zombie-survival action game on eight ground lanes.\n"
        "Sub-command: deadlanes save show|export|import|path ... (see the README)",
        "deadlanes"};
    FlagTexts texts;
    DeclareFlags(app, flags, texts);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(FlagError(e));
    }
    // An empty value (an unset shell variable, say) is a mistake, never "not given".
    for (const auto& [option, expected] : texts.valued)
        for (const std::string& given : option->results())
            if (given.empty())
                return Fail(option->get_name() + ": expected " + expected +
                            ", got an empty value (see --help)");
    if (std::optional<std::string> problem = ReadNumbers(texts, flags)) return Fail(*problem);
    return std::nullopt;
}

// The flags that need one another, the screenshot folder, and a run without a display. 0 when
// the run may start (headless when there is no display and the run ends by itself).
int CheckFlagsTogether(Flags& flags) {
    if (!flags.screenshot.empty() && fs::path(flags.screenshot).extension() != ".png")
        return Fail("--screenshot needs a .png file name");
    if (!flags.screenshots.empty()) {
        if (flags.every <= 0)
            return Fail("--screenshots needs --every N (frames between pictures)");
        std::error_code ec;
        fs::create_directories(flags.screenshots, ec);
        if (!fs::is_directory(flags.screenshots, ec))
            return Fail("--screenshots: cannot make the folder " + flags.screenshots);
    } else if (flags.every > 0) {
        return Fail("--every needs --screenshots DIR");
    }
    if (!flags.replay.empty()) {
        // The replay says how its run was started; nothing may start it otherwise.
        for (auto [given, name] : {std::pair{flags.autoplay, "--autoplay"},
                                   {flags.days > 0, "--days"},
                                   {!flags.scene.empty(), "--scene"},
                                   {flags.seed >= 0, "--seed"},
                                   {flags.frames >= 0, "--frames"},
                                   {flags.seconds >= 0, "--seconds"},
                                   {!flags.dataDir.empty(), "--data-dir"},
                                   {!flags.config.empty(), "--config"}})
            if (given)
                return Fail(std::string("--replay: ") + name +
                            " cannot be given with a replay: it plays as it was recorded, in a "
                            "data folder of its own");
    }
    if (flags.days > 0 && !flags.autoplay) return Fail("--days needs --autoplay (see --help)");
    if (!flags.summary.empty() && !flags.autoplay && flags.replay.empty())
        return Fail(
            "--summary needs --autoplay or --replay: only the bot's runs and replays write a "
            "summary (see --help)");
    // Without a display a run that ends by itself goes on headless; one that would wait for ever
    // on a window nobody sees stops and says what to do instead.
    if (!flags.headless && flags.screenshot.empty() && flags.screenshots.empty() &&
        !flags.checkContent) {
        if (std::string why = NoDisplayReason(); !why.empty()) {
            if (flags.frames < 0 && flags.seconds < 0 && !flags.autoplay && flags.replay.empty())
                return Fail("no display found (" + why +
                            "): run with --headless and --frames N, --seconds S or --autoplay to "
                            "end the run, or run scripts/play.sh, which lets the game's bot play a "
                            "day without a display");
            std::fprintf(stderr, "deadlanes: no display found (%s), running headless\n",
                         why.c_str());
            flags.headless = true;
        }
    }
    return 0;
}

}  // namespace

int AppMain(int argc, char** argv) {
    if (int saveAt = SaveCommandAt(argc, argv)) return RunSave(argc, argv, saveAt);
    Flags flags;
    if (std::optional<int> code = ParseFlags(argc, argv, flags)) return *code;
    if (int bad = CheckFlagsTogether(flags)) return bad;
    return RunGame(flags);
}

}  // namespace deadlanes
