// The campaign in a real window on a private Xvfb display, played from a fresh data folder with
// real X events only (xdotool): the menu, naming, the opening story skipped, the prepare screen
// and the first wave of day 1,
// fought with the mouse aimed at the zombies and the keys to walk, reload and kick. The whole
// day to the finish screen, the shop and the quit button, and a minute of the playground, are
// the longer runs of scripts/window_run.sh (DEADLANES_WINDOW_RUN=day or minute).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/campaign_model.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/platform/data_folder.h"
#include "support/game_window.h"
#include "support/private_display.h"

namespace fs = std::filesystem;
using deadlanes::DO;
using deadlanes::SaveLoad;
using deadlanes::testing::GameWindow;
using deadlanes::testing::GameWindowOptions;
using deadlanes::testing::HaveTool;
using deadlanes::testing::Json;
using deadlanes::testing::PrivateDisplay;

namespace {

// The player's hands in a day, from outside: each new probe line answered with X events, as the
// game's own play-tester answers its frames. One xdotool call per answer carries every move.
class Fighter {
    static constexpr double kStreetStart = -6, kStreetEnd = 24;  // world x it walks between

  public:
    explicit Fighter(GameWindow& game) : game_(game) {}

    // Plays until `done` holds or the day ends; false (the reason in the game's error()) on a
    // time-out, a lost window or a dead character.
    bool PlayUntil(const std::string& what, double seconds,
                   const std::function<bool(const Json&)>& done) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        long answered = -1;
        while (true) {
            if (!game_.Pump(0.03)) {
                Release();
                return game_.WaitFor(what, 0, done);
            }
            const Json& p = game_.probe();
            if (done(p)) {
                Release();
                return true;
            }
            if (Clock::now() > until) {
                Release();
                return game_.WaitFor(what + " (while fighting)", 0, done);
            }
            if (p["frame"].get<long>() == answered) continue;
            answered = p["frame"].get<long>();
            if (!Answer(p)) return false;
        }
    }

    void Release() {
        std::vector<std::string> args;
        if (left_) args.insert(args.end(), {"keyup", "a"});
        if (right_) args.insert(args.end(), {"keyup", "d"});
        if (firing_) args.insert(args.end(), {"mouseup", "1"});
        left_ = right_ = firing_ = false;
        if (!args.empty()) game_.Xdo(args);
    }

    int kicks() const { return kicks_; }
    int reloads() const { return reloads_; }
    int shots() const { return shots_; }
    int waveCalls() const { return waveCalls_; }
    int walks() const { return walks_; }
    // The share of the fight the gun spent reloading.
    double reloadingShare() const {
        return answers_ > 0 ? static_cast<double>(reloadingAnswers_) / answers_ : 0;
    }

  private:
    using Clock = std::chrono::steady_clock;
    double Since(Clock::time_point t) const {
        return std::chrono::duration<double>(Clock::now() - t).count();
    }

    bool Answer(const Json& p) {
        if (!p.contains("game") ||
            p.value("scene", "") != "CampaignGame" && p.value("scene", "") != "PlaygroundGame") {
            Release();
            return true;
        }
        const Json& g = p["game"];
        if (g.value("finished", false) || g.value("dead", false) || g.value("paused", false) ||
            p.value("fade", 0.0) > 0) {
            Release();
            return true;
        }
        std::vector<std::string> args;
        auto hold = [&](const char* key, bool& held, bool down) {
            if (held == down) return;
            held = down;
            args.insert(args.end(), {down ? "keydown" : "keyup", key});
            if (down) ++walks_;
        };
        auto button = [&](bool down) {
            if (firing_ == down) return;
            firing_ = down;
            args.insert(args.end(), {down ? "mousedown" : "mouseup", "1"});
            if (down) ++shots_;
        };
        auto tap = [&](const char* key, Clock::time_point& last, double every, int& count) {
            if (Since(last) < every) return;
            last = Clock::now();
            args.insert(args.end(), {"key", key});
            ++count;
        };
        const Json& weapon = g["weapon"];
        const bool gun = weapon.is_object();
        const bool reloading = gun && weapon.value("reloading", false);
        ++answers_;
        if (reloading) ++reloadingAnswers_;
        const int ammo = gun ? weapon.value("ammo", 0) : 0;
        const Json& target = g["target"];
        int swaps = 0;
        if (!gun && g.value("carriesGun", false)) tap("q", lastSwap_, 1.5, swaps);

        if (!target.is_object()) {
            // Between waves: let go, fill the gun, then call the next wave with its button.
            hold("a", left_, false);
            hold("d", right_, false);
            button(false);
            if (!restStarted_) {
                restStarted_ = true;
                restSince_ = Clock::now();
            }
            if (gun && !reloading && ammo < weapon.value("capacity", 0))
                tap("r", lastReload_, 1.0, reloads_);
            const Json* deploy = game_.Control("HUD/DeployButton");
            if (g.value("cleared", false) && deploy && !reloading && Since(restSince_) > 1.5 &&
                Since(lastWaveCall_) > 2) {
                lastWaveCall_ = Clock::now();
                ++waveCalls_;
                auto move = game_.MoveArgs((*deploy)["at"][0], (*deploy)["at"][1]);
                args.insert(args.end(), move.begin(), move.end());
                args.insert(args.end(), {"sleep", "0.1", "click", "1"});
            }
            return Send(args);
        }
        restStarted_ = false;
        // The pointer on the head of the nearest zombie.
        const double hx = target["head"][0], hy = target["head"][1];
        if (std::fabs(hx - aimX_) > 2 || std::fabs(hy - aimY_) > 2) {
            aimX_ = hx;
            aimY_ = hy;
            auto move = game_.MoveArgs(hx, hy);
            args.insert(args.begin(), move.begin(), move.end());
        }
        // Keep some room; walk on when the zombies hang back; stay on the street.
        const double dx = target.value("dx", 0.0), distance = target.value("distance", 99.0);
        const double x = g.value("playerX", 0.0);
        const int contacts = g.value("contacts", 0);
        hold("a", left_, gun && dx > 0 && dx < 2.2 && contacts == 0 && x > kStreetStart);
        hold("d", right_, (dx > 9 || (!gun && dx > 1.2)) && !left_ && x < kStreetEnd);
        if (contacts > 0) tap("space", lastKick_, 0.5, kicks_);
        if (gun && ammo <= 0 && !reloading) tap("r", lastReload_, 0.5, reloads_);
        // Fire: automatics held down, the rest clicked.
        const bool canFire =
            (gun && distance < 13 && !reloading && ammo > 0) || (!gun && distance < 1.6);
        if (canFire && gun && weapon.value("automatic", false)) {
            button(true);
        } else if (canFire) {
            button(!firing_);  // a press on one answer, the release on the next
        } else {
            button(false);
        }
        return Send(args);
    }

    bool Send(const std::vector<std::string>& args) {
        if (args.empty()) return true;
        return game_.Do(args);
    }

    GameWindow& game_;
    bool left_ = false, right_ = false, firing_ = false;
    double aimX_ = -1, aimY_ = -1;
    bool restStarted_ = false;
    Clock::time_point restSince_, lastReload_, lastKick_, lastSwap_, lastWaveCall_;
    int kicks_ = 0, reloads_ = 0, shots_ = 0, waveCalls_ = 0, walks_ = 0;
    long answers_ = 0, reloadingAnswers_ = 0;
};

bool OnScene(const Json& p, const std::string& scene) {
    return p.value("scene", "") == scene && p.value("fade", 1.0) == 0;
}

// A display, a fresh data folder and the game in its window.
class WindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
        data_ = fs::temp_directory_path() /
                ("deadlanes_window_run_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_);
        fs::create_directories(data_);
        // Pictures of each screen when asked for (scripts/window_run.sh asks).
        const char* shots = std::getenv("DEADLANES_WINDOW_SHOTS");
        shots_ = shots && *shots ? shots : "";
        if (!shots_.empty()) fs::create_directories(shots_);
        ASSERT_TRUE(display_.Start()) << display_.error();
    }
    void TearDown() override {
        if (HasFailure() && game_) {
            const fs::path last = fs::temp_directory_path() / (data_.filename().string() + ".png");
            if (game_->ShotTo(last.string()))
                std::printf("the screen at the failure: %s\n", last.string().c_str());
        }
        game_.reset();
        display_.Stop();
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(data_, ec);
        }
    }
    GameWindow& StartGame(std::vector<std::string> args) {
        game_ = std::make_unique<GameWindow>(
            display_, GameWindowOptions{data_.string(), std::move(args), 1280, 720, shots_});
        return *game_;
    }
    static bool Wanted(const char* run) {
        const char* want = std::getenv("DEADLANES_WINDOW_RUN");
        return want && std::string(want) == run;
    }

    // From the menu through naming into day 1, up to its first wave on the street. A new
    // campaign goes from naming straight into the day; the prepare screen, when it comes, is
    // started as it stands. The opening story is skipped, or with `playStory` played (each line
    // continued, the first zombie shot).
    void MenuToFirstWave(GameWindow& game, bool playStory = false) {
        ASSERT_TRUE(game.WaitFor("the main menu", 120, [&](const Json& p) {
            return OnScene(p, "Main") && game.Control("Buttons/NewCampaign");
        })) << game.error();
        game.Shot("01_menu");
        ASSERT_TRUE(game.Click("Buttons/NewCampaign")) << game.error();
        ASSERT_TRUE(game.Click("NamingView/Box/NameInput")) << game.error();
        ASSERT_TRUE(game.WaitFor("the name field's focus", 30, [&](const Json&) {
            const Json* field = game.Control("NamingView/Box/NameInput");
            return field && field->value("focused", false);
        })) << game.error();
        ASSERT_TRUE(game.Do({"type", "--delay", "60", "Zed"})) << game.error();
        ASSERT_TRUE(game.WaitFor("the typed name", 30, [&](const Json&) {
            const Json* field = game.Control("NamingView/Box/NameInput");
            return field && field->value("text", "") == "Zed";
        })) << game.error();
        game.Shot("02_naming");
        ASSERT_TRUE(game.Click("NamingView/Box/Ok")) << game.error();
        ASSERT_TRUE(game.WaitFor("the day or its prepare screen", 120, [&](const Json& p) {
            return (OnScene(p, "CampaignPrepare") && game.Control("Screen/Start")) ||
                   p.value("scene", "") == "CampaignGame";
        })) << game.error();
        if (game.scene() == "CampaignPrepare") {
            game.Shot("03_prepare");
            ASSERT_TRUE(game.Click("Screen/Start")) << game.error();
        }
        // A new campaign opens with its story; a second campaign's player skips it.
        ASSERT_TRUE(
            game.WaitFor("the story's skip button or the first wave", 120,
                         [&](const Json& p) {
                             return OnScene(p, "CampaignGame") &&
                                    (game.Control("StoryCanvas/Skip") ||
                                     (p.contains("game") && p["game"].value("wave", 0) >= 1));
                         }))
            << game.error();
        if (game.Control("StoryCanvas/Skip")) {
            game.Shot("03_story");
            if (playStory)
                PlayStory(game);
            else
                ASSERT_TRUE(game.Click("StoryCanvas/Skip")) << game.error();
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(game.WaitFor("the day's first wave", 120, [](const Json& p) {
            return OnScene(p, "CampaignGame") && p.contains("game") &&
                   p["game"].value("wave", 0) >= 1;
        })) << game.error();
        EXPECT_EQ(game.probe()["game"].value("day", 0), 1);
    }

    // The story as a new player takes it: the continue button clicked for each line once it has
    // been read, the first zombie shot with the mouse while the hint asks for it.
    void PlayStory(GameWindow& game) {
        int lines = 0, shots = 0;
        bool strikeShot = false;
        auto storyState = [](const Json& p) {
            return p.contains("game") ? p["game"].value("story", 0) : 0;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (std::chrono::steady_clock::now() < until) {
            ASSERT_TRUE(game.Pump(0.05)) << game.error();
            const Json& p = game.probe();
            if (p.value("fade", 0.0) > 0) continue;
            const int state = storyState(p);
            if (state == 0 && lines > 0) break;  // the day's scene
            if (state >= 150 && !strikeShot) {
                strikeShot = true;
                game.Shot("03b_strike");
            }
            if (game.Control("StoryCanvas/Continue")) {
                usleep(1200 * 1000);  // read it
                if (lines == 0) game.Shot("03a_first_line");
                ASSERT_TRUE(game.Click("StoryCanvas/Continue")) << game.error();
                ++lines;
                continue;
            }
            const Json& target = p.contains("game") ? p["game"]["target"] : Json();
            if (state == 2 && target.is_object()) {
                const double x = target["head"][0], y = target["head"][1];
                if (x > 40 && x < 1240) {
                    std::vector<std::string> args = game.MoveArgs(x, y);
                    args.insert(args.end(), {"click", "1"});
                    ASSERT_TRUE(game.Do(args)) << game.error();
                    ++shots;
                    usleep(250 * 1000);
                }
            }
        }
        EXPECT_GE(lines, 9) << "every line continued";
        EXPECT_GT(shots, 0);
        std::printf("the story: %d lines continued, %d shots, over by %.1f s of the run\n", lines,
                    shots, game.elapsed());
    }

    PrivateDisplay display_{"1280x720x24"};
    fs::path data_;
    std::string shots_;
    std::unique_ptr<GameWindow> game_;
};

TEST_F(WindowRun, MenuNamingPrepareAndTheFirstWaveWithRealInput) {
    GameWindow& game = StartGame({});
    ASSERT_TRUE(game.Start()) << game.error();
    MenuToFirstWave(game);
    if (HasFatalFailure()) return;
    game.Shot("04_first_wave");

    // Fight until the first wave is down: every kill is a real aim and a real button.
    Fighter fighter(game);
    ASSERT_TRUE(fighter.PlayUntil("the first wave cleared", 240, [](const Json& p) {
        return p.contains("game") && p["game"].value("wave", 0) == 1 &&
               p["game"].value("cleared", false);
    })) << game.error();
    game.Shot("05_first_wave_cleared");
    const Json g = game.probe()["game"];
    EXPECT_GT(g.value("kills", 0), 0);
    EXPECT_FALSE(g.value("dead", true));
    EXPECT_GT(fighter.shots(), 0);
    std::printf("first wave: %d kills in %.1f s of the run, %d presses of the button\n",
                g.value("kills", 0), game.elapsed(), fighter.shots());
}

// The opening story played with real input (scripts/window_run.sh story): each line continued
// with the mouse, the first zombie shot, the strike thrown by the story; then day 1's first wave.
TEST_F(WindowRun, TheOpeningStoryWithRealInput) {
    if (!Wanted("story")) GTEST_SKIP() << "the story runs in scripts/window_run.sh story";
    GameWindow& game = StartGame({});
    ASSERT_TRUE(game.Start()) << game.error();
    MenuToFirstWave(game, true);
    if (HasFatalFailure()) return;
    game.Shot("04_first_wave");
    EXPECT_EQ(game.probe()["game"].value("story", -1), 0);
}

// The longer run of scripts/window_run.sh: the whole of day 1, the finish screen, the shop, the
// prepare screen of day 2, back to the menu and quit.
TEST_F(WindowRun, WholeDayFinishShopPrepareAndQuitWithRealInput) {
    if (!Wanted("day")) GTEST_SKIP() << "the whole day runs in scripts/window_run.sh day";
    GameWindow& game = StartGame({});
    ASSERT_TRUE(game.Start()) << game.error();
    MenuToFirstWave(game);
    if (HasFatalFailure()) return;
    game.Shot("04_first_wave");
    const double dayStart = game.elapsed();

    Fighter fighter(game);
    bool midShot = false;
    ASSERT_TRUE(fighter.PlayUntil("the end of the day", 480, [&](const Json& p) {
        if (!midShot && p.contains("game") && p["game"].value("wave", 0) >= 2 &&
            p["game"]["target"].is_object()) {
            midShot = true;
            game.Shot("05_day_in_progress");
        }
        return p.value("scene", "") != "CampaignGame" ||
               (p.contains("game") && p["game"].value("dead", false));
    })) << game.error();
    ASSERT_EQ(game.scene(), "CampaignFinish") << "the day did not end on the finish screen\n"
                                              << game.error();
    const double dayEnd = game.elapsed();
    std::printf(
        "day 1: %.1f s in the window; %d presses of the button, %d reloads, %d kicks, "
        "%d walks, %d waves called\n",
        dayEnd - dayStart, fighter.shots(), fighter.reloads(), fighter.kicks(), fighter.walks(),
        fighter.waveCalls());

    // The finish screen counts the day's money up before it lets the player on.
    ASSERT_TRUE(game.WaitFor("the counted income", 120, [&](const Json& p) {
        return OnScene(p, "CampaignFinish") && p.contains("counter") &&
               !p["counter"].value("counting", true) && game.Control("Screen/Panel/Continue");
    })) << game.error();
    const std::string income = game.probe()["counter"].value("text", "");
    game.Shot("06_finish");
    ASSERT_TRUE(game.Click("Screen/Panel/Continue")) << game.error();

    // The shop: buy what the first visible money button offers, then leave.
    ASSERT_TRUE(game.WaitFor("the shop", 120, [&](const Json& p) {
        return OnScene(p, "CampaignShop") && game.Control("Screen/Leave");
    })) << game.error();
    game.Shot("07_shop");
    std::string bought;
    for (const Json& c : game.probe()["controls"]) {
        const std::string path = c.value("path", "");
        if (path.find("/Action/MoneyButton") != std::string::npos) {
            bought = path;
            break;
        }
    }
    if (!bought.empty()) {
        ASSERT_TRUE(game.Click(bought)) << game.error();
        ASSERT_TRUE(game.WaitFor("the purchase", 30, [&](const Json& p) {
            return p.value("alert", false) || !game.Control(bought);
        })) << game.error();
        game.Shot("08_shop_bought");
        if (game.probe().value("alert", false))
            ASSERT_TRUE(game.Click("Box/Close")) << game.error();
    }
    ASSERT_TRUE(game.Click("Screen/Leave")) << game.error();
    ASSERT_TRUE(game.WaitFor("the prepare screen of day 2", 120, [&](const Json& p) {
        if (OnScene(p, "CampaignShop") && game.Control("AskRating/Panel/Later")) return true;
        return OnScene(p, "CampaignPrepare") && game.Control("Screen/Start");
    })) << game.error();
    if (game.scene() == "CampaignShop") {
        ASSERT_TRUE(game.Click("AskRating/Panel/Later")) << game.error();
        ASSERT_TRUE(game.WaitFor("the prepare screen of day 2", 120, [&](const Json& p) {
            return OnScene(p, "CampaignPrepare") && game.Control("Screen/Start");
        })) << game.error();
    }
    game.Shot("09_prepare_day_2");
    std::printf("day 1 income %s; bought %s\n", income.c_str(),
                bought.empty() ? "nothing" : bought.c_str());

    // The prepare screen's owned list for the primary slot, opened and closed again.
    ASSERT_TRUE(game.Click("Screen/Slots/PrimaryWeapon")) << game.error();
    ASSERT_TRUE(game.WaitFor("the list of owned weapons", 30, [&](const Json&) {
        return game.Control("ItemList/Panel/Close") != nullptr;
    })) << game.error();
    game.Shot("10_prepare_list");
    ASSERT_TRUE(game.Click("ItemList/Panel/Close")) << game.error();

    // Back to the menu, and quit: the game ends by itself, with 0.
    ASSERT_TRUE(game.Click("Screen/Menu")) << game.error();
    ASSERT_TRUE(game.WaitFor("the menu with the campaign to continue", 120, [&](const Json& p) {
        return OnScene(p, "Main") && game.Control("Buttons/Continue");
    })) << game.error();
    game.Shot("11_menu_continue");
    ASSERT_TRUE(game.Click("Buttons/Quit")) << game.error();
    EXPECT_EQ(game.WaitExit(60), 0) << game.error();
    std::printf("the whole run: %.1f s\n", game.elapsed());
}

// A campaign day opened on a saved street with a roadblock, a turret, a gun for it and a wrench in
// stock, played with real input: the roadblock taken back with the wrench (the melee key, a walk
// up to it, the floating button), then the turret chosen on the bar, its gun on its panel and
// the confirm button; each step read back in the campaign record.
TEST_F(WindowRun, ATurretArmedOnItsPanelAndARoadblockRecycledWithRealInput) {
    {
        // The records the game opens with, written into its data folder.
        engine::SetDataFolderOverride(data_.string());
        SaveLoad::Reset();
        DO::Reset();
        deadlanes::CampaignModel& c = DO::Campaign();
        c.day = 6;
        c.storyDone = 1;
        c.availableItems = {"M686", "SuperShorty", "Wrench", "SurvivorSuit", "Turret", "MAC11"};
        c.meleeWeapon = "Wrench";
        c.stageItems = {deadlanes::StageItem{"Roadblock", {1.6f, -1.434f}, ""}};
        const bool saved = SaveLoad::SaveString("Campaign", c.ToJson());
        engine::SetDataFolderOverride("");
        SaveLoad::Reset();
        DO::Reset();
        ASSERT_TRUE(saved);
    }
    GameWindow& game = StartGame({"--scene", "CampaignGame"});
    ASSERT_TRUE(game.Start()) << game.error();
    auto stage = [](const Json& p) {
        std::vector<std::string> names;
        if (p.contains("game") && p["game"].contains("stage"))
            for (const Json& s : p["game"]["stage"])
                names.push_back(s.value("name", "") + ":" + s.value("gun", ""));
        return names;
    };
    auto owns = [](const Json& p, const std::string& name) {
        int n = 0;
        if (p.contains("game") && p["game"].contains("owned"))
            for (const Json& o : p["game"]["owned"]) n += o.get<std::string>() == name;
        return n;
    };
    ASSERT_TRUE(game.WaitFor("the day with the roadblock standing", 120, [&](const Json& p) {
        return OnScene(p, "CampaignGame") && stage(p) == std::vector<std::string>{"Roadblock:"};
    })) << game.error();
    game.Shot("01_street");

    // The wrench in hand, and a walk up to the roadblock until its button shows.
    ASSERT_TRUE(game.Do({"key", "e"})) << game.error();
    auto recycleButton = [&]() -> const Json* {
        for (const Json& c : game.probe()["controls"])
            if (c.value("path", "").find("RecycleButton") != std::string::npos) return &c;
        return nullptr;
    };
    bool walking = false;
    ASSERT_TRUE(game.WaitFor("the recycle button over the roadblock", 60, [&](const Json& p) {
        if (recycleButton()) return true;
        const double x = p.contains("game") ? p["game"].value("playerX", 0.0) : 0;
        const bool want = x < 1.2;
        if (want != walking) {
            walking = want;
            game.Do({walking ? "keydown" : "keyup", "d"});
        }
        return false;
    })) << game.error();
    if (walking) game.Do({"keyup", "d"});
    game.Shot("02_recycle_button");
    const Json at = (*recycleButton())["at"];
    ASSERT_TRUE(game.PointAt(at[0].get<double>(), at[1].get<double>())) << game.error();
    ASSERT_TRUE(game.Do({"click", "1"})) << game.error();
    // The wrench's chance may break it instead: either way it leaves the street's record, and
    // a success puts it back into the stock.
    ASSERT_TRUE(game.WaitFor("the roadblock off the street", 60, [&](const Json& p) {
        return stage(p).empty() && !p["game"].value("placing", true);
    })) << game.error();
    const bool back = owns(game.probe(), "Roadblock") == 1;
    std::printf("the roadblock recycled: %s\n", back ? "back in the stock" : "broke");
    game.Shot("03_recycled");

    // The gun in hand again, the turret from the bar, its gun from its panel, then confirmed.
    ASSERT_TRUE(game.Do({"key", "q"})) << game.error();
    ASSERT_TRUE(game.Click("ItemList/Turret")) << game.error();
    ASSERT_TRUE(game.WaitFor("the weapon panel", 30, [&](const Json& p) {
        return p["game"].value("paused", false) && game.Control("List/MAC11");
    })) << game.error();
    game.Shot("04_turret_panel");
    EXPECT_EQ(game.Control("List/M686"), nullptr) << "the hands' guns are not offered";
    ASSERT_TRUE(game.Click("List/MAC11")) << game.error();
    ASSERT_TRUE(game.WaitFor("the game going on with the ghost", 30, [&](const Json& p) {
        return !p["game"].value("paused", true) && game.Control("ToolsConfirm/Confirm");
    })) << game.error();
    ASSERT_TRUE(game.Click("ToolsConfirm/Confirm")) << game.error();
    ASSERT_TRUE(game.WaitFor("the turret set down with its gun", 60, [&](const Json& p) {
        return stage(p) == std::vector<std::string>{"Turret:MAC11"} &&
               !p["game"].value("placing", true);
    })) << game.error();
    game.Shot("05_turret_placed");
    EXPECT_EQ(owns(game.probe(), "Turret"), 0);
    EXPECT_EQ(owns(game.probe(), "MAC11"), 1) << "the mounted gun stays owned";

    // The wave fought beside the turret, with the mouse and the keys, to its end.
    Fighter fighter(game);
    ASSERT_TRUE(fighter.PlayUntil("the first wave cleared", 120, [](const Json& p) {
        return p.contains("game") && p["game"].value("wave", 0) >= 1 &&
               p["game"].value("cleared", false) && p["game"].value("kills", 0) > 0;
    })) << game.error();
    game.Shot("06_wave_cleared");
    const Json g = game.probe()["game"];
    EXPECT_FALSE(g.value("dead", true));
    EXPECT_EQ(stage(game.probe()), std::vector<std::string>{"Turret:MAC11"});
    std::printf("turret and recycler: %d kills, %.1f s of the run\n", g.value("kills", 0),
                game.elapsed());
}

// The longer run of scripts/window_run.sh for the street itself: a minute of the playground played
// with real keys and mouse, paused and resumed with the buttons on the way.
TEST_F(WindowRun, AMinuteOfThePlaygroundWithRealInput) {
    if (!Wanted("minute")) GTEST_SKIP() << "the minute runs in scripts/window_run.sh minute";
    GameWindow& game = StartGame({"--scene", "PlaygroundGame"});
    ASSERT_TRUE(game.Start()) << game.error();
    ASSERT_TRUE(game.WaitFor("the playground", 120, [](const Json& p) {
        return OnScene(p, "PlaygroundGame") && p.contains("game");
    })) << game.error();
    game.Shot("01_playground");
    const double start = game.elapsed();
    Fighter fighter(game);
    auto playedFor = [&](double seconds) {
        return [&game, start, seconds](const Json& p) {
            return game.elapsed() - start > seconds ||
                   (p.contains("game") && p["game"].value("dead", false));
        };
    };
    ASSERT_TRUE(fighter.PlayUntil("half a minute of play", 60, playedFor(30))) << game.error();
    game.Shot("02_playground_30s");

    // The playground's HUD button opens its settings, which stop the game until Play.
    ASSERT_TRUE(game.Click("HUD/PauseButton")) << game.error();
    ASSERT_TRUE(game.WaitFor("the settings panel", 30, [&](const Json& p) {
        return p["game"].value("paused", false) && game.Control("Play") != nullptr;
    })) << game.error();
    game.Shot("03_settings");
    ASSERT_TRUE(game.Click("Play")) << game.error();
    ASSERT_TRUE(game.WaitFor("the game going on", 30, [](const Json& p) {
        return !p["game"].value("paused", true);
    })) << game.error();

    ASSERT_TRUE(fighter.PlayUntil("a minute of play", 60, playedFor(60))) << game.error();
    game.Shot("04_playground_60s");
    const Json g = game.probe()["game"];
    std::printf(
        "a minute of the playground: %d kills, wave %d, %s; %d presses of the button, "
        "%d reloads (%.0f%% of the time reloading), %d kicks, %d walks, %d waves called\n",
        g.value("kills", 0), g.value("wave", 0), g.value("dead", false) ? "dead" : "alive",
        fighter.shots(), fighter.reloads(), 100 * fighter.reloadingShare(), fighter.kicks(),
        fighter.walks(), fighter.waveCalls());
    EXPECT_GT(g.value("kills", 0), 0);
    EXPECT_GT(fighter.reloads(), 0);
}

}  // namespace
