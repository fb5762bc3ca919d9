// The bus on the day's street: its wheels turn with its speed, a zombie it touches is run over
// (dead, its chest thrown away from the bus), the character walking into it is never hurt, and
// a bus called in with its signal drives up the street through the zombies and leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "bot/day_player.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/physics/rigidbody.h"
#include "hazards/blast_run.h"
#include "player/player.h"
#include "support/game_scene.h"
#include "support/items_scene.h"
#include "tools/bus.h"
#include "tools/called_bus.h"

using namespace engine;
using namespace deadlanes;

namespace {

class BusTest : public deadlanes::testing::GameScene {
  protected:
    void SetUp() override {
        GameScene::SetUp();
        CampaignModel& c = DO::Campaign();
        c.stageItems.clear();  // no mine on the street
        c.day = 2;             // and no wave at once
        c.playerHealth = c.playerMaxHealth = 100;
        Open("CampaignGame");
        CampaignGame::Instance()->nextWaveTime = 1e9f;  // the street stays empty of waves
    }
    // A parked bus (it keeps to its own speed: no drag, no pushes) at x on the lane band.
    Bus* Park(float x, const char* path = "Vehicles/Bus") {
        GameObject* o =
            world->Instantiate(world->content().LoadTemplate(path), Vec3(x, -1.7f, 0), 0);
        o->SetActive(true);
        Bus* bus = o->GetComponent<Bus>();
        bus->rb->SetBodyType(BodyType::Kinematic);
        return bus;
    }
    float WheelTurn(Bus& bus) { return bus.wheels.front()->localRotation(); }
    // Dead, or gone to the street's picture (a corpse at rest lets go of its Body).
    static bool Down(const Ref<Zombie>& z) {
        Zombie* zombie = z.get();
        Body* body = zombie ? zombie->body.get() : nullptr;
        return !body || body->isDead;
    }
};

}  // namespace

TEST_F(BusTest, TheWheelsTurnAtMinusSixtyDegreesPerUnitOfSpeed) {
    struct Case {
        float vx, degreesPerSecond;
    };
    for (Case c : {Case{0, 0}, Case{2, -120}, Case{-1.5f, 90}}) {
        SCOPED_TRACE(c.vx);
        Bus* bus = Park(-30);
        bus->rb->SetVelocity(Vec2(c.vx, 0));
        Frames(2);
        const float before = WheelTurn(*bus);
        Frames(60);
        EXPECT_NEAR((WheelTurn(*bus) - before) / 1.0f, c.degreesPerSecond, 3.5f);
        EXPECT_EQ(Bus::WheelTurnRate(c.vx), c.degreesPerSecond);
        world->Destroy(bus->gameObject());
        Frames(1);
    }
}

TEST_F(BusTest, AZombieItTouchesIsRunOverAndTheCharacterNeverIs) {
    Player* player = Player::Instance();
    // The character's limbs are no ragdoll's: there is no BodyPart for the bus to find.
    EXPECT_TRUE(player->gameObject()->GetComponentsInChildren<BodyPart>(true).empty());

    Ref<Zombie> zombie(Walker(3));
    Frames(10);
    Bus* bus = Park(player->gameObject()->position().x - 6);
    bus->rb->SetVelocity(Vec2(6, 0));  // up the street, through the character and the zombie
    Ref<GameObject> chest(zombie->body->chest);
    ASSERT_NE(chest.get(), nullptr);
    bool chestThrown = false;
    for (int i = 0; i < 150 && !chestThrown; ++i) {
        Frames(1);
        if (Down(zombie) && chest.get())
            if (auto* rb = chest->GetComponent<Rigidbody>())
                chestThrown = rb->velocity().x > 1;  // away from the bus, which is behind it
    }
    EXPECT_TRUE(Down(zombie));
    EXPECT_TRUE(chestThrown);
    EXPECT_EQ(bus->runOver, 1);
    EXPECT_FALSE(player->isDead);
    EXPECT_EQ(DO::Campaign().playerHealth, 100);
}

TEST_F(BusTest, ACalledBusComesFromBehindDrivesThroughTheZombiesAndLeaves) {
    Player* player = Player::Instance();
    const float me = player->gameObject()->position().x;
    Ref<Zombie> near(Walker(4)), far(Walker(7, 1));
    GameObject* called = world->Instantiate(world->content().LoadTemplate("Vehicles/CalledBus"),
                                            Vec3(me + 3, -1, 0), 0);
    called->SetActive(true);
    Ref<GameObject> handle(called);
    Frames(1);
    EXPECT_LT(called->position().x, me - 5) << "it comes in from behind the character";
    for (int i = 0; i < 60 * 8 && handle.get(); ++i) Frames(1);
    EXPECT_TRUE(Down(near));
    EXPECT_TRUE(Down(far));
    EXPECT_FALSE(player->isDead);
    EXPECT_EQ(handle.get(), nullptr) << "gone once past the deploy distance";
}

namespace {
using CallInDay = deadlanes::testing::ItemsScene;
}  // namespace

// A day of the bot with an air strike and a bus in the bar: it throws both at the zombies, the
// strike's bombs and the bus kill, the bus never hurts the character, and each throw uses one
// owned unit.
TEST_F(CallInDay, TheBotThrowsTheAirStrikeAndCallsTheBusIn) {
    CampaignModel& c = DO::Campaign();
    c.day = 12;
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "AirSupport", "Bus"};
    c.stageItems.clear();
    c.playerHealth = c.playerMaxHealth = 1e6f;
    Open();
    DayPlayer bot;
    int runOver = 0, blasts = 0;
    Ref<Bus> bus;
    for (int frame = 0; frame < 60 * 300 && !Game()->finished; ++frame) {
        bot.Step(*world);
        world->Frame(1 / 60.0f);
        if (!Game()) break;
        if (!bus)
            if (CalledBus* called = world->FindObjectOfType<CalledBus>())
                bus = called->GetComponent<Bus>();
        if (Bus* b = bus.get()) runOver = std::max(runOver, b->runOver);
        if (BlastRun* run = world->FindObjectOfType<BlastRun>())
            blasts = std::max(blasts, run->dropped);
        if (bot.thrown().count("AirSupport") && bot.thrown().count("Bus") && !bus.get() &&
            runOver > 0)
            break;
    }
    EXPECT_EQ(bot.thrown().count("AirSupport"), 1u);
    EXPECT_EQ(bot.thrown().count("Bus"), 1u);
    EXPECT_GT(blasts, 0) << "the flare called the strike down";
    EXPECT_GT(runOver, 0) << "the bus ran zombies over";
    EXPECT_EQ(std::count(c.availableItems.begin(), c.availableItems.end(), "AirSupport"), 0);
    EXPECT_EQ(std::count(c.availableItems.begin(), c.availableItems.end(), "Bus"), 0);
    EXPECT_FALSE(P()->isDead);
}
