// The drone on the real game scene: when it leaves after its magazine runs dry and when it comes
// back full (by where the player stands), the attack switch, and the zombies its area sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "hazards/ground.h"
#include "support/items_scene.h"
#include "support/run_command.h"
#include "support/stand_in_zombie.h"
#include "tools/drone.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class DroneTest : public deadlanes::testing::ItemsScene {
  protected:
    void SetUp() override {
        ItemsScene::SetUp();
        DO::Campaign().day = 4;
        DO::Campaign().playerHealth = DO::Campaign().playerMaxHealth = 1e6f;
    }
    // The campaign scene without its waves: the tests bring their own zombies.
    void OpenQuiet() {
        Open();
        Game()->SetEnabled(false);
    }
    // The drone template made beside the player, with the defaults of the code for its timing.
    Drone* Make() {
        GameObject* t = world->content().LoadTemplate("Tools/Drone");
        GameObject* o = world->Instantiate(t, P()->gameObject()->position(), 0);
        Drone* d = o->GetComponent<Drone>();
        d->fireInterval = 1;
        d->reloadTime = 5;
        o->SetActive(true);
        world->Frame(1 / 60.0f);
        return d;
    }
    void PlayerAt(float x, float y) { P()->gameObject()->SetPosition(Vec3(x, y, 0)); }
    Vec3 PlayerPos() { return P()->gameObject()->position(); }
    Zombie* StandIn(Vec2 at) { return deadlanes::testing::StandInZombie(*world, at); }
    // A walker of the game on the player's lane at x, that neither walks nor bites.
    Zombie* Walker(float x) {
        int lane = P()->groundLayer - Ground::groundTotal;
        GameObject* ground = nullptr;
        for (size_t i = 0; i < Ground::groundColliders->size(); ++i)
            if (GameObject* g = Ground::groundColliders->at(i).get(); g && g->layer() == lane)
                ground = g;
        if (!ground) ground = Ground::groundColliders->front().get();
        GameObject* copy =
            world->Instantiate(world->content().LoadTemplate("Zombies/ZombieWalking"),
                               Vec3(x, ground->position().y, 0), 0);
        copy->SetActive(true);
        auto* zombie = copy->GetComponent<Zombie>();
        zombie->body->SetColliderLayer(ground->layer());
        zombie->speed = 0;
        zombie->damage = 0;
        return zombie;
    }
};

// Runs the world until `until` seconds of game time have passed since `from`.
void RunUntil(World& w, double from, double until) {
    while (w.time() < from + until - 1e-4) w.Frame(1 / 60.0f);
}

TEST_F(DroneTest, LeavesAfterTheIntervalAndComesBackFullLaterTheFurtherRightThePlayerIs) {
    struct Case {
        float playerX;
        float away;  // seconds from leaving to coming back
    } cases[] = {{-6, 5}, {0, 5}, {20, 7}, {50, 10}};
    OpenQuiet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerX);
        PlayerAt(c.playerX, PlayerPos().y);
        Drone* d = Make();
        Weapon* w = d->weapon.get();
        ASSERT_NE(w, nullptr);
        w->ammo = 0;  // the last round has just gone
        const double dry = world->time();
        RunUntil(*world, dry, 0.95);
        EXPECT_FALSE(d->isLeave);
        EXPECT_TRUE(d->isLeaveFired);
        RunUntil(*world, dry, 1.05);
        ASSERT_TRUE(d->isLeave);
        RunUntil(*world, dry, 1 + c.away - 0.05);
        EXPECT_TRUE(d->isLeave);
        EXPECT_EQ(w->ammo, 0);
        // Away, it has flown up and back from the player.
        Vec3 at = d->gameObject()->position(), p = PlayerPos();
        EXPECT_NEAR(at.x, p.x - 7, 0.1);
        EXPECT_NEAR(at.y, p.y + 2.3f, 0.1);
        RunUntil(*world, dry, 1 + c.away + 0.05);
        EXPECT_FALSE(d->isLeave);
        EXPECT_FALSE(d->isLeaveFired);
        EXPECT_EQ(w->ammo, w->capacity);
        world->Destroy(d->gameObject());
    }
}

TEST_F(DroneTest, TheAttackSwitchStopsTheFiringButNotTheFollowing) {
    OpenQuiet();
    Drone* d = Make();
    Weapon* w = d->weapon.get();
    Zombie* z = StandIn(Vec2(PlayerPos().x + 4, PlayerPos().y));
    d->targets.emplace_back(z);
    const int full = w->ammo;
    const double t0 = world->time();
    RunUntil(*world, t0, 3.05);  // CheckFire every second
    EXPECT_EQ(w->ammo, full - 3);
    // The gun points at the target's chest.
    Vec3 from = w->gameObject()->position(), to = z->body->chest->position();
    float want = std::atan2(to.y - from.y, to.x - from.x) * 180 / 3.14159265f;
    EXPECT_NEAR(std::remainder(w->gameObject()->rotation() - want, 360.0f), 0, 0.5f);

    d->canAttack = false;
    PlayerAt(PlayerPos().x + 3, PlayerPos().y);
    RunUntil(*world, world->time(), 4);
    EXPECT_EQ(w->ammo, full - 3);
    Vec3 at = d->gameObject()->position(), p = PlayerPos();
    EXPECT_NEAR(at.x, p.x - 1, 0.05);
    EXPECT_NEAR(at.y, p.y + 0.3f, 0.05);
    // The craft leans into its catch-up: the lag goes to the animator while it trails.
    PlayerAt(PlayerPos().x + 3, PlayerPos().y);
    world->Frame(1 / 60.0f);
    EXPECT_GT(d->animator->GetFloat("Blend"), 2.5f);

    d->canAttack = true;
    RunUntil(*world, world->time(), 1.05);
    EXPECT_EQ(w->ammo, full - 4);
}

TEST_F(DroneTest, ZombiesInItsAreaAreTargetsUntilTheyWalkOutOrDie) {
    OpenQuiet();
    Drone* d = Make();
    RunUntil(*world, world->time(), 0.5);
    Zombie* near = Walker(PlayerPos().x + 4);
    Zombie* far = Walker(PlayerPos().x + 30);
    world->Frame(1 / 60.0f);
    world->Frame(1 / 60.0f);
    ASSERT_EQ(d->targets.size(), 1u);
    EXPECT_EQ(d->targets[0].get(), near);
    // Walked out of the area (teleported far ahead): no longer a target; the other walks in.
    near->gameObject()->SetPosition(Vec3(PlayerPos().x + 40, near->gameObject()->position().y, 0));
    far->gameObject()->SetPosition(Vec3(PlayerPos().x + 5, far->gameObject()->position().y, 0));
    for (int i = 0; i < 3; ++i) world->Frame(1 / 60.0f);
    ASSERT_EQ(d->targets.size(), 1u);
    EXPECT_EQ(d->targets[0].get(), far);
    // Shot dead by the drone itself: dropped from the list, and the drone stops firing.
    far->body->health = 1;
    const int before = d->weapon->ammo;
    const int kills = CampaignGame::zombieKillCount;
    RunUntil(*world, world->time(), 2.1);
    EXPECT_EQ(CampaignGame::zombieKillCount, kills + 1);
    EXPECT_TRUE(d->targets.empty());
    EXPECT_LT(d->weapon->ammo, before);
    const int after = d->weapon->ammo;
    RunUntil(*world, world->time(), 2.1);
    EXPECT_EQ(d->weapon->ammo, after);
}

// The companion button: in the campaign it flips the attack switch only; in the playground it
// also switches the drone off and hides it.
TEST_F(DroneTest, ItsBarButtonSwitchesTheAttackAndInThePlaygroundTheDroneItself) {
    struct Case {
        bool playground;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playground ? "playground" : "campaign");
        DO::Reset();
        DO::Campaign().availableItems = {"M686", "SuperShorty", "FruitKnife", "Drone"};
        DO::Campaign().pet = "Drone";
        DO::Player().reachedItems = DO::Campaign().availableItems;
        Open(RenderBackend::None, {}, c.playground ? "PlaygroundGame" : "CampaignGame");
        Drone* d = nullptr;
        for (Drone* found : world->FindObjectsOfType<Drone>())
            if (!found->gameObject()->IsTemplate()) d = found;
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->canAttack);
        GameObject* button = Button("Drone");
        ASSERT_NE(button, nullptr);
        button->GetComponent<ui::Button>()->onClick.Invoke();
        EXPECT_FALSE(d->canAttack);
        EXPECT_EQ(d->enabled(), !c.playground);
        EXPECT_EQ(d->gameObject()->Find("Body")->activeSelf(), !c.playground);
        button->GetComponent<ui::Button>()->onClick.Invoke();
        EXPECT_TRUE(d->canAttack);
        EXPECT_TRUE(d->enabled());
        EXPECT_TRUE(d->gameObject()->Find("Body")->activeSelf());
        world.reset();
        CampaignGame::itemCache.clear();
    }
}

// The bot's campaign on the seeds that take the drone and the penny along. How soon it has the
// money for its companion depends on every other part of the campaign, so the day is set up here:
// a campaign at day 9 that owns the companion but has none chosen. The bot takes it in the prepare
// screen's companion slot, and the day's summary shows what it did: the drone emptying its
// magazine, flying off and coming back; the penny shooting.
class CompanionCampaign : public deadlanes::testing::FreshDataFolder {
  protected:
    nlohmann::json Play(int seed, int days) {
        const std::string summary = dir_ + "/summary.json";
        std::remove(summary.c_str());
        deadlanes::testing::CommandRun ran = deadlanes::testing::RunCommand(
            std::string(DEADLANES_BINARY) + " --headless --autoplay --data-dir " + dir_ +
            " --summary " + summary + " --days " + std::to_string(days) + " --seed " +
            std::to_string(seed) + " 2>&1");
        EXPECT_EQ(ran.code, 0) << ran.output;
        std::ifstream in(summary);
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
};

TEST_F(CompanionCampaign, TheDroneEmptiesLeavesAndComesBackAndThePennyShoots) {
    struct Case {
        int seed;
        const char* companion;
    } cases[] = {{5, "Drone"}, {6, "Penny"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.companion);
        Play(c.seed, 1);  // names the player and plays day 1
        Forget();
        CampaignModel& record = DO::Campaign();
        ASSERT_EQ(record.day, 2);
        record.day = 9;
        record.availableItems.push_back(c.companion);
        record.pet = "";
        record.playerHealth = record.playerMaxHealth = 400;  // the day is played to its end
        ASSERT_TRUE(DO::SaveCampaignAndPlayer());
        Forget();

        nlohmann::json s = Play(c.seed, 1);
        ASSERT_TRUE(s.contains("days") && s["days"].size() == 1) << s.dump();
        const auto& day = s["days"][0];
        EXPECT_EQ(day["day"], 9);
        ASSERT_EQ(day["equipped"].back(), c.companion) << day.dump();
        const auto& fire = day["companionFire"];
        if (std::string(c.companion) == "Drone") {
            EXPECT_GE(fire["drone"]["shots"].get<int>(), 24) << "a magazine at least";
            EXPECT_GE(fire["drone"]["leaves"].get<int>(), 1);
            EXPECT_GE(fire["drone"]["returns"].get<int>(), 1);
            EXPECT_FALSE(fire.contains("penny"));
        } else {
            EXPECT_GE(fire["penny"]["shots"].get<int>(), 5);
            EXPECT_FALSE(fire.contains("drone"));
        }
        Forget();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
}

}  // namespace
