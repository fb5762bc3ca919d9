// Pictures of the opening story as the bot plays it, at a laptop's and a phone's size, in English
// and German: the opening shot, a line over the character, the bus braked with its driver's line,
// the strike's bombs along the street, and a called-in bus running over a line of zombies. Taken
// only with DEADLANES_SHOT_DIR set (they are for looking at); the run checks each moment comes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bodies/zombie.h"
#include "bot/day_player.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/text/localization.h"
#include "hazards/blast_run.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/game_scene.h"
#include "tools/bus.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Plays the opening story once for each of four size and language pairs, with the bot stepping
// before each world frame and a flag per moment, so that each picture is taken once. When the
// story state falls to zero, the same world is used for a staged scene: six zombies ahead of the
// player and a called-in bus. The campaign record is renewed before the world is built, and the
// world is dropped at the end of each pass, so no pass starts from the one before.
class StoryPictures : public deadlanes::testing::GameScene {
  protected:
    void OpenAt(int width, int height, const std::string& language) {
        EngineOptions o;
        o.contentFolder = deadlanes::testing::kContentFolder;
        o.language = language;
        o.render = RenderBackend::Offscreen;
        o.width = width;
        o.height = height;
        Localization::SetLanguage(language);
        world = deadlanes::testing::MakeHeadlessWorld(o);
        ASSERT_TRUE(world->LoadSceneNow("CampaignGame"));
    }
    CampaignGame* Game() { return CampaignGame::Instance(); }
    // Gives the name of the first active line object, or an empty string when none is active.
    // Matching names instead of displayed text lets the same checks serve both languages.
    std::string Shown() {
        for (GameObject* b : Game()->storyDialogueList->children())
            if (b->activeSelf()) return b->name();
        return "";
    }
};

}  // namespace

TEST_F(StoryPictures, TheStoryAndTheCalledBus) {
    const char* dir = std::getenv("DEADLANES_SHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "pictures are taken with DEADLANES_SHOT_DIR set";
    struct Size {
        int width, height;
        const char* language;
    };
    for (Size size : {Size{1280, 720, "en"}, Size{2400, 1080, "en"}, Size{1280, 720, "de"},
                      Size{2400, 1080, "de"}}) {
        const std::string tag =
            std::to_string(size.width) + "x" + std::to_string(size.height) + "-" + size.language;
        SCOPED_TRACE(tag);
        DO::Reset();
        DO::NewCampaign();
        OpenAt(size.width, size.height, size.language);
        // A failed write is recorded without ending the run. The first file of the first pass is
        // story-1280x720-en-1-opening.png.
        auto shot = [&](const std::string& what) {
            EXPECT_TRUE(WriteScreenshot(std::string(dir) + "/story-" + tag + "-" + what + ".png"));
        };
        DayPlayer bot;
        bool opening = false, playerLine = false, driverLine = false, strike = false;
        world->Frame(1 / 60.0f);
        ASSERT_GT(Game()->storyState, 0);
        // At most 7200 frames, which is 120 seconds of game time; a story that stalls ends here
        // and shows up as a missing moment below.
        for (int frame = 0; frame < 60 * 120 && Game() && Game()->storyState > 0; ++frame) {
            bot.Step(*world);
            world->Frame(1 / 60.0f);
            // The frame just run may have taken the game away, and Shown() would then go through a
            // null pointer.
            if (!Game()) break;
            if (!opening && frame == 150) {
                opening = true;
                shot("1-opening");
            }
            const std::string line = Shown();
            if (!playerLine && line == "PlayerIntro") {
                playerLine = true;
                shot("2-player-line");
            }
            if (!driverLine && line == "DriverRun") {
                driverLine = true;
                shot("3-bus-driver");
            }
            // Looked up afresh each frame, as the run exists for only part of the story. At least
            // five, not exactly five, because several bombs may drop within one frame.
            if (BlastRun* run = world->FindObjectOfType<BlastRun>();
                !strike && run && run->dropped >= 5) {
                strike = true;
                shot("4-strike");
            }
        }
        EXPECT_TRUE(opening && playerLine && driverLine && strike);
        bot.Release();
        // Day 1 after the story: a line of zombies across the lanes and the bus called in.
        for (int i = 0; i < 60 && (!Game() || Game()->storyState != 0); ++i)
            world->Frame(1 / 60.0f);
        ASSERT_NE(Game(), nullptr);
        // Puts the next wave far beyond the few seconds played here, so that its timer does not
        // add zombies to the line.
        Game()->nextWaveTime = 1e9f;
        Player* p = Player::Instance();
        // Lanes 0 to 5 take ground colliders 1 to 6, skipping index 0, and stand from 2.5 to 5.5
        // units to the player's right.
        for (int lane = 0; lane < 6; ++lane) {
            GameObject* ground = Ground::groundColliders->at(static_cast<size_t>(lane + 1)).get();
            GameObject* z = world->Instantiate(
                world->content().LoadTemplate("Zombies/ZombieWalking"),
                Vec3(p->gameObject()->position().x + 2.5f + 0.6f * lane, ground->position().y, 0),
                0);
            z->GetComponent<Zombie>()->player = p;
            // The body gets the layer of the ground it was placed on, so the two stay matched lane
            // by lane.
            z->GetComponent<Zombie>()->body->SetColliderLayer(ground->layer());
        }
        world->Frame(1 / 60.0f);
        GameObject* called = world->Instantiate(world->content().LoadTemplate("Vehicles/CalledBus"),
                                                p->gameObject()->position(), 0);
        called->SetActive(true);
        Bus* bus = called->GetComponent<Bus>();
        bool over = false;
        for (int i = 0; i < 60 * 4 && !over; ++i) {
            world->Frame(1 / 60.0f);
            // Stops at the third zombie of six, within four seconds, so the picture catches the
            // bus partway through the line.
            if (bus->runOver >= 3) {
                over = true;
                shot("5-called-bus");
            }
        }
        EXPECT_TRUE(over);
        world.reset();
    }
}
