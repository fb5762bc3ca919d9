// The street's lanes from the real content (lane template and layer matrix), and the two small
// scenery components.
#include <gtest/gtest.h>

#include <string>

#include "campaign/campaign_game.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "hazards/destroy_after.h"
#include "hazards/ground.h"
#include "hazards/random_destroy.h"
#include "support/game_content.h"
#include "tools/swap_pool.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Fixture for the tests below: one world with the layer table and templates of the real content
// folder, and a physics system to step. The layer table is reached through static calls rather
// than through the world, so it is loaded before each test and reset after it.
struct Street : ::testing::Test {
    World world;
    void SetUp() override {
        std::vector<std::string> errors;
        // The message is evaluated only when the load fails, so reading the first error relies on
        // a failed load having reported at least one.
        ASSERT_TRUE(Layers::Load(deadlanes::testing::kContentFolder, errors)) << errors.front();
        world.content().SetFolder(deadlanes::testing::kContentFolder);
        world.AddSystem<PhysicsSystem>();
    }
    void TearDown() override { Layers::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    }
    // Only registers the scene's text under a name; nothing exists until LoadSceneNow is called
    // with that name. The single object stands at the given point and makes its lanes from the
    // template.
    void AddStreet(const std::string& scene, Vec2 at) {
        world.content().AddSceneText(
            scene,
            R"({ "objects": [ { "name": "Ground", "position": [)" + std::to_string(at.x) + ", " +
                std::to_string(at.y) +
                R"(], "components": [ { "type": "Ground", "groundColliderTemplate": "Scenery/GroundLane" } ] } ] })");
    }
};

}  // namespace

// Lane n uses ground layer 15 + n and body layer 23 + n, so lane 1 has 16 and 24, and lane 8 has
// 23 and 31.
TEST_F(Street, TheLaneLayersMeetOnlyTheirOwnBodies) {
    for (int n = 1; n <= 8; ++n) {
        int ground = Layers::NameToLayer("Ground" + std::to_string(n));
        int body = Layers::NameToLayer("Body" + std::to_string(n));
        ASSERT_EQ(ground, 15 + n);
        ASSERT_EQ(body, ground + Ground::groundTotal);
        EXPECT_TRUE((Ground::shootableLayerMask >> body) & 1u);
        // Starting at 16 covers the ground layers as well as the body layers, so this also proves
        // that lanes never meet each other.
        for (int other = 16; other < 32; ++other)
            EXPECT_EQ(Layers::Collides(ground, other), other == body)
                << "Ground" << n << " and layer " << other;
        for (int other = 24; other < 32; ++other)
            EXPECT_EQ(Layers::Collides(body, other), other == body)
                << "bodies on different lanes pass";
    }
    // Bits 24 to 31, the eight body layers and nothing else.
    EXPECT_EQ(Ground::shootableLayerMask, 0xff000000u);
    EXPECT_TRUE(Layers::Collides(Layers::NameToLayer("Peel"), 9));
    EXPECT_FALSE(Layers::Collides(Layers::NameToLayer("Peel"), 12));
}

TEST_F(Street, AfterASceneChangeTheListHoldsExactlyTheNewLanesInOrder) {
    AddStreet("StreetA", {0, 0});
    AddStreet("StreetB", {5, 1});
    ASSERT_TRUE(world.LoadSceneNow("StreetA"));
    ASSERT_EQ(Ground::groundColliders.size(), 8u);
    // A copy of the references, because the next load refills the list itself. They must read as
    // null once their objects are gone.
    std::vector<Ref<GameObject>> old = Ground::groundColliders;
    ASSERT_TRUE(world.LoadSceneNow("StreetB"));
    ASSERT_TRUE(world.content().errors().empty()) << world.content().errors().front();
    ASSERT_EQ(Ground::groundColliders.size(), 8u);
    GameObject* ground = world.Find("Ground");
    // The eight lanes lie at one to eight ninths of the height, counted downwards from the ground
    // object. With that object at y = 1, lane 3 is at 1 - 3 * step.
    float step = Ground::groundHeight / 9;
    for (int n = 1; n <= 8; ++n) {
        GameObject* lane = Ground::groundColliders[static_cast<size_t>(n - 1)];
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(old[static_cast<size_t>(n - 1)].get(), nullptr)
            << "the old lanes went with their scene";
        EXPECT_EQ(lane->parent(), ground);
        EXPECT_EQ(lane->layer(), 15 + n);
        EXPECT_EQ(lane->tag(), "Ground");
        EXPECT_NEAR(lane->position().x, 5, 1e-5f);
        EXPECT_NEAR(lane->position().y, 1 - step * static_cast<float>(n), 1e-5f);
    }
}

// The street's run state belongs to its world: a new world (a new run, the next test) starts with
// no lanes, an empty decal pool and the day's counts at zero.
TEST_F(Street, ANewWorldStartsWithoutTheLanesPoolAndCountsOfAnEarlierOne) {
    AddStreet("StreetA", {0, 0});
    ASSERT_TRUE(world.LoadSceneNow("StreetA"));
    ASSERT_EQ(Ground::groundColliders.size(), 8u);
    GameObject* stain = world.CreateObject("Stain");
    ASSERT_NE(SwapPool::Add(stain, {1, 0, 0}), nullptr);
    CampaignGame::zombieKillCount = 5;
    CampaignGame::dayIncome += 30;
    CampaignGame::exited = true;
    CampaignGame::framerate = 20;
    {
        // The fixture's world is still alive here, so the clean values below must come from
        // creating a new world and not from destroying the old one.
        World later;
        // Objects of the new world take the slots the old lanes had: an old handle must not
        // answer for them.
        for (int i = 0; i < 20; ++i) later.CreateObject("Other");
        EXPECT_TRUE(Ground::groundColliders.empty());
        EXPECT_TRUE(SwapPool::pool.empty());
        EXPECT_EQ(CampaignGame::zombieKillCount, 0);
        EXPECT_EQ(CampaignGame::dayIncome, 0);
        EXPECT_FALSE(CampaignGame::exited);
        EXPECT_EQ(CampaignGame::framerate, 60);
    }
}

TEST_F(Street, ALimbRestsOnItsOwnLaneAndFallsThroughTheOthers) {
    AddStreet("Street", {0, 0});
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    // The body layer alone decides which lane catches the limb; all three start at the same
    // height, above every lane.
    auto limb = [&](const char* name, int lane, float x) {
        GameObject* o = world.CreateObject(name);
        o->SetLayer(Layers::NameToLayer("Body" + std::to_string(lane)));
        o->SetPosition(Vec2(x, 0.5f));
        o->AddComponent<Rigidbody>();
        o->AddComponent<BoxCollider>()->size = {0.3f, 0.3f};
        return o;
    };
    GameObject* third = limb("Third", 3, 0);
    GameObject* second = limb("Second", 2, 1);
    GameObject* eighth = limb("Eighth", 8, 2);
    Frames(100);
    float step = Ground::groundHeight / 9;
    // The box is 0.3 high, so its centre comes to rest 0.15 above the lane.
    EXPECT_NEAR(third->position().y, -3 * step + 0.15f, 0.02f)
        << "through lanes 1 and 2 onto lane 3";
    EXPECT_NEAR(second->position().y, -2 * step + 0.15f, 0.02f);
    EXPECT_NEAR(eighth->position().y, -8 * step + 0.15f, 0.02f);
    // Moved to lane 1's body layer, it is caught by no lane below.
    third->SetLayer(Layers::NameToLayer("Body1"));
    // Lane 1 lies above the limb by now, so nothing is left underneath to stop it.
    Frames(50);
    EXPECT_LT(third->position().y, -3.0f);
}

TEST_F(Street, RandomDestroyKeepsOrRemovesByItsChance) {
    struct Case {
        float chance;
        bool removed;
    } cases[] = {{0, false}, {1, true}};
    // At chances 0 and 1 the result may not depend on the draw, so every seed must give the same
    // answer.
    for (const Case& c : cases)
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            Random::Seed(seed);
            GameObject* bin = world.CreateObject("Bin");
            // Inactive while the chance is set, so that the component already has it when
            // activation creates it.
            bin->SetActive(false);
            bin->AddComponent<RandomDestroy>()->chance = c.chance;
            Handle h = bin->handle();
            bin->SetActive(true);  // created now
            Frames(1);
            EXPECT_EQ(world.ObjectAt(h) == nullptr, c.removed)
                << "chance " << c.chance << ", seed " << seed;
            // Clears away a bin that was kept; the frame after it lets the removal take place
            // before the next seed.
            if (GameObject* left = world.ObjectAt(h)) world.Destroy(left);
            Frames(1);
        }
    // The draw may be exactly 1: a chance of 1 still removes the object.
    const uint64_t drawsOne = 8280086;
    Random::Seed(drawsOne);
    ASSERT_EQ(Random::Value(), 1.0f);
    // Seeded again because the check above used up the draw. The component must get that same 1: a
    // test of draw < chance would be 1 < 1, false, and would leave the bin standing.
    Random::Seed(drawsOne);
    GameObject* bin = world.CreateObject("Bin");
    bin->SetActive(false);
    bin->AddComponent<RandomDestroy>()->chance = 1;
    Handle h = bin->handle();
    bin->SetActive(true);
    Frames(1);
    EXPECT_EQ(world.ObjectAt(h), nullptr);
}

// Two lives side by side: a life of 0 that must wait for its activation, and a life of 0.5 s that
// runs from the first frame.
TEST_F(Street, DestroyAfterCountsFromTheFirstActivation) {
    GameObject* flash = world.CreateObject("Flash");
    flash->SetActive(false);
    flash->AddComponent<DestroyAfter>();  // life 0
    GameObject* smoke = world.CreateObject("Smoke");
    smoke->AddComponent<DestroyAfter>()->life = 0.5f;
    Handle f = flash->handle(), s = smoke->handle();
    Frames(10);
    EXPECT_NE(world.ObjectAt(f), nullptr) << "not active yet";
    flash->SetActive(true);
    world.Frame(0.02f);
    EXPECT_EQ(world.ObjectAt(f), nullptr) << "gone at the end of the frame it started in";
    // 10 + 1 + 13 frames of 0.02 s make 0.48 s, just short of the smoke's life.
    Frames(13);
    EXPECT_NE(world.ObjectAt(s), nullptr);
    // 26 frames make 0.52 s. Stepping over 0.50 s keeps rounding of the summed time from deciding
    // the result.
    Frames(2);
    EXPECT_EQ(world.ObjectAt(s), nullptr);
}
