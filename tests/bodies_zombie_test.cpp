// Ragdolls and zombies from the real templates: hits and their shares, bursting heads, kicks,
// the day's scaling, knock-downs and crawling, fire, lures, deployers, the decal pool and the
// hidden tap switch; and a street where mixed zombies walk in, are shot down and become scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/body_part_burner.h"
#include "bodies/body_part_fire.h"
#include "bodies/vomit.h"
#include "bodies/zombie.h"
#include "bodies/zombie_attractor.h"
#include "bodies/zombie_deployer.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/pointer_event.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/swap_pool.h"
#include "tools/tap_to_add.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

// Gives each test a headless world with a loaded street, a player standing at x 0 and a gun. The
// game, player and gun components are switched off and serve as plain data that the zombies read.
// The tests drive the action themselves, by stepping frames and by calling methods such as Struck,
// Attack and OnTriggerEnter directly, so that each hit or bite is counted exactly.
struct ZombieStreet : deadlanes::testing::FreshDataFolder {
    std::unique_ptr<World> world;
    CampaignGame* game = nullptr;
    Player* player = nullptr;
    Weapon* gun = nullptr;

    // The order matters: the data folder first, then the layers, then the street, whose grounds
    // carry those layers, and last the player, who is placed from a ground's position. A fatal
    // assertion in here ends SetUp and gtest skips the test body, while TearDown still runs, so
    // TearDown must cope with a world that was never made.
    void SetUp() override {
        deadlanes::testing::FreshDataFolder::SetUp();
        // A content error is reported without stopping, so one run lists them all; the missing
        // layers or street below do stop the test.
        for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        ASSERT_TRUE(Layers::Load(kContentFolder, errors));
        // The fixed seed makes the random lanes, speeds and chances of a test come out the same on
        // each run; tests that need their own series seed again.
        Random::Seed(7);
        DO::Reset();
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
        ASSERT_TRUE(deadlanes::testing::LoadStreet(*world));
        GameObject* g = world->CreateObject("Game");
        game = g->AddComponent<CampaignGame>();
        game->SetEnabled(false);
        // Playground mode takes the day's speed bonus away and gives knock-downs their full rest,
        // so most tests need not care about the day. Tests in which the player gets hurt, or in
        // which the day's rest counts, turn it off first.
        game->isPlayground = true;
        GameObject* p = world->CreateObject("Player");
        p->SetTag("Player");
        // Lanes are numbered from 1 and the grounds from 0, so index 3 is lane 4, the lane Spawn
        // uses by default. Zombies spawned without a lane therefore walk at the player's own
        // height.
        p->SetPosition(Vec3(0, Ground::groundColliders[3]->position().y, 0));
        player = p->AddComponent<Player>();
        player->SetEnabled(false);
        game->player = player;
        GameObject* w = world->CreateObject("Gun");
        gun = w->AddComponent<Weapon>();
        gun->SetEnabled(false);
        gun->damage = 30;
        gun->stoppingPower = 40;
    }
    // The world goes first, while the layers and the campaign data its objects may still use are
    // in place, and the base class's data folder goes last, in the reverse of SetUp. A test that
    // changes some other static value, such as the frame rate, has to put it back itself.
    void TearDown() override {
        world.reset();
        Layers::Reset();
        DO::Reset();
        deadlanes::testing::FreshDataFolder::TearDown();
    }
    // Each step is 0.02 s, so 50 frames are one second; the frame counts in all these tests rest
    // on that.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(0.02f);
    }
    // Puts a copy of the kind's template on the given lane, counted from 1, and hands its limbs
    // over to that lane. No frame is run here: the copy takes its health, speed and day scaling in
    // its first step, so callers set the kind's values before Frames(1) and the body's health
    // after it. A missing template is a failure and gives null.
    Zombie* Spawn(const std::string& kind, float x, int lane = 4, bool withPlayer = true) {
        GameObject* prefab = world->content().LoadTemplate("Zombies/" + kind);
        EXPECT_NE(prefab, nullptr) << kind;
        if (!prefab) return nullptr;
        GameObject* groundLane = Ground::groundColliders[static_cast<size_t>(lane - 1)].get();
        GameObject* copy = Instantiate(prefab, Vec3(x, groundLane->position().y, 0), 0);
        Zombie* z = copy->GetComponent<Zombie>();
        if (withPlayer) z->player = player;
        // The limbs end up on a layer of their own for each lane, consecutive from Body1; several
        // tests work out a zombie's lane from the layer of its chest.
        z->body->SetColliderLayer(groundLane->layer());
        return z;
    }
    // The player's feet as the character's template has them: a thin trigger the zombies catch.
    void GiveThePlayerFeet() {
        GameObject* p = player->gameObject();
        p->SetLayer(Layers::NameToLayer("Player"));
        p->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
        auto* feet = p->AddComponent<BoxCollider>();
        // With the offset below, the feet reach from x -0.25 to 0.45 around a player at 0. The
        // crowd test looks for zombies inside the player over the same stretch, so the two must
        // change together.
        feet->size = Vec2(0.7f, 0.1f);
        feet->offset = Vec2(0.1f, 0);
        feet->isTrigger = true;
    }
    // The path starts at the zombie's root, so a dog's limbs need "DogBody/" in front. Null means
    // that the object is gone, as after a burst or a tear, or that it carries no BodyPart.
    static BodyPart* Limb(Zombie* z, const std::string& path) {
        GameObject* o = z->gameObject()->Find(path);
        return o ? o->GetComponent<BodyPart>() : nullptr;
    }
};

}  // namespace

TEST_F(ZombieStreet, EveryKindHasTheNamedLimbsAndStartsFromItsKindHealth) {
    struct Case {
        const char* kind;
        const char* root;  // where the limbs hang
    } cases[] = {{"ZombieWalking", ""}, {"ZombieRunner", ""}, {"ZombieBrute", ""},
                 {"ZombieVomiter", ""}, {"ZombieRider", ""},  {"ZombieDog", "DogBody/"}};
    for (const Case& c : cases) {
        Zombie* z = Spawn(c.kind, 6);
        ASSERT_NE(z, nullptr);
        // The first step is what gives the body its health and its speed; before it there is
        // nothing to compare.
        Frames(1);
        std::string r = c.root;
        for (const char* path : {"ChestRb", "ChestRb/HeadRb", "LeftThighRb", "RightThighRb",
                                 "LeftThighRb/CalfRb", "RightThighRb/CalfRb"})
            EXPECT_NE(Limb(z, r + path), nullptr) << c.kind << " " << path;
        EXPECT_FLOAT_EQ(z->body->health, z->health) << c.kind;
        // The speed is the kind's own times a random factor between 1 and speedDeviation, hence a
        // range. The small allowance on the upper bound is for float rounding.
        EXPECT_GE(z->body->speed, z->speed) << c.kind;
        EXPECT_LE(z->body->speed, z->speed * z->speedDeviation + 1e-4f) << c.kind;
        EXPECT_EQ(z->GetComponent<Zombie>()->isDog, std::string(c.kind) == "ZombieDog");
    }
    GameObject* brute = world->content().LoadTemplate("Zombies/ZombieBrute");
    EXPECT_GT(brute->GetComponent<Zombie>()->health, 500);
}

TEST_F(ZombieStreet, WeaponHitsCountDamageWithALaggingShareAndTearALimbOffAfterItsBreakShare) {
    Zombie* z = Spawn("ZombieWalking", 6, 4, false);  // no player: no knockback to disturb it
    Frames(1);
    BodyPart* calf = Limb(z, "LeftThighRb/CalfRb");
    ASSERT_NE(calf, nullptr);
    calf->damageCount = 0;
    calf->damageShare = 0;
    calf->breakAfterDamageShare = 0.5f;
    calf->damageRatio = 1;
    // Two hits of 60 leave 880, so no death gets mixed up with the tear. The kind's health, set
    // just below, is a separate number used for the share alone.
    z->body->health = 1000;  // the body survives the test
    z->health = 100;         // the kind's health that the share is counted against
    gun->damage = 60;
    // Contact (0, 0): damage and count, but no death check or blood.
    calf->Struck(gun, Vec2(1, 0), Vec2(0, 0));
    EXPECT_FLOAT_EQ(calf->damageCount, 60);
    EXPECT_FLOAT_EQ(z->body->health, 940);
    EXPECT_FLOAT_EQ(calf->damageShare, 0) << "the share lags one hit behind";
    // This contact is a real point, unlike the one before, so the hit goes on to the check that
    // tears the limb off.
    calf->Struck(gun, Vec2(1, 0), Vec2(6, -1));
    EXPECT_FLOAT_EQ(calf->damageShare, 0.6f) << "60 of the kind's 100 before this hit";
    EXPECT_TRUE(calf->markedForRemoval() || calf->gameObject()->CompareTag("Ground"))
        << "share 0.6 above 0.5: torn off";
    EXPECT_FALSE(z->isStandable) << "losing a calf makes it crawl";
    // This holds exactly when realSpeed is at most 0.5: the smaller of the two equals realSpeed
    // only then. It tests the crawling speed's upper limit without asking for a certain speed.
    EXPECT_FLOAT_EQ(z->realSpeed, std::min(0.5f, z->realSpeed));
}

// A torn-off arm or leg is a small ragdoll: the limb below it swings on its hinge, within the
// limits it has on the body, and the piece falls onto the lane it came from.
TEST_F(ZombieStreet, ATornOffLimbFlopsOnItsHingeAndFallsOntoItsLane) {
    struct Case {
        const char* limb;
        const char* below;
    } cases[] = {{"ChestRb/LeftArmRb", "ForearmRb"}, {"LeftThighRb", "CalfRb"}};
    GameObject* prefab = world->content().LoadTemplate("Zombies/ZombieWalking");
    ASSERT_NE(prefab, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limb);
        Zombie* z = Spawn("ZombieWalking", 6, 4, false);
        Frames(10);  // mid-stride: the limb comes off bent
        BodyPart* limb = Limb(z, c.limb);
        ASSERT_NE(limb, nullptr);
        // The name is copied before the hit, since the limb may be gone after it; the torn-off
        // piece is found by this name with "(Clone)" added.
        const std::string name = limb->gameObject()->name();
        // The share is taken before a hit's own damage is added, so the 60 already counted against
        // the kind's 100 give 0.6. That is above 0.5 by itself, and the gun's 10 only have to
        // trigger the check.
        limb->damageCount = 60;
        limb->breakAfterDamageShare = 0.5f;
        z->body->health = 1000;
        z->health = 100;  // 70 of the kind's 100: torn off
        gun->damage = 10;
        limb->Struck(gun, Vec2(1, 0), Vec2(6, 0));
        Frames(1);
        GameObject* piece = nullptr;
        for (Rigidbody* r : world->FindObjectsOfType<Rigidbody>())
            if (r->gameObject()->name() == name + "(Clone)") piece = r->gameObject();
        ASSERT_NE(piece, nullptr) << "the torn-off copy flies";
        // The piece and the limb below it must both be dynamic, since only dynamic bodies are
        // moved by gravity and by their joints; a kinematic one would hang in the air.
        for (Rigidbody* r : piece->GetComponentsInChildren<Rigidbody>())
            EXPECT_EQ(r->bodyType(), BodyType::Dynamic) << r->gameObject()->name();
        GameObject* lower = piece->Find(c.below);
        ASSERT_NE(lower, nullptr);
        auto* hinge = lower->GetComponent<HingeJoint>();
        ASSERT_NE(hinge, nullptr) << "still hinged to the piece";
        // The copied hinge has to hold on to the copy's own body. If it still pointed at the body
        // on the zombie, the lower limb would be tied to the zombie and not to the flying piece.
        EXPECT_EQ(hinge->connectedBody.get(), piece->GetComponent<Rigidbody>());
        // The bend against the template's rest pose, in which the limits are authored; the
        // first moments of the tear's jolt aside.
        GameObject* restPose = prefab->Find(std::string(c.limb) + "/" + c.below);
        auto* rest = restPose->GetComponent<HingeJoint>();
        // The step in which it hits the street jolts the hinge past its limit too.
        auto* lowerRb = lower->GetComponent<Rigidbody>();
        // The two bounds start the wrong way round so that the first sample sets both of them. The
        // last value keeps the vertical speed of the step before, from which a landing is told.
        float least = 1e9f, most = -1e9f, fall = lowerRb->velocity().y;
        for (int i = 0; i < 75; ++i) {
            Frames(1);
            // A free fall at 9.8 units/s² changes the speed by only about 0.2 in a step of 0.02 s,
            // so a jump of more than 2 means that the limb has struck something.
            const bool landing = std::abs(lowerRb->velocity().y - fall) > 2;
            fall = lowerRb->velocity().y;
            if (i < 10 || landing) continue;
            // The remainder brings the difference of two angles into -180 to 180: a lower limb at
            // 355 degrees with a rest pose of 5 gives -10 and not 350, which would look like a
            // hinge far past its limit.
            float bend = std::remainder(lower->localRotation() - restPose->localRotation(), 360.0f);
            least = std::min(least, bend);
            most = std::max(most, bend);
        }
        EXPECT_GT(most - least, 5) << "it swings rather than staying stiff";
        // The physics solver lets a joint give a little under load, so three degrees past either
        // limit are accepted.
        EXPECT_GE(least, rest->lowerAngle - 3);
        EXPECT_LE(most, rest->upperAngle + 3);
        const float ground = Ground::groundColliders[3]->position().y;
        EXPECT_LT(lower->position().y, ground + 0.6f) << "it fell";
        EXPECT_GT(lower->position().y, ground - 0.3f) << "onto its own lane";
        Destroy(z->gameObject());
        Destroy(piece);
        Frames(1);
    }
}

// Bursting is also a matter of chance, so each power gets six seeds. At 50 none of the six heads
// may burst, and above it at least one must; 51 is there to show that the limit itself is not
// enough.
TEST_F(ZombieStreet, TheHeadBurstsOnlyOnAKillingHitAboveFiftyStoppingPower) {
    struct Case {
        float stoppingPower;
        bool canBurst;
    } cases[] = {{50, false}, {51, true}, {200, true}};
    for (const Case& c : cases) {
        int bursts = 0;
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            Random::Seed(seed);
            Zombie* z = Spawn("ZombieWalking", 6, 4, false);
            Frames(1);
            BodyPart* head = Limb(z, "ChestRb/HeadRb");
            // With 1 health left the hit kills whatever it deals, which leaves stopping power and
            // chance to decide about the head.
            z->body->health = 1;
            gun->stoppingPower = c.stoppingPower;
            head->Struck(gun, Vec2(1, 0), Vec2(6, 1.5f));
            EXPECT_TRUE(z->body->isDead);
            // The head does not have to vanish within the hit: two steps pass before looking
            // whether it is still on the neck. A missing head counts as burst.
            Frames(2);
            if (!z->gameObject()->Find("ChestRb/HeadRb")) ++bursts;
            Destroy(z->gameObject());
        }
        if (c.canBurst)
            EXPECT_GT(bursts, 0) << c.stoppingPower;
        else
            EXPECT_EQ(bursts, 0) << c.stoppingPower;
    }
}

TEST_F(ZombieStreet, ABurstHeadsGoreAndItsSoundGoWholeOnceSpent) {
    // The objects of every gore copy in the world, its root and all below it.
    std::function<int(const GameObject*)> tree = [&](const GameObject* o) {
        int n = 1;
        for (const GameObject* c : o->children()) n += tree(c);
        return n;
    };
    // Only the roots of the world are searched, so a gore copy is counted when it stands by itself
    // in the world, together with everything that hangs below it.
    auto goreObjects = [&] {
        int n = 0;
        for (const GameObject* root : world->Roots())
            if (root->name() == "Gore(Clone)") n += tree(root);
        return n;
    };
    // Taken before the first zombie is made. As each zombie is destroyed again, whatever is above
    // this number at the end was left behind by the bursts.
    const size_t rootsBefore = world->Roots().size();
    gun->stoppingPower = 200;
    int burst = 0;
    // Seeds are tried until two heads have burst, because a single hit may leave the head on; if
    // six seeds do not give two, the assertion after the loop stops the test.
    for (uint64_t seed = 1; seed <= 6 && burst < 2; ++seed) {
        Random::Seed(seed);
        Zombie* z = Spawn("ZombieWalking", 6, 4, false);
        Frames(1);
        z->body->health = 1;
        Limb(z, "ChestRb/HeadRb")->Struck(gun, Vec2(1, 0), Vec2(6, 1.5f));
        Frames(2);
        if (!z->gameObject()->Find("ChestRb/HeadRb")) ++burst;
        Destroy(z->gameObject());
    }
    ASSERT_EQ(burst, 2) << "two heads burst";
    // Each copy must consist of at least four objects. The lower bound also proves that the search
    // finds the copies by their name; otherwise the zero expected later would hold without meaning
    // anything.
    EXPECT_GE(goreObjects(), 2 * 4) << "each burst plays its gore on a copy with a sound";
    Frames(300);  // its chunks, its spray and its thud all end well within six seconds
    EXPECT_EQ(goreObjects(), 0) << "a spent gore copy leaves neither its root nor its sound";
    // Stains are meant to stay, so they are counted apart (a true comparison adds 1), and the
    // number of roots must match exactly: any other leftover object shows up as a difference.
    size_t stains = 0;
    for (const GameObject* root : world->Roots()) stains += root->name() == "BloodDecal(Clone)";
    EXPECT_EQ(world->Roots().size(), rootsBefore + stains) << "only the stains stay";
}

TEST_F(ZombieStreet, ABodyKilledElsewhereIsNotPushedAgainAndDieRunsOnce) {
    Zombie* z = Spawn("ZombieWalking", 6);
    Frames(1);
    int fired = 0;
    // The listener counts how often the death is announced. The second Die must neither announce
    // it again nor add to the kill count and the day's income, which would pay the player twice
    // for one zombie.
    z->body->onDie.AddListener([&](const Arg&) { ++fired; });
    BodyPart* chest = Limb(z, "ChestRb");
    z->body->health = 0;
    z->body->Die();
    z->body->Die();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(CampaignGame::zombieKillCount, 1);
    EXPECT_EQ(CampaignGame::dayIncome, z->money);
    int hits = chest->hitCount;
    // Both values show how early the hit gives up: an unchanged hitCount means that it was not
    // even counted, and dieForceAdded still false means that the corpse got no second throw.
    chest->Struck(gun, Vec2(1, 0), Vec2(6, 1));
    EXPECT_EQ(chest->hitCount, hits) << "a shot at a dead body is ignored";
    EXPECT_FALSE(chest->dieForceAdded);
}

TEST_F(ZombieStreet, BloodOverlaysDarkenWithTheShareAndNeverLighten) {
    Zombie* z = Spawn("ZombieWalking", 6, 4, false);
    Frames(1);
    BodyPart* chest = Limb(z, "ChestRb");
    ASSERT_NE(chest->bloodSpriteRenderer.get(), nullptr);
    const int n = static_cast<int>(chest->bloodSprites.size());
    ASSERT_EQ(n, 3);
    // The order of the rows is part of the test, since they all run on the same chest. The share
    // climbs from 0 to 0.5 and then drops to 0.1, and that last row must keep overlay 2, where a
    // fresh limb would show a lighter one.
    struct Case {
        float share;
        int index;
    } cases[] = {{0, 0}, {0.25f, 1}, {0.4f, 2}, {0.5f, 2}, {0.1f, 2}};
    // Without a sprite to start from, the first row has to choose overlay 0 itself.
    chest->bloodSpriteRenderer->sprite = nullptr;
    for (const Case& c : cases) {
        chest->damageShare = c.share;
        chest->UpdateBloodSpriteRenderer();
        EXPECT_EQ(chest->bloodSpriteRenderer->sprite, chest->bloodSprites[c.index]) << c.share;
    }
}

TEST_F(ZombieStreet, DayScalingOfHealthDamageAndSpeed) {
    // The rows fit three rules. Health is multiplied by 1 + (day - 30) / 150 from day 30 on: day
    // 180 gives 2, so 200. Damage is multiplied by 1 + (day - 60) / 200 past day 60: day 100 gives
    // 1.2, so 24. The speed bonus starts on day 20 as (day - 18) / 10, 1.2 on day 30, and stops at
    // 6.
    struct Case {
        int day;
        float health, damage, speedBonus;
        bool playground = false;  // the speed bonus is the campaign's only
    } cases[] = {{19, 100, 20, 0},           {20, 100, 20, 0.2f}, {30, 100, 20, 1.2f},
                 {100, 146.67f, 24, 6},      {180, 200, 32, 6},   {260, 253.33f, 40, 6},
                 {100, 146.67f, 24, 0, true}};
    for (const Case& c : cases) {
        // The day is kept both in the game and in the campaign data; setting both keeps every rule
        // that reads either of them on the same day.
        game->isPlayground = c.playground;
        game->day = c.day;
        DO::Campaign().day = c.day;
        Random::Seed(3);
        Zombie* z = Spawn("ZombieWalking", 6);
        z->speedDeviation = 1;  // no random factor
        // These replace the template's values before the first step, which does the scaling. Set
        // after it they would stay unscaled, and the expected numbers are worked out from 100 and
        // 20.
        z->health = 100;
        z->damage = 20;
        Frames(1);
        EXPECT_NEAR(z->body->health, c.health, 0.01f) << "day " << c.day;
        EXPECT_NEAR(z->damage, c.damage, 0.01f) << "day " << c.day;
        EXPECT_NEAR(z->realSpeed, z->speed + c.speedBonus, 1e-4f) << "day " << c.day;
        Destroy(z->gameObject());
        Frames(1);
    }
}

TEST_F(ZombieStreet, KnockDownRestShrinksWithTheDayAndIsFullInThePlayground) {
    // The rows stand on both sides of each edge: days 1 and 10 give the full rest, days 0 and 11
    // none. In the playground the day does not count, so day 50 still gives the full rest.
    struct Case {
        bool playground;
        int day;
        float scale;
    } cases[] = {{false, 0, 0}, {false, 1, 1}, {false, 10, 1}, {false, 11, 0}, {true, 50, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Zombie::RestTimeScale(c.playground, c.day), c.scale) << c.day;
    game->isPlayground = false;
    game->day = 11;
    Zombie* z = Spawn("ZombieWalking", 6);
    Frames(1);
    // The zombie does go down on day 11 as well: it is resting and cannot move right after the
    // call. Only the length of the rest is zero, so two steps later the rest is over.
    z->Knockback(100, "fallDownBack");
    EXPECT_TRUE(z->isResting);
    EXPECT_FALSE(z->isMoveable);
    EXPECT_EQ(z->gameObject()->layer(), 12);
    Frames(2);
    EXPECT_FALSE(z->isResting) << "from day 11 it wakes at once";
}

TEST_F(ZombieStreet, WeaponKnockbacksOfTheHeavyKindAreOnlyStaggers) {
    Zombie* z = Spawn("ZombieBrute", 6);
    Frames(1);
    BodyPart* chest = Limb(z, "ChestRb");
    chest->knockbackChance = 2.5f;  // always passes the test
    gun->stoppingPower = 100;
    z->body->health = 1e6f;
    GameObject* carried = world->CreateObject("Carried", z->gameObject());
    // An object that a real fall would let go of. That it still hangs on the zombie after each hit
    // shows that the brute staggered and did not fall.
    z->dropWhenDown = {carried};
    for (int i = 0; i < 10; ++i) {
        // A knockback starts a short time in which further ones are refused. Clearing it lets each
        // of the ten hits knock back again, so that the result does not hang on a single choice of
        // animation.
        z->knockbackRestTime = 0;
        chest->Struck(gun, Vec2(1, 0), Vec2(6, 1.2f));
        EXPECT_TRUE(z->isStandable);
        EXPECT_EQ(carried->parent(), z->gameObject()) << "\"knockback\" drops nothing";
    }
}

TEST_F(ZombieStreet, AHardCalfHitMakesItCrawlAndADogDiesOfIt) {
    Zombie* z = Spawn("ZombieWalking", 6);
    Zombie* dog = Spawn("ZombieDog", 8);
    Frames(1);
    for (Zombie* each : {z, dog}) {
        BodyPart* calf =
            Limb(each, each->isDog ? "DogBody/LeftThighRb/CalfRb" : "LeftThighRb/CalfRb");
        ASSERT_NE(calf, nullptr);
        calf->knockbackChance = 2.5f;
        // The share lags one hit behind, so the hit below sees this earlier damage and not its
        // own. Taking it as a part of each kind's health gives the walker and the dog the same
        // share of 0.2.
        calf->damageCount = 0.2f * each->health;  // a prior share of 0.2
        each->body->health = 1e6f;
        calf->Struck(gun, Vec2(1, 0), Vec2(0, 0));
        EXPECT_FALSE(each->isStandable);
    }
    EXPECT_LE(z->body->speed, 0.5f);
    // The hit itself only takes away the ability to stand; the dog dies of it in the steps that
    // follow, while the walker must live on as a crawler. The dog's body may already be gone by
    // then, so a null body counts as dead too.
    Frames(2);
    EXPECT_FALSE(z->body.get() == nullptr);
    EXPECT_TRUE(dog->body.get() == nullptr || dog->body->isDead) << "a dog that cannot stand dies";
}

TEST_F(ZombieStreet, TheKickCountsItsContactsChecksTheLaneAndKillsByStrength) {
    // A kick kills when health / strength is below 30: 300 / 11 is about 27.3, while 300 / 10 is
    // exactly 30 and only knocks back. Strength 0 must not kill through the division. The last two
    // rows differ in what they cost: a zombie on another lane uses up the contact, a resting one
    // does not.
    struct Case {
        float strength;
        float health;
        float dy;
        bool resting;  // within the rest after a knockback
        bool killed;
        bool pushed;
        int contacts;  // of the kick's budget used
    } cases[] = {
        {11, 300, 0, false, true, true, 1},       // 300 / 11 below 30
        {10, 300, 0, false, false, true, 1},      // exactly 30: knocked back
        {0, 300, 0, false, false, true, 1},       // strength 0 never kills a standing zombie
        {11, 300, 0.8f, false, false, false, 1},  // another lane: the contact is used up
        {11, 300, 0, true, false, false, 0},      // resting: no effect at all
    };
    for (const Case& c : cases) {
        Zombie* z = Spawn("ZombieWalking", 0.3f);
        Frames(1);
        // Moving the root after its first step puts the zombie at another height than the player
        // without a walk across the lanes; 0.8 is enough to count as another lane.
        z->gameObject()->SetPosition(z->gameObject()->position() + Vec3(0, c.dy, 0));
        z->body->health = c.health;
        if (c.resting) z->knockbackRestTime = Time::time() + 0.2f;
        const float restBefore = z->knockbackRestTime;
        player->strength = c.strength;
        // The budget is a single contact, so that the second limb tried further down is already
        // over it.
        player->kickTotal = 1;
        player->kickCount = 0;
        GameObject* kick = world->CreateObject("KickCollider");
        auto* box = kick->AddComponent<BoxCollider>();
        box->isTrigger = true;
        BodyPart* head = Limb(z, "ChestRb/HeadRb");
        BodyPart* chest = Limb(z, "ChestRb");
        // The handler is called directly and not through the physics, so exactly one limb touches
        // the kick and the contacts can be counted.
        head->OnTriggerEnter(box);
        EXPECT_EQ(player->kickCount, c.contacts) << c.strength;
        EXPECT_EQ(z->body->isDead, c.killed) << c.strength;
        if (!c.killed)
            EXPECT_EQ(z->knockbackRestTime != restBefore, c.pushed) << c.strength << " " << c.dy;
        if (!c.killed && !c.resting) {
            // A second limb in the same one-contact kick: over the budget, nothing happens.
            const float rest = z->knockbackRestTime;
            // The rest is cleared for this one check, since a zombie still in its rest would
            // ignore the kick anyway and the spent budget would prove nothing. The old value is
            // put back afterwards.
            z->knockbackRestTime = 0;
            chest->OnTriggerEnter(box);
            EXPECT_FALSE(z->body->isDead);
            EXPECT_EQ(z->knockbackRestTime, 0) << "the kick's budget is spent";
            z->knockbackRestTime = rest;
        }
        Destroy(kick);
        Destroy(z->gameObject());
        Frames(1);
    }
}

TEST_F(ZombieStreet, AFrontHitOnAWalkerWithoutAFallPushesFiveTimesHarderPerUnitOfSpeed) {
    // Two zombies held still (no steering), one moving toward the player at 1 unit/s.
    Zombie* moving = Spawn("ZombieWalking", 5, 3);
    // The second zombie is on another lane, so that the two cannot push or block one another
    // though they stand at the same x.
    Zombie* still = Spawn("ZombieWalking", 5, 6);
    Frames(1);
    gun->stoppingPower = 40;
    for (Zombie* z : {moving, still}) {
        z->CannotMove();
        z->CannotWeaponKnockBack();  // no fall: the push alone
        z->body->health = 1000;
    }
    moving->rb->SetVelocity(Vec2(-1, 0));
    still->rb->SetVelocity(Vec2(0, 0));
    for (Zombie* z : {moving, still}) Limb(z, "ChestRb")->Struck(gun, Vec2(1, 0), Vec2(0, 0));
    // The push shows in the velocity after the next step. As the ratio below is taken between
    // final velocities, the -1 that the moving zombie had must not remain in its result.
    Frames(1);
    ASSERT_GT(still->rb->velocity().x, 0) << "every knockback pushes toward +x";
    EXPECT_NEAR(moving->rb->velocity().x / still->rb->velocity().x, 5, 0.05f);
}

TEST_F(ZombieStreet, FireBurnsOneAndAHalfTimesHarderEachSecondAndKillsOnTheFourthBurn) {
    Zombie* z = Spawn("ZombieWalking", 6, 4, false);
    Frames(1);
    z->body->health = 10;
    BodyPart* chest = Limb(z, "ChestRb");
    GameObject* fire =
        Instantiate(world->content().LoadTemplate("Bodies/ZombieFire"), chest->gameObject());
    chest->onFire = fire->GetComponent<BodyPartFire>();
    // Each burn is 1.5 times the one before, up to a cap of 5: the fourth would be 5.0625. From 10
    // health the body goes to 8.5, 6.25 and 2.875, and the fourth burn is more than what is left.
    const float burns[] = {1.5f, 2.25f, 3.375f, 5};
    float health = 10;
    for (int i = 0; i < 4; ++i) {
        Frames(i == 0 ? 51 : 50);  // it starts burning a frame after it is made
        health -= burns[i];
        // The fourth burn is left out, since it kills and the body may already be removed; the
        // check after the loop allows for both.
        if (i < 3) EXPECT_NEAR(z->body->health, health, 1e-3f) << "burn " << i + 1;
    }
    EXPECT_TRUE(z->body.get() == nullptr || z->body->isDead) << "dead on the fourth burn";
    EXPECT_TRUE(z->isBurning);
}

TEST_F(ZombieStreet, LuresTakeTheSameFewZombiesAndLetThemGoWhenDisabled) {
    Zombie* human = Spawn("ZombieWalking", 6);
    Zombie* other = Spawn("ZombieWalking", 7);
    Zombie* dog = Spawn("ZombieDog", 8);
    Frames(1);
    // A lure picks by this number, which each zombie keeps, so the same zombies are picked again
    // at each look. The values are set after the first step so that it cannot replace them: 0.05
    // is low enough to be taken, 0.5 is not.
    human->randomSeed = 0.05f;
    other->randomSeed = 0.5f;
    dog->randomSeed = 0.05f;
    GameObject* lureObject = world->CreateObject("Lure");
    auto* lure = lureObject->AddComponent<ZombieAttractor>();
    lure->forHuman = true;
    lure->forDog = true;  // dogs only
    Frames(60);
    EXPECT_EQ(dog->tmpTarget.get(), lureObject);
    EXPECT_EQ(human->tmpTarget.get(), nullptr);
    lure->forDog = false;
    Frames(60);
    EXPECT_EQ(human->tmpTarget.get(), lureObject);
    EXPECT_EQ(other->tmpTarget.get(), nullptr) << "seed 0.5 is never taken";
    // No frame runs between this and the two checks: switching the lure off must release its
    // zombies at once, or they would go on walking toward a lure that no longer works.
    lure->SetEnabled(false);
    EXPECT_EQ(human->tmpTarget.get(), nullptr);
    EXPECT_EQ(dog->tmpTarget.get(), nullptr);
}

TEST_F(ZombieStreet, ADeployerReleasesNothingUntilThePlayerEntersThenIntervalApart) {
    GameObject* zone = world->CreateObject("Zone");
    auto* deployer = zone->AddComponent<ZombieDeployer>();
    GameObject* prefab = world->content().LoadTemplate("Zombies/ZombieWalking");
    // These are the components of the template itself and not zombies in the world; the same one
    // may stand in the list twice, and each entry gives one release.
    deployer->zombies = {prefab->GetComponent<Zombie>(), prefab->GetComponent<Zombie>()};
    deployer->interval = 3;
    // Two seconds of waiting must release nothing. The first zombie then comes within two steps of
    // the permission, without waiting out the interval.
    Frames(100);
    EXPECT_EQ(deployer->deployedCount, 0);
    deployer->deployable = true;
    Frames(2);
    EXPECT_EQ(deployer->deployedCount, 1);
    ASSERT_EQ(game->zombies.size(), 1u);
    EXPECT_NEAR(game->zombies[0]->gameObject()->position().x,
                player->gameObject()->position().x + 12, 0.2f);
    // With the two steps above this makes 2.8 s, still short of the interval of 3; the 20 steps
    // after it bring 3.2 s, and the second and last zombie is out.
    Frames(138);
    EXPECT_EQ(deployer->deployedCount, 1);
    Frames(20);
    EXPECT_EQ(deployer->deployedCount, 2);
    EXPECT_TRUE(deployer->deployed);
}

TEST_F(ZombieStreet, TheSwapPoolMovesTheOldestCopyOnceItsQuotaIsFull) {
    GameObject* a = world->CreateObject("StainA");
    GameObject* b = world->CreateObject("StainB");
    ASSERT_EQ(SwapPool::quota, 400);
    GameObject* first = SwapPool::Add(a, Vec3(1, 0, 0));
    GameObject* second = SwapPool::Add(a, Vec3(2, 0, 0));
    // The loop starts at 2 because two copies exist already, which makes exactly 400. Nothing may
    // be moved up to here.
    for (int i = 2; i < 400; ++i) SwapPool::Add(a, Vec3(3, 0, 0));
    GameObject* other = SwapPool::Add(b, Vec3(9, 0, 0));
    EXPECT_NE(other, first) << "each template has its own 400";
    EXPECT_EQ(SwapPool::Add(a, Vec3(4, 0, 0)), first) << "the 401st moves the first";
    EXPECT_FLOAT_EQ(first->position().x, 4);
    EXPECT_EQ(SwapPool::Add(a, Vec3(5, 0, 0)), second) << "the 402nd the second";
    // The pool is kept by the template's handle. Moving an old copy must not add an entry, or the
    // list would grow with each stain after the quota is full.
    EXPECT_EQ(SwapPool::pool[a->handle()].size(), 400u);
    // A new game scene forgets the copies without removing them: the next Add makes a new one.
    SwapPool::Clear();
    GameObject* fresh = SwapPool::Add(a, Vec3(6, 0, 0));
    EXPECT_NE(fresh, first);
    // The old copy must stay where the 401st call put it: after Clear the pool no longer owns it
    // and may not move it.
    EXPECT_NE(first->position().x, 6);
}

TEST_F(ZombieStreet, TappingFiveTimesFlipsTheStateAndCreatesTheObjects) {
    // The state is stored in the preferences, so one left over from before would make the first
    // tap start from the wrong side.
    Prefs::DeleteKey(TapToAdd::kStateKey);
    GameObject* prefab = world->CreateObject("Secret");
    prefab->SetActive(false);
    GameObject* button = world->CreateObject("Button");
    auto* tap = button->AddComponent<TapToAdd>();
    tap->addObjects = {prefab};
    int fired = 0;
    tap->onFire.AddListener([&](const Arg&) { ++fired; });
    PointerEvent e;
    for (int i = 0; i < 4; ++i) tap->OnPointerClick(e);
    EXPECT_EQ(fired, 0);
    tap->OnPointerClick(e);
    EXPECT_EQ(Prefs::GetInt(TapToAdd::kStateKey), 1);
    EXPECT_EQ(fired, 1);
    tap->OnPointerClick(e);
    EXPECT_EQ(fired, 1) << "the sixth tap does nothing";
    // With the state on, a TapToAdd of the next scene makes its objects as it is created.
    Prefs::Reload();
    ASSERT_EQ(Prefs::GetInt(TapToAdd::kStateKey), 1) << "written to disk at once";
    GameObject* prefab2 = world->CreateObject("Secret2");
    prefab2->SetActive(false);
    GameObject* again = world->CreateObject("Button2");
    // The object is switched off before the component is added, so that its list and its listener
    // can be filled in first. Switching it on then runs its creation with both in place; on an
    // active object the creation would come too early for the listener to hear it.
    again->SetActive(false);
    auto* second = again->AddComponent<TapToAdd>();
    second->addObjects = {prefab2};
    int seconds = 0;
    second->onFire.AddListener([&](const Arg&) { ++seconds; });
    again->SetActive(true);
    EXPECT_EQ(seconds, 1);
}

TEST_F(ZombieStreet, ItBitesThePlayerItHoldsAndAToolOnlyOncePlaced) {
    game->isPlayground = false;
    Zombie* z = Spawn("ZombieWalking", 1);
    Frames(1);
    // A tool still being positioned is a contact, not a target.
    GameObject* crate = world->CreateObject("Crate");
    crate->SetTag("Player");
    auto* tool = crate->AddComponent<Tool>();
    tool->SetEnabled(false);
    tool->placed = false;
    tool->damageable = true;
    tool->health = 100;
    z->CheckCatchPlayer(crate);
    EXPECT_EQ(z->contactedPlayerObject.size(), 1u);
    EXPECT_EQ(z->attackTarget.get(), nullptr);
    tool->placed = true;
    Frames(1);
    EXPECT_EQ(z->attackTarget.get(), crate) << "placed: the next step makes it the target";
    // Attack bites only when the zombie may attack and its next bite is due. This call and the
    // zero below meet both conditions by hand, so the test need not wait for the animation.
    z->CanAttack();
    z->attackAt = 0;
    z->Attack();
    EXPECT_LT(tool->health, 100);
    // The player: caught, bitten once per attackSleep, released.
    z->CheckReleasePlayer(crate);
    z->attackTarget = nullptr;
    const float before = DO::Campaign().playerHealth;
    z->CheckCatchPlayer(player->gameObject());
    EXPECT_TRUE(z->isTouchPlayer);
    EXPECT_EQ(player->zombieContactCount, 1);
    z->attackAt = 0;
    z->Attack();
    // The bite before it has set the time of the next one, and no frame has passed since. The
    // health below must therefore be down by one bite's damage and not by two.
    z->Attack();  // within attackSleep: nothing
    EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, before - z->damage);
    z->CheckReleasePlayer(player->gameObject());
    EXPECT_FALSE(z->isTouchPlayer);
    EXPECT_EQ(player->zombieContactCount, 0);
}

TEST_F(ZombieStreet, ShotDownZombiesLieOnTheirLanesBecomeSceneryAndAreCounted) {
    const char* kinds[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute",
                           "ZombieVomiter", "ZombieRider",  "ZombieDog"};
    // What is remembered of each zombie for the time after its death. The references turn null
    // once their object is destroyed, and that is how the test tells a limb that was torn off and
    // a corpse that has been cleared away.
    struct Walker {
        Ref<Zombie> zombie;
        int lane;
        Ref<GameObject> root;
        std::vector<Ref<GameObject>> limbs;
    };
    std::vector<Walker> walkers;
    for (int i = 0; i < 20; ++i) {
        int lane = Random::Range(1, 9);
        Zombie* z = Spawn(kinds[i % 6], 4 + 0.6f * static_cast<float>(i), lane);
        walkers.push_back({z, lane, z->gameObject(), {}});
    }
    Frames(1);
    ASSERT_EQ(game->zombies.size(), 20u);
    int income = 0;
    // Summed up while all twenty are alive, since their objects are gone long before the last
    // check; the day's income must come to exactly this.
    for (auto& w : walkers) income += w.zombie->money;
    gun->damage = 60;
    gun->stoppingPower = 60;
    // 5 s after its death a corpse has lost its physics and lies on its own lane; 15 s after
    // it, the zombie's whole object is gone.
    auto checkScenery = [&](const Walker& w) {
        float lowest = 1e9f, laneY = 0;
        GameObject* lowestLimb = nullptr;
        for (auto& ref : w.limbs) {
            GameObject* limb = ref.get();
            if (!limb) continue;  // burst or torn off
            EXPECT_EQ(limb->GetComponent<Rigidbody>(), nullptr) << limb->Path();
            EXPECT_TRUE(limb->CompareTag("Ground"));
            // The lane it walked last: its limbs sit on that lane's body layer.
            int lane = limb->layer() - Layers::NameToLayer("Body1");
            ASSERT_TRUE(lane >= 0 && lane < 8) << limb->Path();
            laneY = Ground::groundColliders[static_cast<size_t>(lane)]->position().y;
            EXPECT_GT(limb->position().y, laneY - 0.35f) << limb->Path() << " fell through";
            if (limb->position().y - laneY < lowest) {
                lowest = limb->position().y - laneY;
                lowestLimb = limb;
            }
        }
        // The corpse as a whole counts as lying when its lowest limb is within 0.6 of the lane;
        // its other limbs may rest higher, on top of that one.
        if (!lowestLimb || lowest < 0.6f) return;
        // Shot where another fell (or walking through it), it may lie on that corpse: then
        // another corpse of its lane is right below it, else it hangs in the air.
        bool onACorpse = false;
        // Another corpse counts as support if one of its limbs is on the same lane's layer, less
        // than 0.8 away along the street and lower than this corpse's lowest limb.
        for (const Walker& other : walkers)
            for (auto& ref : other.limbs)
                if (GameObject* limb = ref.get();
                    limb && &other != &w && limb->layer() == lowestLimb->layer() &&
                    std::abs(limb->position().x - lowestLimb->position().x) < 0.8f &&
                    limb->position().y < lowestLimb->position().y)
                    onACorpse = true;
        EXPECT_TRUE(onACorpse) << "the corpse lies on its lane or on a corpse there, " << lowest
                               << " above its lane";
    };
    // They walk in; each is shot in the chest from 3 units away until it falls.
    std::vector<float> killedAt(walkers.size(), -1);
    // Each zombie passes through three stages: 0 until its corpse has been looked at as scenery, 1
    // until its removal has been checked, then 2. A zombie that never falls stays at 0 and fails
    // the last line of the test.
    std::vector<int> checked(walkers.size(), 0);
    float last = 1e9f;
    // The huge starting value of last keeps the time limit out of play until the twentieth kill;
    // from then on the loop runs 15.2 s more, just past the last removal check at 15.1 s. The 3000
    // frames, 60 s, only stop a run in which some zombie never dies.
    for (int frame = 0; frame < 3000 && Time::time() < last + 15.2f; ++frame) {
        world->Frame(0.02f);
        const float now = Time::time();
        for (size_t i = 0; i < walkers.size(); ++i) {
            Walker& w = walkers[i];
            if (killedAt[i] >= 0) {
                if (checked[i] == 0 && now >= killedAt[i] + 5.1f) {
                    checkScenery(w);
                    checked[i] = 1;
                }
                if (checked[i] == 1 && now >= killedAt[i] + 15.1f) {
                    EXPECT_EQ(w.root.get(), nullptr) << "removed 15 s after its death";
                    checked[i] = 2;
                }
                continue;
            }
            Zombie* z = w.zombie.get();
            // One shot every ten frames, five in a second. A zombie whose body is already gone is
            // passed over here.
            if (!z || !z->body || frame % 10 != 0) continue;
            if (z->gameObject()->position().x - player->gameObject()->position().x > 3) continue;
            BodyPart* chest = Limb(z, z->isDog ? "DogBody/ChestRb" : "ChestRb");
            if (!chest) continue;
            // The limbs are listed once, just before the first shot, while all of them are still
            // on the body. Later would be too late: limbs can come off, and a dead limb loses the
            // BodyPart by which it is found.
            if (w.limbs.empty())
                for (BodyPart* part : z->gameObject()->GetComponentsInChildren<BodyPart>())
                    if (part->gameObject()->name().find("Rb") != std::string::npos)
                        w.limbs.emplace_back(part->gameObject());
            Vec3 at = chest->gameObject()->position();
            chest->Struck(gun, Vec2(1, 0), Vec2(at.x, at.y + 0.2f));
            if (z->body->isDead) killedAt[i] = now;
        }
        // The second condition lets this run once only, in the frame of the last kill. Later
        // frames must not move last forward, or the loop would run to its frame limit.
        if (CampaignGame::zombieKillCount == 20 && last > 1e8f) {
            last = now;
            EXPECT_EQ(CampaignGame::dayIncome, income);
            EXPECT_TRUE(game->zombies.empty());
        }
    }
    EXPECT_EQ(CampaignGame::zombieKillCount, 20);
    for (size_t i = 0; i < walkers.size(); ++i) EXPECT_EQ(checked[i], 2) << i;
}

TEST_F(ZombieStreet, VomitComesAtItsIntervalAndNeverFromAZombieFacingAway) {
    // The gaps lie between 1 / chance seconds and 10 s, whichever of the two is longer, with 0.1 s
    // to spare: 0.5 gives 2 to 10 s, 0.05 gives 10 to 20 s, and at 0.1 both ends are 10. The last
    // row stands behind the player, so it faces +x and must not vomit at all.
    struct Case {
        float chance;
        float x;  // the figure stands at 0
        float minGap, maxGap;
        bool vomits;
    } cases[] = {{0.1f, 5, 9.9f, 10.1f, true},
                 {0.05f, 5, 9.9f, 20.1f, true},
                 {0.5f, 5, 1.9f, 10.1f, true},
                 {0.1f, -5, 0, 0, false}};
    for (const Case& c : cases) {
        Zombie* z = Spawn("ZombieVomiter", c.x);
        z->speed = 0;  // it stands where it is
        z->vomitChance = c.chance;
        std::vector<float> starts;
        bool was = false;
        // In 45 s even the longest gap of 20 s fits in twice, so at least two starts are seen and
        // there is a gap to measure.
        const float until = Time::time() + 45;
        while (Time::time() < until) {
            world->Frame(0.02f);
            // The blend into the vomiting state counts as well, so a start is noted when the
            // animation begins to change. Only the step from not vomiting to vomiting is stored,
            // so a long clip gives one start and not one per frame.
            bool now = z->animator->IsInState("ZombieVomit") ||
                       z->animator->GetNextStateName() == "ZombieVomit";
            if (now && !was) starts.push_back(Time::time());
            was = now;
        }
        if (!c.vomits) {
            EXPECT_TRUE(starts.empty()) << "it faces +x: the schedule ends";
        } else {
            ASSERT_GE(starts.size(), 2u) << c.chance;
            for (size_t i = 1; i < starts.size(); ++i) {
                EXPECT_GE(starts[i] - starts[i - 1], c.minGap) << c.chance;
                EXPECT_LE(starts[i] - starts[i - 1], c.maxGap) << c.chance;
            }
        }
        Destroy(z->gameObject());
        Frames(1);
    }
}

TEST_F(ZombieStreet, VomitReachesOnlyAPlayerWithinEffectiveHeight) {
    Zombie* z = Spawn("ZombieVomiter", 3);
    Frames(1);
    ParticleSystem* ps = z->body->vomitPs.get();
    ASSERT_NE(ps, nullptr);
    auto* vomit = ps->GetComponent<Vomit>();
    ASSERT_EQ(vomit->body.get(), z->body.get());
    ps->Play();
    const float y = z->gameObject()->position().y;
    // The rows stand just inside and just outside a height difference of 0.4, above and below the
    // zombie, so a check of one side only would fail here.
    struct Case {
        float dy;
        bool reaches;
    } cases[] = {{0, true}, {0.39f, true}, {-0.39f, true}, {0.41f, false}, {-0.6f, false}};
    for (const Case& c : cases) {
        player->gameObject()->SetPosition(Vec3(0, y + c.dy, 0));
        Frames(1);
        EXPECT_EQ(ps->trigger.enabled, c.reaches) << c.dy;
        // Layer 11 must go in and out of the particles' collision mask together with the trigger;
        // with only one of them switched, the stream would still touch something on a lane it
        // should pass by.
        EXPECT_EQ((ps->collision.collidesWith >> 11) & 1, c.reaches ? 1 : 0) << c.dy;
    }
}

TEST_F(ZombieStreet, FiresAndBurnersKeepToTheirRules) {
    // A fire started at 10 deals its cap from the first burn.
    Zombie* z = Spawn("ZombieWalking", 6, 4, false);
    Frames(1);
    z->body->health = 100;
    BodyPart* chest = Limb(z, "ChestRb");
    GameObject* prefab = world->content().LoadTemplate("Bodies/ZombieFire");
    GameObject* fire = Instantiate(prefab, chest->gameObject());
    chest->onFire = fire->GetComponent<BodyPartFire>();
    // Raised before the first burn, so the cap must already hold there: 100 less 5 leaves 95,
    // where an uncapped burn would leave 90.
    chest->onFire->damage = 10;
    Frames(51);
    EXPECT_FLOAT_EQ(z->body->health, 95);
    // A body that belongs to no zombie burns down silently.
    GameObject* chicken = world->CreateObject("Chicken");
    auto* hen = chicken->AddComponent<Body>();
    GameObject* limb = world->CreateObject("ChickenBody", chicken);
    limb->AddComponent<BodyPart>();
    // This body does not come from a template, so its creation is called by hand, and only after
    // the limb is in place below it.
    hen->OnCreated();
    // The burns are 1.5 and then 2.25, so 2 health last through the first and not the second. That
    // falls at about two seconds, within the 110 frames below.
    hen->health = 2;
    Ref<Body> henRef = hen;  // the body removes itself when it dies
    Instantiate(prefab, limb);
    Frames(110);
    EXPECT_EQ(henRef.get(), nullptr) << "burnt to death: the body component goes with its physics";
    // A burner: weapon hit always, fire never twice nor on a tough limb.
    GameObject* spit = world->CreateObject("Spit");
    auto* burner = spit->AddComponent<BodyPartBurner>();
    burner->weapon = gun;
    burner->fire = prefab;
    burner->burningChance = 1;
    burner->burningLimit = 10;
    burner->burningdamage = 1;
    burner->resetAfterBurning = 5;
    gun->damage = 5;
    Zombie* target = Spawn("ZombieWalking", 8, 4, false);
    Frames(1);
    target->body->health = 1000;
    BodyPart* head = Limb(target, "ChestRb/HeadRb");
    BodyPart* arm = Limb(target, "ChestRb/LeftArmRb");
    ASSERT_LT(arm->damageRatio, 1);
    // The burner's chance is 1 and its limit is far off, so only the limb's toughness can be what
    // keeps the arm from catching fire.
    burner->OnTriggerEnter(arm->col.get());
    EXPECT_EQ(arm->onFire.get(), nullptr) << "damageRatio below 1: no fire";
    burner->OnTriggerEnter(head->col.get());
    BodyPartFire* first = head->onFire.get();
    ASSERT_NE(first, nullptr);
    float before = target->body->health;
    burner->OnTriggerEnter(head->col.get());
    EXPECT_EQ(head->onFire.get(), first) << "a burning limb is not lit again";
    EXPECT_LT(target->body->health, before) << "but the weapon's hit still lands";
    // Three contacts and one fire: neither the tough arm nor the limb already alight may use up
    // the burner's limit.
    EXPECT_EQ(burner->burningCount, 1);
}

TEST_F(ZombieStreet, BloodStainsOnlyWhileTheGameRunsFastEnough) {
    GameObject* burst = world->content().LoadTemplate("Bodies/BloodBurst");
    GameObject* stain = world->content().LoadTemplate("Bodies/BloodDecal");
    GameObject* lane = Ground::groundColliders[3].get();
    struct Case {
        float framerate;
        bool stains;
    } cases[] = {{20, false}, {60, true}};
    for (const Case& c : cases) {
        // The pool is static and would still hold the stains of the row before; emptied, it shows
        // what this row alone has made.
        SwapPool::pool.clear();
        CampaignGame::framerate = c.framerate;
        GameObject* copy = Instantiate(burst, lane->position() + Vec3(0, 1, 0), 0);
        // The burst is made straight from its template and not by a bleeding limb, so nobody has
        // told its droplets which lane to land on; without this they might fall past the street.
        for (auto* ps : copy->GetComponentsInChildren<ParticleSystem>())
            ps->collision.collidesWith = 1 << lane->layer();
        Frames(60);
        size_t stains = SwapPool::pool[stain->handle()].size();
        EXPECT_EQ(stains > 0, c.stains) << c.framerate;
        for (auto& ref : SwapPool::pool[stain->handle()])
            if (GameObject* s = ref.get())
                EXPECT_LT(s->position().y, lane->position().y - 0.29f) << "just below the droplet";
    }
    // The frame rate is static and outlives the world, so it is put back to a value at which blood
    // stains.
    CampaignGame::framerate = 60;
}

TEST_F(ZombieStreet, HitsOnOneLaneShareTheirSprayWhichLandsOnThatLaneAndThenGoes) {
    CampaignGame::framerate = 60;
    Zombie* near = Spawn("ZombieWalking", 4, 2, false);
    Zombie* far = Spawn("ZombieWalking", 6, 6, false);
    Frames(1);
    auto spray = [](GameObject* burst) {
        for (auto* ps : burst->GetComponentsInChildren<ParticleSystem>())
            if (ps->gameObject()->name() == "BulletHitBodyBlooding") return ps;
        // The cast gives both returns of the lambda the same type; with a bare nullptr its return
        // type could not be deduced.
        return static_cast<ParticleSystem*>(nullptr);
    };
    auto bleed = [](BodyPart* limb) {
        Vec3 at = limb->gameObject()->position();
        limb->Bleed(Vec2(at.x, at.y));
    };
    bleed(Limb(near, "ChestRb"));
    bleed(Limb(near, "ChestRb/HeadRb"));
    bleed(Limb(far, "ChestRb"));
    std::vector<GameObject*> bursts;
    for (GameObject* root : world->Roots())
        if (root->name() == "BloodBurst(Clone)") bursts.push_back(root);
    ASSERT_EQ(bursts.size(), 2u) << "one spray for each lane";
    for (GameObject* burst : bursts) {
        ParticleSystem* ps = spray(burst);
        ASSERT_NE(ps, nullptr);
        // The whole mask is compared and not just one bit, so droplets that land on their own lane
        // and on others too would fail as well.
        const bool nearLane =
            ps->collision.collidesWith == 1 << Ground::groundColliders[1]->layer();
        const bool farLane = ps->collision.collidesWith == 1 << Ground::groundColliders[5]->layer();
        EXPECT_TRUE(nearLane || farLane) << "droplets land on the limb's own lane";
        // A burst is 8 to 14 droplets: the near lane's spray holds two of them.
        EXPECT_EQ(ps->particleCount() >= 16, nearLane) << ps->particleCount();
    }
    Frames(60);
    GameObject* stain = world->content().LoadTemplate("Bodies/BloodDecal");
    EXPECT_FALSE(SwapPool::pool[stain->handle()].empty()) << "the shared spray still stains";
    for (GameObject* root : world->Roots())
        EXPECT_NE(root->name(), "BloodBurst(Clone)") << "a spent spray leaves nothing behind";
}

TEST_F(ZombieStreet, ALureDoesNotTakeZombiesThatArriveAfterItWasDisabled) {
    GameObject* lureObject = world->CreateObject("Lure");
    auto* lure = lureObject->AddComponent<ZombieAttractor>();
    lure->forHuman = true;
    lure->attractChance = 1;
    // The lure is given 1.2 s to work before it is switched off, and the late zombie then walks
    // for 2.4 s, which leaves time for more than one look if the lure were still looking. With a
    // chance of 1 it would surely have taken it.
    Frames(60);
    lure->SetEnabled(false);
    Zombie* late = Spawn("ZombieWalking", 6);
    Frames(120);
    EXPECT_EQ(late->tmpTarget.get(), nullptr);
}

namespace {

// The player of the street in a suit: a rig with the given backlash and vomit resistance.
PlayerBody* Dress(World& world, Player* player, float backlashChance, float backlashDamage,
                  float vomitResistance = 0) {
    GameObject* rigObject = world.CreateObject("Rig", player->gameObject());
    auto* rig = rigObject->AddComponent<PlayerBody>();
    rig->SetEnabled(false);
    rig->player = player;
    rig->backlashChance = backlashChance;
    rig->backlashDamage = backlashDamage;
    rig->vomitResistance = vomitResistance;
    // This takes the place of the suit the player wore without destroying it, so a test that
    // dresses the player again and again has to destroy each rig itself.
    player->body = rig;
    return rig;
}

}  // namespace

// A bite may be paid back: the biter's chest takes the suit's backlash damage as a raw hit, as
// often as the chance says, and a killing one throws the chest away from the player.
TEST_F(ZombieStreet, ABitingZombieTakesTheSuitsBacklash) {
    game->isPlayground = false;
    player->campaignGame = game;
    // Enough health to outlast the hundreds of bites below.
    DO::Campaign().playerHealth = 1e6f;
    // At a chance of 0.3, 400 bites should be paid back about 120 times, and 96 to 144 are
    // accepted. The row with chance 1 and damage 0 shows that a suit without backlash damage does
    // not even count as a hit.
    struct Case {
        float chance, damage;
        int bites;
        float lowRate, highRate;  // share of bites paid back
    } cases[] = {
        {1, 25, 20, 1, 1}, {0, 25, 20, 0, 0}, {1, 0, 20, 0, 0}, {0.3f, 5, 400, 0.24f, 0.36f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "chance " << c.chance << " damage " << c.damage);
        Dress(*world, player, c.chance, c.damage);
        Zombie* z = Spawn("ZombieWalking", 1);
        Frames(1);
        z->body->health = 1e6f;
        BodyPart* chest = Limb(z, "ChestRb");
        z->CheckCatchPlayer(player->gameObject());
        const int hitsBefore = chest->hitCount;
        for (int i = 0; i < c.bites; ++i) {
            // Makes the next bite due at once, so that hundreds of bites fit into one moment
            // without a frame in between.
            z->attackAt = 0;
            z->Attack();
        }
        const int paid = chest->hitCount - hitsBefore;
        EXPECT_GE(paid, static_cast<int>(c.lowRate * c.bites));
        // The half added rounds to the nearest number, because the product may come out a hair
        // below a whole one and the cast would then cut off one allowed bite.
        EXPECT_LE(paid, static_cast<int>(c.highRate * c.bites + 0.5f));
        EXPECT_FLOAT_EQ(z->body->health, 1e6f - paid * c.damage) << "raw damage, no ratio";
        // The contact is ended before the zombie is destroyed, so that the player's count of
        // zombies holding on starts from nothing for the next row.
        z->CheckReleasePlayer(player->gameObject());
        Destroy(z->gameObject());
        Destroy(player->body->gameObject());
        Frames(1);
    }

    // A backlash that kills: the chest is thrown away from the player, toward +x.
    Dress(*world, player, 1, 50);
    Zombie* z = Spawn("ZombieWalking", 1);
    Frames(1);
    z->body->health = 40;
    BodyPart* chest = Limb(z, "ChestRb");
    z->CheckCatchPlayer(player->gameObject());
    z->attackAt = 0;
    z->Attack();
    EXPECT_TRUE(z->body->isDead);
    EXPECT_TRUE(chest->dieForceAdded);
    Ref<Rigidbody> chestBody = chest->rb.get();  // the dead limb loses its BodyPart
    Frames(2);
    ASSERT_NE(chestBody.get(), nullptr);
    EXPECT_GT(chestBody->velocity().x, 0);

    // A tool is gnawed without any backlash.
    Dress(*world, player, 1, 50);
    // Far from the player and on another lane, so that the crate is the only thing it can bite.
    Zombie* gnawer = Spawn("ZombieWalking", 4, 5);
    Frames(1);
    GameObject* crate = world->CreateObject("Crate");
    crate->SetTag("Player");
    auto* tool = crate->AddComponent<Tool>();
    tool->SetEnabled(false);
    tool->placed = true;
    tool->damageable = true;
    tool->health = 100;
    gnawer->CheckCatchPlayer(crate);
    gnawer->attackAt = 0;
    const float health = gnawer->body->health;
    gnawer->Attack();
    EXPECT_LT(tool->health, 100);
    EXPECT_FLOAT_EQ(gnawer->body->health, health);
}

// A hit on a walking zombie's head raises its arms seven times in ten, on its chest one time in
// two; other limbs and a zombie that cannot move never do.
TEST_F(ZombieStreet, HeadAndChestHitsRaiseTheArmsAsOftenAsTheRulesSay) {
    struct Case {
        const char* limb;
        bool moveable;
        const char* trigger;
        float lowRate, highRate;
    } cases[] = {
        {"ChestRb/HeadRb", true, "protectHead", 0.63f, 0.77f},
        {"ChestRb", true, "protectChest", 0.43f, 0.57f},
        {"ChestRb/LeftArmRb", true, "", 0, 0},
        {"ChestRb/HeadRb", false, "", 0, 0},
    };
    // With 400 hits, a chance of 0.7 gives about 280 and 0.5 about 200. The bounds lie 28 to
    // either side, around three standard deviations, so a slightly wrong chance stands out while
    // the seeded run stays within them.
    const int hits = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.limb << (c.moveable ? "" : " knocked down"));
        Zombie* z = Spawn("ZombieWalking", 6);
        Frames(1);
        z->CannotWeaponKnockBack();  // the arms alone, no fall
        if (!c.moveable) z->CannotMove();
        z->body->health = 1e6f;
        BodyPart* part = Limb(z, c.limb);
        ASSERT_NE(part, nullptr);
        part->knockbackChance = 0.2f;
        Animator* a = z->animator.get();
        int head = 0, chest = 0;
        for (int i = 0; i < hits; ++i) {
            z->knockbackRestTime = 0;
            part->Struck(gun, Vec2(1, 0), Vec2(0, 0));
            // No frame runs inside this loop, so the animator does not use up a trigger that was
            // set, and it can be read back like a flag. Both are reset after each hit, or one
            // raised guard would be counted again with all later hits.
            head += a->GetBool("protectHead");
            chest += a->GetBool("protectChest");
            a->ResetTrigger("protectHead");
            a->ResetTrigger("protectChest");
        }
        const std::string t = c.trigger;
        const int raised = t == "protectHead" ? head : chest;
        EXPECT_EQ(t == "protectHead" ? chest : head, 0) << "never the other guard";
        if (t.empty()) {
            EXPECT_EQ(head + chest, 0);
        } else {
            EXPECT_GE(raised, static_cast<int>(c.lowRate * hits));
            EXPECT_LE(raised, static_cast<int>(c.highRate * hits));
        }
        Destroy(z->gameObject());
        Frames(1);
    }
}

// No push from a limb that never knocks back, nor within 0.3 s of a knock-down; while stunned the
// zombie keeps the velocity it had and is not steered.
TEST_F(ZombieStreet, HitsThatMustNotPushAndAStunnedZombieLeftToItsMomentum) {
    Zombie* z = Spawn("ZombieWalking", 6);
    Frames(1);
    z->body->health = 1e6f;
    BodyPart* chest = Limb(z, "ChestRb");
    z->CannotWeaponKnockBack();
    // Steering would give the zombie a walking speed and hide whether a hit pushed it. From a
    // standstill, any velocity must come from the gun.
    z->CannotMove();  // not steered: only pushes move it
    z->rb->SetVelocity(Vec2(0, 0));

    chest->knockbackChance = 0;
    chest->Struck(gun, Vec2(1, 0), Vec2(0, 0));
    Frames(1);
    EXPECT_NEAR(z->rb->velocity().x, 0, 1e-3f) << "knockbackChance 0: no push";

    chest->knockbackChance = 0.2f;
    // Each hit in this test differs from the one that does push in one point only: first the
    // limb's chance of 0, here the rest of 0.3 s. The push expected after the rest is cleared
    // proves that nothing else was in the way.
    z->knockbackRestTime = Time::time() + 0.3f;  // just knocked down
    chest->Struck(gun, Vec2(1, 0), Vec2(0, 0));
    Frames(1);
    EXPECT_NEAR(z->rb->velocity().x, 0, 1e-3f) << "within the rest window: no push";
    z->knockbackRestTime = 0;
    chest->Struck(gun, Vec2(1, 0), Vec2(0, 0));
    Frames(1);
    EXPECT_GT(z->rb->velocity().x, 0.05f) << "after it: pushed";

    // Stunned while walking toward the player: the speed it had stays, nothing steers it.
    Zombie* walker = Spawn("ZombieWalking", 8, 6);
    Frames(10);
    const Vec2 v = walker->rb->velocity();
    ASSERT_LT(v.x, -0.1f) << "it walks toward the player";
    walker->flummoxUntil = Time::time() + 1;
    // The push goes against its walk, so the two cases can be told apart: a steered zombie would
    // soon turn back to a negative speed, while a stunned one keeps drifting to +x.
    walker->rb->SetVelocity(Vec2(0.7f, 0));  // something pushed it meanwhile
    Frames(10);
    EXPECT_GT(walker->rb->velocity().x, 0.3f) << "not steered back while stunned";
    EXPECT_TRUE(walker->animator->GetBool("isFlummoxing"));
    // Together with the ten frames before, 1.2 s have passed, just beyond the stun of one second.
    Frames(50);
    EXPECT_LT(walker->rb->velocity().x, 0) << "steered again once the stun is over";
}

// Vomit reaching the chest hurts as often as the suit's resistance lets it: none at 1, every
// particle at 0, about seven in ten at 0.3.
TEST_F(ZombieStreet, VomitHurtsAsOftenAsTheSuitsResistanceLetsIt) {
    game->isPlayground = false;
    player->campaignGame = game;
    // On day 1 the day adds nothing to the damage or to the hurt, so the cost of a particle can be
    // worked out from the zombie's damage alone.
    DO::Campaign().day = 1;
    struct Case {
        float resistance;
        float lowRate, highRate;  // share of particles that hurt
    } cases[] = {{1, 0, 0}, {0, 1, 1}, {0.3f, 0.6f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resistance);
        DO::Campaign().playerHealth = 10000;
        Dress(*world, player, 0, 0, c.resistance);
        Zombie* z = Spawn("ZombieVomiter", 3);
        z->speed = 0;
        Frames(1);
        // Vomit works only on a player at nearly the zombie's height, so the player is put exactly
        // level with it.
        player->gameObject()->SetPosition(Vec3(0, z->gameObject()->position().y, 0));
        ParticleSystem* ps = z->body->vomitPs.get();
        ASSERT_NE(ps, nullptr);
        // The chest: a trigger over the whole stream, so every particle reaches it.
        GameObject* chestObject = world->CreateObject("ChestRb");
        Vec3 mouth = ps->gameObject()->position();
        chestObject->SetPosition(Vec3(mouth.x - 1.5f, mouth.y, 0));
        auto* box = chestObject->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = Vec2(2.4f, 3);
        ps->SetTriggerCollider(0, box);
        int entered = 0;
        std::vector<Particle> in;
        // The stream is played again in rounds of half a second until 400 particles have gone in,
        // enough to tell a rate of 0.7 from its bounds; 40 rounds are the limit if few arrive.
        for (int round = 0; round < 40 && entered < 400; ++round) {
            ps->Play();
            for (int i = 0; i < 25; ++i) {
                world->Frame(0.02f);
                // The call reports the particles that entered in the step just done, so it has to
                // be made after each frame, or some would go uncounted.
                entered += ps->GetTriggerParticles(ParticleTriggerEvent::Enter, in);
            }
        }
        ASSERT_GE(entered, 100) << "the vomit reached the chest";
        // One particle costs a tenth of the zombie's damage, so the health lost divided by that is
        // the number of particles that hurt. The half allowed on each side takes up the rounding
        // of many small subtractions.
        const float perParticle = z->damage / 10;
        const float hurts = (10000 - DO::Campaign().playerHealth) / perParticle;
        EXPECT_GE(hurts, c.lowRate * static_cast<float>(entered) - 0.5f) << entered;
        EXPECT_LE(hurts, c.highRate * static_cast<float>(entered) + 0.5f) << entered;
        Destroy(z->gameObject());
        Destroy(chestObject);
        Destroy(player->body->gameObject());
        Frames(1);
    }
}

// A bite that leaves no armour sprays from the mouth onto the zombie's own lane, for 3 s; armour
// left after the bite keeps the spray away.
TEST_F(ZombieStreet, ABiteThroughNoArmourSpraysOntoTheZombiesLane) {
    game->isPlayground = false;
    player->campaignGame = game;
    DO::Campaign().playerHealth = 1e4f;
    // A spray consists of several particle systems, so each one is followed up to the object with
    // the spray's name, and that object is listed once however many systems lead to it.
    auto sprays = [&]() {
        std::vector<GameObject*> out;
        for (ParticleSystem* ps : world->FindObjectsOfType<ParticleSystem>())
            for (GameObject* o = ps->gameObject(); o; o = o->parent())
                if (o->name() == "BiteSpray(Clone)") {
                    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
                    break;
                }
        return out;
    };
    // What counts is the armour left after the bite: 100 is more than the bite takes away, so some
    // remains, while at 0 none is left and the spray comes.
    struct Case {
        float armor;
        bool sprays;
    } cases[] = {{100, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armor);
        PlayerBody* rig = Dress(*world, player, 0, 0);
        rig->armor = c.armor;
        Zombie* z = Spawn("ZombieWalking", 1, 6);
        Frames(1);
        z->CheckCatchPlayer(player->gameObject());
        z->attackAt = 0;
        z->Attack();
        std::vector<GameObject*> made = sprays();
        ASSERT_EQ(made.size(), c.sprays ? 1u : 0u);
        if (c.sprays) {
            // The body layers lie groundTotal above the ground layers, so this gives the layer of
            // the ground the zombie stands on, and all the spray's droplets must land on that one
            // alone.
            const int lane = z->body->chest->layer() - Ground::groundTotal;
            EXPECT_EQ(lane, Ground::groundColliders[5]->layer());
            for (ParticleSystem* ps : made[0]->GetComponentsInChildren<ParticleSystem>(true))
                EXPECT_EQ(ps->collision.collidesWith, 1 << lane) << ps->gameObject()->name();
            Vec3 mouth = z->body->mouth->position();
            EXPECT_NEAR(made[0]->position().x, mouth.x, 1e-3f);
            EXPECT_NEAR(made[0]->position().y, mouth.y, 1e-3f);
            Frames(160);
            EXPECT_TRUE(sprays().empty()) << "removed after 3 s";
        }
        z->CheckReleasePlayer(player->gameObject());
        Destroy(z->gameObject());
        Destroy(rig->gameObject());
        Frames(1);
    }
}

// The dog's rig and its animator sit on a child, "DogBody", while its Zombie is on the root: the
// bite clip's event must still bite, by the player's hurt rule (the day scales the dog's damage
// and then the hurt), never faster than the dog's attackSleep.
TEST_F(ZombieStreet, ADogBitesThePlayerThroughItsBiteAnimation) {
    game->isPlayground = false;
    // On day 400 the dog's damage is multiplied by 1 + (400 - 60) / 200 = 2.7 and the hurt by 2,
    // so a bite costs 12 * 2.7 * 2 = 64.8. On day 1 both factors are 1.
    struct Case {
        int day;
        float perBite;  // 12 damage, times the dog's day scaling, times the hurt's day factor
    } cases[] = {{1, 12}, {400, 12 * 2.7f * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "day " << c.day);
        game->day = c.day;
        DO::Campaign().day = c.day;
        DO::Campaign().playerHealth = 1e6f;
        Zombie* dog = Spawn("ZombieDog", 1);
        Frames(1);
        dog->CheckCatchPlayer(player->gameObject());
        // The test does not call Attack itself: only the event in the dog's bite clip can hurt the
        // player here, which is what is being tested.
        Frames(100);  // 2 s at the player
        const float lost = 1e6f - DO::Campaign().playerHealth;
        const float bites = lost / c.perBite;
        EXPECT_GE(bites, 1) << "the dog never bit";
        // The health lost must be a whole number of bites; a fraction would mean that some bite
        // was scaled by another rule than the row says.
        EXPECT_NEAR(bites, std::round(bites), 1e-3f) << "whole bites of " << c.perBite;
        // In 2 s there is room for 2 / attackSleep waits, and one bite more, since the first comes
        // before any wait.
        EXPECT_LE(bites, 2 / dog->attackSleep + 1);
        dog->CheckReleasePlayer(player->gameObject());
        Destroy(dog->gameObject());
        Frames(1);
    }
}

// A dog knocked back or down gets up by its animation (which also lets weapons knock it again)
// and runs on toward the player; before, it stood frozen for good and its wave never ended.
TEST_F(ZombieStreet, AKnockedBackDogGetsUpAndRunsOn) {
    game->isPlayground = false;
    game->day = 11;  // no rest: it gets up as soon as its animation lets it
    DO::Campaign().day = 11;
    for (const char* animation : {"knockback", "fallDownBack", "kneelDown"}) {
        SCOPED_TRACE(animation);
        // So far out, the dog has open street in front of it for the whole test and does not reach
        // the player, who would stop it.
        Zombie* dog = Spawn("ZombieDog", 30);
        Frames(5);
        dog->body->health = 1e6f;
        dog->Knockback(100, animation);
        EXPECT_FALSE(dog->isMoveable);
        Frames(200);  // 4 s
        EXPECT_TRUE(dog->isMoveable);
        EXPECT_TRUE(dog->isWeaponKnockbackable);
        const float x = dog->gameObject()->position().x;
        // Half a second of running must bring it at least 0.5 nearer, so it has to move at 1
        // unit/s or more; merely being allowed to move is not enough.
        Frames(25);
        EXPECT_LT(dog->gameObject()->position().x, x - 0.5f) << "it runs toward the player";
        Destroy(dog->gameObject());
        Frames(1);
    }
}

TEST_F(ZombieStreet, AZombieThatTurnsAroundStaysOnItsFeet) {
    // Zombies come from the right; one that gets past the player turns to face +x, and back
    // again once the player is past it. Mirrored, its root keeps its angle: head up, feet on
    // its lane, whichever way it faces.
    const char* kinds[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute",
                           "ZombieVomiter", "ZombieRider",  "ZombieDog"};
    std::vector<Ref<Zombie>> zombies;
    // All six start behind the player, at x -3 to -5, so they have to turn toward +x to reach it.
    for (int i = 0; i < 6; ++i) zombies.emplace_back(Spawn(kinds[i], -3 - 0.4f * i));
    GameObject* p = player->gameObject();
    auto upright = [&](const char* when) {
        for (auto& ref : zombies) {
            Zombie* z = ref.get();
            ASSERT_NE(z, nullptr);
            GameObject* root = z->gameObject();
            // Searched at any depth, since the dog's chest hangs below "DogBody" and not directly
            // below the root.
            GameObject* chest = root->FindDeep("ChestRb");
            ASSERT_NE(chest, nullptr);
            // A zombie turned by rotating it through half a circle would face the right way too,
            // but upside down: its up would be -1 here. The mirrored scale has to do the turning
            // alone.
            EXPECT_NEAR(root->up().y, 1, 1e-4f) << root->name() << " " << when;
            EXPECT_GT(chest->position().y, root->position().y + 0.3f)
                << root->name() << " " << when;
        }
    };
    Frames(10);
    for (auto& ref : zombies) EXPECT_EQ(ref->gameObject()->localScale().x, -1) << "faces +x";
    upright("facing +x");
    // At -12 the player is behind all of them again, even the one that started at -5, so each must
    // turn back.
    p->SetPosition(Vec3(-12, p->position().y, 0));
    Frames(10);
    for (auto& ref : zombies) EXPECT_EQ(ref->gameObject()->localScale().x, 1) << "faces -x";
    upright("facing -x again");
}

TEST_F(ZombieStreet, ACrowdAtThePlayerStandsInRowsOnItsLanesAndNeverInThePlayer) {
    GiveThePlayerFeet();
    GameObject* p = player->gameObject();
    const char* kinds[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute",
                           "ZombieVomiter", "ZombieRider",  "ZombieDog"};
    std::vector<Ref<Zombie>> crowd;
    for (int i = 0; i < 30; ++i)
        crowd.emplace_back(Spawn(kinds[i % 6], Random::Range(3.0f, 6.0f), Random::Range(2, 7)));
    // The distance between two neighbouring lanes, the measure for the rows and the bands below.
    const float step = Ground::groundHeight / static_cast<float>(Ground::groundTotal + 1);
    const int body1 = Layers::NameToLayer("Body1");
    int strayed = 0;
    for (int frame = 0; frame < 750; ++frame) {
        world->Frame(0.02f);
        // Each root stands in the band of the lane its limbs are on: within half a lane of it
        // (give or take one step's walk).
        for (auto& ref : crowd) {
            Zombie* z = ref.get();
            if (!z || !z->body || z->body->isDead) continue;
            GameObject* chest = z->gameObject()->FindDeep("ChestRb");
            ASSERT_NE(chest, nullptr);
            const int lane = chest->layer() - body1;
            ASSERT_TRUE(lane >= 0 && lane < 8);
            const float laneY = Ground::groundColliders[static_cast<size_t>(lane)]->position().y;
            // The counter goes up for every step off the band but the message is written for the
            // first one only, so a crowd that goes astray does not flood the output; the total is
            // checked after the loop.
            if (std::fabs(z->gameObject()->position().y - laneY) > 0.5f * step + 0.05f &&
                ++strayed == 1)
                ADD_FAILURE() << z->gameObject()->name() << " at y "
                              << z->gameObject()->position().y << " walks lane " << lane + 1
                              << " at " << laneY << " (t " << Time::time() << ")";
        }
    }
    EXPECT_EQ(strayed, 0) << "zombie steps off their lane's band";
    EXPECT_GE(player->zombieContactCount, 1) << "the crowd reaches the player";
    const Vec3 at = p->position();
    int inThePlayer = 0, lanes = 0, shared = 0;
    std::set<int> used;
    for (size_t i = 0; i < crowd.size(); ++i) {
        Zombie* z = crowd[i].get();
        ASSERT_NE(z, nullptr);
        const Vec3 a = z->gameObject()->position();
        // Rounds the height to the nearest row counted from the player's own, so small differences
        // within a row do not count as more lanes.
        used.insert(static_cast<int>(std::lround((a.y - at.y) / step)));
        // None stands inside the player, where the gun's muzzle is already past it.
        if (std::fabs(a.x - (at.x + 0.1f)) < 0.35f) ++inThePlayer;
        // Nor in another's room: one body to a place on a lane.
        for (size_t j = i + 1; j < crowd.size(); ++j) {
            const Vec3 b = crowd[j]->gameObject()->position();
            // Two zombies are in one place when they are less than 0.4 apart along the street and
            // less than half a lane apart in height; a neighbour one row up at the same x is
            // allowed.
            if (std::fabs(a.x - b.x) < 0.4f && std::fabs(a.y - b.y) < 0.5f * step) ++shared;
        }
    }
    lanes = static_cast<int>(used.size());
    EXPECT_EQ(inThePlayer, 0);
    EXPECT_EQ(shared, 0) << "zombies standing in one another";
    EXPECT_GE(lanes, 3) << "the crowd spreads over the lanes around the player";
}

// Each kind that walks in alone along the player's own lane comes on until it has caught the
// player; a dog, longer along its lane than what catches, once stopped short of the feet and
// stood there for good without biting, and its wave never ended.
TEST_F(ZombieStreet, EachKindOnThePlayersLaneWalksOnUntilItCatchesThePlayer) {
    GiveThePlayerFeet();
    const char* kinds[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute",
                           "ZombieVomiter", "ZombieRider",  "ZombieDog"};
    for (const char* kind : kinds)
        for (float from : {6.0f, -6.0f}) {  // from the right, and from behind (facing +x)
            SCOPED_TRACE(::testing::Message() << kind << " from x " << from);
            Zombie* z = Spawn(kind, from, 4);  // the player's lane
            // A vomiter would otherwise stop to vomit on its way, and this test is about walking
            // alone.
            z->vomitChance = 0;
            // At most 10 s are given for the 6 units, and the loop ends as soon as the player is
            // caught. A zombie that halts short of the feet runs into the limit and fails below.
            for (int frame = 0; frame < 500 && !z->isTouchPlayer; ++frame) world->Frame(0.02f);
            EXPECT_TRUE(z->isTouchPlayer)
                << "stood at " << z->gameObject()->position().x << " with the player at "
                << player->gameObject()->position().x;
            // Released before it is destroyed, so that the next kind comes to a player whom nobody
            // holds.
            z->CheckReleasePlayer(player->gameObject());
            Destroy(z->gameObject());
            Frames(1);
        }
}
