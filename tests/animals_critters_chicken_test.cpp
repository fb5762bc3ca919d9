// The chicken, its golden eggs and the cat on the street: a visitor turns up now and then (the
// day's chance spread over its waves) and only once, lays its golden eggs and then droppings,
// also when it turns up after its first laying time; an egg pays once, only underfoot, and is in
// the player's file at once; a kick on its body, a blast or lost health kill it; it keeps to the
// lanes and shoves nobody. The cat sits left of a placed milk bottle and strolls about the player
// again as before once the bottle is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "animals/cat.h"
#include "animals/chicken.h"
#include "animals/golden_egg.h"
#include "animals/stroll_controller.h"
#include "bodies/body_part.h"
#include "data/save_load.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "hazards/explosive_device.h"
#include "support/critter_street.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

namespace {

struct ChickenStreet : deadlanes::testing::CritterStreet {
    void SetUp() override {
        CritterStreet::SetUp();
        DO::Campaign().day = 6;
        game->waveTotal = 5;
    }
    // A hen at the player's feet (a visitor waits hidden once it has started).
    Chicken* Hen(bool pet, float layEvery = 100, int maxLayEgg = 2) {
        GameObject* o = Make("Animals/Chicken", Vec2(0, LaneY(4)));
        Chicken* c = o->GetComponent<Chicken>();
        c->isPet = pet;
        c->minLayEggInterval = c->maxLayEggInterval = layEvery;
        c->maxLayEgg = maxLayEgg;
        world->Frame(0.02f);
        return c;
    }
    int GoldInFile() {
        auto text = SaveLoad::LoadString(DO::kPlayerRecord);
        return text ? nlohmann::json::parse(*text).value("gold", -1) : -1;
    }
};

using CatStreet = deadlanes::testing::CritterStreet;

}  // namespace

TEST_F(ChickenStreet, AVisitorTurnsUpAtAWavesStartByTheDaysChanceOverItsWavesAndOnlyOnce) {
    Chicken* hen = Hen(false);
    GameObject* o = hen->gameObject();
    ASSERT_FALSE(o->activeSelf()) << "a visitor waits hidden";
    hen->deployChance = AnimationCurve::Constant(0.5f);  // 0.5 on a five-wave day: 0.1 a wave
    int visits = 0;
    const int waves = 4000;
    for (int i = 0; i < waves; ++i) {
        game->onWaveStart.Invoke();
        if (!o->activeSelf()) continue;
        ++visits;
        o->SetActive(false);
    }
    EXPECT_NEAR(visits / static_cast<float>(waves), 0.1f, 0.015f);

    hen->deployChance = AnimationCurve::Constant(5);  // certain
    game->onWaveStart.Invoke();
    ASSERT_TRUE(o->activeSelf());
    EXPECT_NEAR(o->position().x, player->gameObject()->position().x + 20, 1e-4f)
        << "20 ahead of the player, on the player's lane";
    EXPECT_NEAR(o->position().y, player->gameObject()->position().y, 1e-4f);
    o->SetPosition(Vec3(3, LaneY(4), 0));
    for (int i = 0; i < 20; ++i) game->onWaveStart.Invoke();
    EXPECT_EQ(o->position().x, 3) << "once out, it is not placed again";
}

TEST_F(ChickenStreet, LaysItsGoldenEggsThenDroppingsAndNothingWhileTheWaveIsCleared) {
    Chicken* hen = Hen(true, 1, 2);
    player->gameObject()->SetPosition(Vec3(-30, LaneY(4), 0));  // no egg is picked up
    hen->sc->followTarget = nullptr;
    game->isWaveCleared = true;
    Seconds(5);
    EXPECT_EQ(hen->layEggCount, 0) << "no laying between waves";
    EXPECT_FALSE(hen->isDropEgg);
    game->isWaveCleared = false;
    bool stoodStill = false;
    for (int i = 0; i < 12 * 50; ++i) {
        world->Frame(0.02f);
        if (hen->isDropEgg) stoodStill = stoodStill || hen->rb->velocity().x == 0;
    }
    EXPECT_TRUE(stoodStill) << "laying, it stands";
    EXPECT_EQ(hen->layEggCount, 2);
    EXPECT_EQ(CountNamed("GoldenEgg(Clone)"), 2) << "two golden eggs";
    EXPECT_GE(CountNamed("Droppings(Clone)"), 2) << "and droppings ever after";
}

// A visitor that has waited hidden past its first laying time still walks and lays once it is out.
TEST_F(ChickenStreet, AVisitorThatTurnsUpLateStillWalksAndLays) {
    Chicken* hen = Hen(false, 2, 1);
    Seconds(6);
    hen->deployChance = AnimationCurve::Constant(5);
    game->onWaveStart.Invoke();
    ASSERT_TRUE(hen->gameObject()->activeSelf());
    player->gameObject()->SetPosition(Vec3(-30, LaneY(4), 0));
    const float outAt = hen->gameObject()->position().x;
    Seconds(5);
    EXPECT_EQ(hen->layEggCount, 1) << "it lays";
    EXPECT_FALSE(hen->isDropEgg) << "and the laying ends";
    EXPECT_LT(hen->gameObject()->position().x, outAt - 0.5f) << "it walks after the player";
}

TEST_F(ChickenStreet, AGoldenEggPaysOnceOnlyUnderfootAndTheGoldIsSavedAtOnce) {
    DO::Player().gold = 7;
    const float y = LaneY(4);
    GoldenEgg* egg = Make("Animals/GoldenEgg", Vec2(3, y))->GetComponent<GoldenEgg>();
    Ref<GoldenEgg> ref(egg);
    const int gold = egg->gold;
    ASSERT_GT(gold, 0);
    struct Step {
        Vec2 playerAt;
        bool taken;
    } steps[] = {
        {{2.4f, y}, false}, {{3, y + 0.55f}, false}, {{3.3f, y + 0.3f}, true}, {{3, y}, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.playerAt.x << "," << s.playerAt.y);
        player->gameObject()->SetPosition(Vec3(s.playerAt.x, s.playerAt.y, 0));
        Seconds(0.1f);
        EXPECT_EQ(ref.get() == nullptr, s.taken);
        EXPECT_EQ(DO::Player().gold, s.taken ? 7 + gold : 7) << "paid once";
    }
    EXPECT_EQ(GoldInFile(), 7 + gold) << "in the player's file at once";
}

TEST_F(ChickenStreet, AKickOnItsBodyABlastOrLostHealthKillIt) {
    const char* hows[] = {"kick", "blast", "health"};
    for (const char* how : hows) {
        SCOPED_TRACE(how);
        Chicken* hen = Hen(true, 1, 5);
        Ref<Body> body = hen->body;
        GameObject* self = hen->gameObject();
        hen->sc->followTarget = nullptr;
        Seconds(0.2f);
        const std::string h = how;
        if (h == "kick") {
            // The player's kick, on the hen's own lane.
            GameObject* kick = world->CreateObject("KickCollider");
            kick->SetPosition(self->Find("ChickenBody")->position());
            kick->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
            auto* box = kick->AddComponent<BoxCollider>();
            box->size = Vec2(0.5f, 0.55f);
            box->isTrigger = true;
            Seconds(0.1f);
            Destroy(kick);
        } else if (h == "blast") {
            GameObject* blast = world->content().LoadTemplate("Hazards/Explosion");
            Instantiate(blast, self->position() + Vec3(0.8f, 0, 0), 0)->SetActive(true);
            Seconds(0.3f);
        } else {
            body->health = 0;
            Seconds(0.05f);
        }
        EXPECT_TRUE(!body || body->isDead) << "dead";
        EXPECT_EQ(CountNamed("FeatherBurst(Clone)"), 1) << "in a burst of feathers";
        const int laid = hen->layEggCount;
        Seconds(5);
        EXPECT_EQ(hen->layEggCount, laid) << "a dead hen lays nothing more";
        EXPECT_EQ(CountNamed("Droppings(Clone)") + CountNamed("GoldenEgg(Clone)"), laid);
        for (GameObject* o : world->Roots())
            if (o->name() != "Game" && o->name() != "Player" && o->name() != "Ground") Destroy(o);
        Seconds(0.1f);
        DO::Player().gold = 0;
    }
}

// A hen is tagged like a zombie so that blasts find it; a mine it walks over stays armed for the
// zombies (at a new campaign's start the hen enters right beside the street's first mine).
TEST_F(ChickenStreet, AHenSetsOffNoMineAZombieDoes) {
    GameObject* mine = Make("Tools/ClaymoreMine", Vec2(1, LaneY(4)));
    mine->GetComponent<Tool>()->Placed();
    Ref<ExplosiveDevice> device = mine->GetComponentInChildren<ExplosiveDevice>();
    Seconds(0.2f);
    Chicken* hen = Hen(true);
    hen->gameObject()->SetPosition(Vec3(1, LaneY(4), 0));
    hen->sc->followTarget = nullptr;
    Seconds(2);
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->actived) << "the hen walks over it";
    EXPECT_TRUE(hen->body && !hen->body->isDead);
    SpawnOn("ZombieWalking", 1.1f, 4);
    Seconds(2);
    EXPECT_TRUE(!device || device->actived) << "a zombie sets it off";
}

// Wherever the player stands, the hen strolls on the lanes, and zombies standing on the lanes it
// crosses are never moved by it.
TEST_F(ChickenStreet, ItKeepsToTheLanesAndShovesNobody) {
    std::vector<std::pair<Zombie*, Vec3>> standing;
    for (int lane = 1; lane <= 8; ++lane)
        for (float x : {-1.0f, 0.5f, 2.0f}) {
            Zombie* z = SpawnOn("ZombieWalking", x, lane);
            z->isMoveable = false;
            standing.emplace_back(z, Vec3());
        }
    Seconds(0.2f);
    for (auto& [z, at] : standing) at = z->gameObject()->position();
    Chicken* hen = Hen(true);
    float lowest = 0, highest = -10;
    for (int lane : {8, 1, 5}) {
        player->gameObject()->SetPosition(Vec3(0, LaneY(lane) + (lane == 8 ? -0.4f : 0.3f), 0));
        for (int i = 0; i < 20 * 50; ++i) {
            world->Frame(0.02f);
            float y = hen->gameObject()->position().y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
    }
    EXPECT_GE(lowest, LaneY(8) - 0.1f) << "never below the nearest lane";
    EXPECT_LE(highest, LaneY(1) + 0.1f) << "never above the farthest";
    EXPECT_LT(lowest, LaneY(6)) << "it does stroll across the street";
    for (auto& [z, at] : standing) {
        Vec3 now = z->gameObject()->position();
        EXPECT_NEAR(now.x, at.x, 1e-3f);
        EXPECT_NEAR(now.y, at.y, 1e-3f);
    }
}

TEST_F(CatStreet, TheCatSitsLeftOfAPlacedMilkAndStrollsAsBeforeOnceItIsGone) {
    Cat* cat = Make("Animals/Cat", Vec2(0, LaneY(4)))->GetComponent<Cat>();
    StrollController* sc = cat->strollController.get();
    Seconds(0.1f);
    const Vec2 radius = sc->radius, offset = sc->offset;
    ASSERT_GT(radius.x, 0);
    EXPECT_EQ(sc->followTarget.get(), player->gameObject());

    GameObject* milk = Make("Tools/Milk", Vec2(3, LaneY(6)));
    milk->GetComponent<Tool>()->OnPlace();
    Seconds(4);
    EXPECT_EQ(cat->milk.get(), nullptr) << "a bottle still being placed is not found";
    milk->GetComponent<Tool>()->Placed();
    Seconds(3.1f);
    EXPECT_EQ(cat->milk.get(), milk);
    EXPECT_EQ(sc->followTarget.get(), milk);
    Seconds(8);
    Vec3 at = cat->gameObject()->position();
    EXPECT_NEAR(at.x, 3 - 0.4f, 0.12f) << "just left of the bottle";
    EXPECT_NEAR(at.y, LaneY(6), 0.12f);
    EXPECT_GT(cat->gameObject()->localScale().x, 0) << "facing the bottle";

    Destroy(milk);
    Seconds(0.1f);
    EXPECT_EQ(sc->followTarget.get(), player->gameObject()) << "back to the player";
    EXPECT_EQ(sc->radius.x, radius.x);
    EXPECT_EQ(sc->radius.y, radius.y);
    EXPECT_EQ(sc->offset.x, offset.x);
    EXPECT_EQ(sc->offset.y, offset.y);
    GameObject* another = Make("Tools/Milk", Vec2(-2, LaneY(3)));
    another->GetComponent<Tool>()->Placed();
    Seconds(3.1f);
    EXPECT_EQ(cat->milk.get(), another) << "a removed bottle is looked for again";
}
