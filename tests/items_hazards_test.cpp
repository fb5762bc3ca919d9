// Placed tools (bites by day, death and the stage bookkeeping, the ghost's overlaps and tint),
// thrown objects, the duck grenade's bounce sounds, the banana, blasts, mines and the mortar, on
// small stand-ins for zombies in a bare world with the game's layers and templates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera_shake.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/explosion.h"
#include "hazards/explosive_device.h"
#include "hazards/mortar.h"
#include "hazards/stun_explosion.h"
#include "player/player.h"
#include "support/bare_game_world.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/swap_pool.h"
#include "tools/tool.h"
#include "weapons/banana.h"
#include "weapons/duck_grenade.h"
#include "weapons/thown_object.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Compares with a small tolerance, as tints are floats; alpha counts like the other channels.
bool Same(Color a, Color b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f &&
           std::fabs(a.b - b.b) < 1e-4f && std::fabs(a.a - b.a) < 1e-4f;
}

// Puts single hazards into a bare world with only the partners they ask for. The helpers build
// their objects by hand and switch off the scripts of controller, player and zombie, so a change
// seen in a test comes from the hazard or from the test itself.
class Hazards : public deadlanes::testing::BareGameWorld {
  protected:
    Hazards() : BareGameWorld(3) {}
    // A scene controller that only answers Instance(), day and isPlayground.
    CampaignGame* Controller(int day, bool playground) {
        GameObject* o = world->CreateObject("Game");
        // Inactive while it is put together, so that the controller is already disabled and knows
        // isPlayground when the object becomes active.
        o->SetActive(false);
        auto* game = o->AddComponent<CampaignGame>();
        game->isPlayground = playground;
        game->SetEnabled(false);
        o->SetActive(true);
        // Written after activation, so nothing that runs on waking can replace the day the test
        // asked for.
        game->day = day;
        return game;
    }
    // A player that only answers Instance() and its position.
    Player* StandInPlayer(Vec2 at) {
        GameObject* o = world->CreateObject("Player");
        o->SetPosition(Vec3(at.x, at.y, 0));
        auto* p = o->AddComponent<Player>();
        // With its script off the player stays where it was put; the mortar test works out the
        // landing point from that position.
        p->SetEnabled(false);
        return p;
    }
    // A zombie root tagged "Zombie" with a small trigger at its feet and a body of limbs (the
    // first named "ChestRb"); nothing of it moves by itself.
    Zombie* StandInZombie(Vec2 at, float kindHealth, float bodyHealth,
                          std::vector<std::string> limbs = {"ChestRb", "HeadRb", "LeftThighRb"}) {
        GameObject* root = world->CreateObject("Zombie");
        // The root stays inactive until limbs, body and health are all in place, so no component
        // wakes up in a half-built zombie.
        root->SetActive(false);
        root->SetTag("Zombie");
        root->SetLayer(Layers::NameToLayer("ZombieMove"));
        root->SetPosition(Vec3(at.x, at.y, 0));
        auto* rb = root->AddComponent<Rigidbody>();
        rb->SetBodyType(BodyType::Kinematic);
        // The only collider on the root itself. Tests fetch it with GetComponent<Collider>() and
        // pass it to OnTriggerEnter by hand.
        auto* feet = root->AddComponent<BoxCollider>();
        feet->size = Vec2(0.4f, 0.1f);
        feet->isTrigger = true;
        auto* zombie = root->AddComponent<Zombie>();
        // The two healths are separate: this one is the measure of the kind, against which a blast
        // chooses the fall, while the body's health is what damage takes away.
        zombie->health = kindHealth;
        zombie->SetEnabled(false);
        GameObject* bodyObject = world->CreateObject("Body", root);
        // The order of the names matters: the limbs are expected in bodyParts in this order, and a
        // blast walks them in that order.
        for (auto& name : limbs) {
            GameObject* limb = world->CreateObject(name, bodyObject);
            limb->SetLayer(Layers::NameToLayer("Body3"));
            limb->SetTag("Body");
            auto* lrb = limb->AddComponent<Rigidbody>();
            lrb->SetBodyType(BodyType::Kinematic);
            limb->AddComponent<BoxCollider>()->size = Vec2(0.2f, 0.3f);
            limb->AddComponent<BodyPart>();
        }
        auto* body = bodyObject->AddComponent<Body>();
        body->health = bodyHealth;
        zombie->body = body;
        root->SetActive(true);
        // Gives each limb its rigidbody, through which the tests later read how fast it was flung.
        for (BodyPart* part : bodyObject->GetComponentsInChildren<BodyPart>(true))
            part->rb = part->gameObject()->GetComponent<Rigidbody>();
        return zombie;
    }
    // Damage is set before activation, so the explosion has it from the moment it wakes. The tests
    // call its methods directly and don't wait for physics contacts.
    Explosion* Blast(Vec2 at, float damage = 10) {
        GameObject* o = world->CreateObject("TestBlast");
        o->SetActive(false);
        o->SetPosition(Vec3(at.x, at.y, 0));
        auto* e = o->AddComponent<Explosion>();
        e->damage = damage;
        o->SetActive(true);
        return e;
    }
};

}  // namespace

// The expected bites follow day / 200 in whole numbers, but at least 1: day 399 gives 1 and takes
// 10, day 400 gives 2 and takes 20, day 1000 gives 5 and takes 50. In the playground the factor
// stays 1 even on day 1000.
TEST_F(Hazards, BitesGrowWithTheCampaignDayButNotInThePlayground) {
    const struct {
        int day;
        bool playground;
        float taken;
    } cases[] = {{1, false, 10},   {399, false, 10},  {400, false, 20},
                 {599, false, 20}, {1000, false, 50}, {1000, true, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + (c.playground ? " playground" : ""));
        CampaignGame* game = Controller(c.day, c.playground);
        Tool* tool = Spawn("Tools/Roadblock", Vec2(0, -1.3f))->GetComponent<Tool>();
        float before = tool->health;
        tool->Hurt(10);
        EXPECT_EQ(tool->health, before) << "a tool that is not placed takes nothing";
        tool->Placed();
        tool->Hurt(10);
        EXPECT_FLOAT_EQ(before - tool->health, c.taken);
        world->DestroyImmediate(tool->gameObject());
        // The controller goes before the next case creates its own, so that only one can answer
        // Instance().
        world->DestroyImmediate(game->gameObject());
    }
}

TEST_F(Hazards, AToolDiesAtExactlyZeroAndTakesItsStageEntryWithIt) {
    Controller(1, false);
    CampaignModel& c = DO::Campaign();
    c.availableItems = {"Roadblock", "Turret", "M686", "M686"};
    // The tool stands at (2, -1). The first entry is far away, the second 0.09 off and the third
    // exactly on it, so the test tells the first match in the list from the nearest one.
    c.stageItems = {
        {"Roadblock", {5, 5}, ""}, {"Turret", {2.09f, -1}, "M686"}, {"Roadblock", {2.0f, -1}, ""}};
    Tool* tool = Spawn("Tools/Roadblock", Vec2(2, -1))->GetComponent<Tool>();
    tool->Placed();
    // On day 1 a bite isn't multiplied, so two hits of 10 bring 20 down to exactly 0.
    tool->health = 20;
    tool->Hurt(10);
    EXPECT_TRUE(c.stageItems.size() == 3u) << "still standing at 10";
    tool->Hurt(10);
    // The first entry nearer than 0.1 is the turret's, 0.09 away: it goes with its weapon; the
    // spare turret and roadblock in stock stay (setting a tool down already took its item), and
    // the roadblock's own entry, later in the list, stays.
    ASSERT_EQ(c.stageItems.size(), 2u);
    EXPECT_EQ(c.stageItems[0].name, "Roadblock");
    // Both remaining entries are called Roadblock; the position shows that the second is the
    // tool's own.
    EXPECT_EQ(c.stageItems[1].pos.x, 2.0f);
    // One of the two M686 is gone, the weapon that the removed turret entry held.
    EXPECT_EQ(c.availableItems, (std::vector<std::string>{"Roadblock", "Turret", "M686"}));
    tool->Die();  // a second blow in its last 0.1 s
    EXPECT_EQ(c.stageItems.size(), 2u) << "the bookkeeping runs once";
    // Longer than the 0.1 s a dead tool still stays in the world.
    Seconds(0.2f);
    EXPECT_EQ(world->Find("Roadblock(Clone)"), nullptr);
}

TEST_F(Hazards, StageEntriesMatchOnlyCloserThanATenth) {
    Controller(1, false);
    // The distance counts, not each axis alone: (0.06, 0.06) is about 0.085 away and matches,
    // while (0.08, 0.08) is about 0.113 away and doesn't, although both parts are below 0.1.
    // Exactly 0.1 is already too far.
    const struct {
        float dx, dy;
        bool matched;
    } cases[] = {{0.09f, 0, true}, {0, -0.09f, true},     {0.06f, 0.06f, true},
                 {0.1f, 0, false}, {0.08f, 0.08f, false}, {0.5f, 0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.dx) + ", " + std::to_string(k.dy));
        CampaignModel& c = DO::Campaign();
        c.availableItems = {"Roadblock"};
        c.stageItems = {{"Roadblock", {1 + k.dx, -1 + k.dy}, ""}};
        Tool* tool = Spawn("Tools/Roadblock", Vec2(1, -1))->GetComponent<Tool>();
        tool->Placed();
        tool->Die();
        EXPECT_EQ(c.stageItems.empty(), k.matched);
        EXPECT_EQ(c.availableItems, std::vector<std::string>{"Roadblock"}) << "the spare stays";
        // Removed at once rather than after its last 0.1 s, so the next case starts without it.
        world->DestroyImmediate(tool->gameObject());
    }
}

TEST_F(Hazards, APlaygroundToolDyingLeavesTheCampaignAlone) {
    Controller(1, true);
    CampaignModel& c = DO::Campaign();
    c.availableItems = {"Roadblock"};
    c.stageItems = {{"Roadblock", {1, -1}, ""}};
    Tool* tool = Spawn("Tools/Roadblock", Vec2(1, -1))->GetComponent<Tool>();
    tool->damageable = true;
    tool->Placed();
    tool->Hurt(1e6f);
    // The entry lies exactly on the tool, so in the campaign this death would have removed it.
    EXPECT_EQ(c.stageItems.size(), 1u);
    EXPECT_EQ(c.availableItems.size(), 1u);
}

TEST_F(Hazards, TheGhostTurnsRedOnlyForWhatBlocksItAndKeepsItsAuthoredCollider) {
    Tool* ghost = Spawn("Tools/Roadblock", Vec2(0, -1.3f))->GetComponent<Tool>();
    // The roadblock is solid as authored. colIsTrigger remembers that, so that Placed() can undo
    // the trigger state OnPlace() sets.
    ASSERT_TRUE(ghost->col && !ghost->colIsTrigger);
    ghost->OnPlace();
    EXPECT_TRUE(ghost->col->isTrigger) << "the ghost pushes nothing";
    auto tint = [&] { return ghost->spriteRenderers.front()->color; };
    EXPECT_TRUE(Same(tint(), ghost->onPlaceColor));
    // The handlers are called directly with these colliders, so only the tag matters and not where
    // the objects are.
    auto other = [&](const std::string& tag) {
        GameObject* o = world->CreateObject("Other " + tag);
        o->SetTag(tag);
        return o->AddComponent<BoxCollider>();
    };
    for (const char* tag : {"Ground", "Pet", "PlayerRestrictedArea"}) {
        ghost->OnTriggerEnter(other(tag));
        EXPECT_TRUE(ghost->placeable) << tag;
        EXPECT_EQ(ghost->contactCount, 0) << tag;
    }
    Collider* zombie = other("Zombie");
    Collider* tool = other("Player");
    // Overlaps are counted, not just noted: two enter, and the ghost must stay red until both have
    // left. With a mere flag the first exit would already allow placing.
    ghost->OnTriggerEnter(zombie);
    ghost->OnTriggerEnter(tool);
    EXPECT_FALSE(ghost->placeable);
    EXPECT_TRUE(Same(tint(), Color(1, 0, 0, 1)));
    ghost->OnTriggerExit(zombie);
    EXPECT_FALSE(ghost->placeable) << "one still overlaps";
    ghost->OnTriggerExit(tool);
    EXPECT_TRUE(ghost->placeable);
    EXPECT_TRUE(Same(tint(), ghost->onPlaceColor));

    ghost->Placed();
    EXPECT_FALSE(ghost->col->isTrigger) << "solid again";
    // Back to plain white, not to the tint of a ghost that may be placed.
    EXPECT_TRUE(Same(tint(), Color(1, 1, 1, 1)));
    ghost->OnTriggerEnter(zombie);
    EXPECT_TRUE(ghost->placeable) << "a placed tool counts no overlaps";

    // The opposite case: had Placed() simply switched the trigger off, the spikes would turn into
    // a solid wall.
    Tool* spikes = Spawn("Tools/SpikeBarrier", Vec2(3, -1.3f))->GetComponent<Tool>();
    ASSERT_TRUE(spikes->colIsTrigger);
    spikes->OnPlace();
    spikes->Placed();
    EXPECT_TRUE(spikes->col->isTrigger) << "a trigger as authored stays one";
}

TEST_F(Hazards, AThrownObjectThatTouchesNothingIsGoneAfterTenSeconds) {
    GameObject* o = world->CreateObject("Stone");
    o->SetActive(false);
    auto* rb = o->AddComponent<Rigidbody>();
    // Without gravity it can't fall onto anything, so only the timer can end it.
    rb->SetGravityScale(0);
    o->AddComponent<CircleCollider>()->radius = 0.05f;
    auto* thrown = o->AddComponent<ThownObject>();
    EXPECT_EQ(thrown->destoryAfter, 10);
    o->SetActive(true);
    // A Ref turns false once its object is destroyed, so it can still be asked at the end, when
    // the plain pointer can't be used.
    Ref<GameObject> ref(o);
    Seconds(9.9f);
    EXPECT_TRUE(ref) << "still flying";
    EXPECT_FALSE(thrown->activated);
    // 9.9 s and 0.2 s make 10.1 s, just past the limit.
    Seconds(0.2f);
    EXPECT_FALSE(ref);
}

TEST_F(Hazards, TheDuckKeepsQuietCloseToItsLastSoundInPlaceOrTime) {
    // The template's sounds on a duck without a body (one that never comes to rest).
    auto* authored = world->content()
                         .LoadTemplate("Thrown/DuckGrenade")
                         ->GetComponentInChildren<DuckGrenade>(true);
    ASSERT_NE(authored, nullptr);
    GameObject* carrier = world->CreateObject("Carrier");
    GameObject* o = world->CreateObject("Duck", carrier);
    // Clips and audio source are attached before the duck becomes active.
    o->SetActive(false);
    auto* duck = o->AddComponent<DuckGrenade>();
    duck->audioSource = o->AddComponent<AudioSource>();
    duck->bounceHardAudioClips = authored->bounceHardAudioClips;
    duck->bounceSoftAudioClips = authored->bounceSoftAudioClips;
    o->SetActive(true);
    Seconds(0.5f);
    // Each bounce against one sounded bounce: how long ago and how far from it.
    const struct {
        float ago, distance;
        bool sounds;
    } bounces[] = {{0.5f, 1, true},     {0.5f, 0.04f, false}, {0.5f, 0.05f, true},
                   {0.2f, 0.3f, false}, {0.25f, 0.3f, true},  {0.1f, 2, false}};
    for (const auto& b : bounces) {
        SCOPED_TRACE("ago " + std::to_string(b.ago) + " distance " + std::to_string(b.distance));
        Vec3 at = o->position();
        // Time and place are both written anew for each row, so a bounce that sounded before has
        // no effect on the next one.
        duck->lastBounceSoundTime = Time::time() - b.ago;
        duck->lastBounceSoundPos = Vec2(at.x - b.distance, at.y);
        EXPECT_EQ(duck->BounceSound(), b.sounds);
        if (b.sounds) EXPECT_FLOAT_EQ(duck->lastBounceSoundTime, Time::time());
    }
}

TEST_F(Hazards, ABananaHealsInTheCampaignOnly) {
    // Eating gives 30 health up to the maximum: 95 + 30 is cut to 100, and 50 + 30 is 80.
    EXPECT_FLOAT_EQ(Banana::HealthAfterEating(95, 100), 100);
    EXPECT_FLOAT_EQ(Banana::HealthAfterEating(50, 100), 80);
    for (bool playground : {false, true}) {
        CampaignGame* game = Controller(1, playground);
        DO::Campaign().playerHealth = 95;
        DO::Campaign().playerMaxHealth = 100;
        // The healing happens as the banana spawns, with no further call, so controller and health
        // have to be set before this line.
        GameObject* banana = Spawn("Thrown/Banana", Vec2(0, -1));
        EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, playground ? 95 : 100);
        world->DestroyImmediate(banana);
        world->DestroyImmediate(game->gameObject());
    }
}

TEST_F(Hazards, APeelTripsTwoStandingZombiesAndACrawlerWalksOver) {
    GameObject* peel = Spawn("Thrown/Banana", Vec2(0, -1.4f));
    auto* banana = peel->GetComponent<Banana>();
    Ref<GameObject> ref(peel);
    // The banana needs about three seconds before it counts as a settled peel, which shows in its
    // layer.
    Seconds(3.1f);
    EXPECT_EQ(peel->layer(), Layers::NameToLayer("Peel")) << "settled";
    Zombie* crawler = StandInZombie(Vec2(0.1f, peel->position().y), 100, 100);
    crawler->isStandable = false;
    // 0.5 above the peel is off its line, while 0.3, where the last zombie stands, still counts.
    Zombie* far = StandInZombie(Vec2(0.1f, peel->position().y + 0.5f), 100, 100);
    Zombie* a = StandInZombie(Vec2(0.1f, peel->position().y), 100, 100);
    Zombie* b = StandInZombie(Vec2(0.1f, peel->position().y + 0.3f), 100, 100);
    for (Zombie* z : {crawler, far})
        banana->OnTriggerEnter(z->gameObject()->GetComponent<Collider>());
    EXPECT_EQ(banana->count, 0) << "a crawler and a zombie off the peel's line pass";
    banana->OnTriggerEnter(a->gameObject()->GetComponent<Collider>());
    EXPECT_EQ(banana->count, 1);
    EXPECT_TRUE(ref);
    banana->OnTriggerEnter(b->gameObject()->GetComponent<Collider>());
    // The second victim uses the peel up, but it is only removed in a later frame, so count can
    // still be read here.
    EXPECT_EQ(banana->count, 2);
    Seconds(0.05f);
    EXPECT_FALSE(ref) << "worn out after max";
}

// KnockdownAnimation does more than pick a name: for a zombie on the left of the blast it also
// sets the blast's force to 0. The order of the calls is therefore the point of the test, with the
// right-hand zombie asked before and after.
TEST_F(Hazards, TheFirstZombieOnThePlayersSideSpendsThePushForTheRest) {
    Zombie* near = StandInZombie(Vec2(-1, -1.4f), 100, 100);
    Zombie* far = StandInZombie(Vec2(1, -1.4f), 100, 100);
    Explosion* blast = Blast(Vec2(0, -1.4f));
    EXPECT_EQ(blast->KnockdownAnimation(*far), "knockback") << "before: a push";
    EXPECT_EQ(blast->force, 1000);
    EXPECT_EQ(blast->KnockdownAnimation(*near), "fallDownFront");
    EXPECT_EQ(blast->force, 0);
    EXPECT_EQ(blast->KnockdownAnimation(*far), "knockback");
    EXPECT_EQ(blast->force, 0) << "no push for anyone after";
}

TEST_F(Hazards, SurvivorsFallByTheBlastAgainstTheirKindsHealth) {
    // The blast's 10 damage is divided by the kind's health, and the limit is 0.7: 10 / 14.3 is
    // about 0.699 and only knocks back, 10 / 14.2 is about 0.704 and throws the zombie down.
    const struct {
        float kindHealth;
        const char* animation;
    } cases[] = {
        {15, "knockback"}, {14.3f, "knockback"}, {14.2f, "fallDownBack"}, {10, "fallDownBack"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kindHealth);
        // The body has 100 health whatever the kind, so the zombie survives in each case and ends
        // at 90.
        Zombie* z = StandInZombie(Vec2(1, -1.4f), c.kindHealth, 100);
        Explosion* blast = Blast(Vec2(0, -1.4f), 10);
        EXPECT_EQ(blast->KnockdownAnimation(*z), c.animation);
        blast->HitZombie(z);
        EXPECT_FLOAT_EQ(z->body->health, 90);
        for (auto& part : z->body->bodyParts) {
            // Survivors' limbs get a share between 0.1 and 0.5; for a killed zombie, tested
            // further down, the range is 0.2 to 1.
            EXPECT_GE(part->damageShare, 0.1f);
            EXPECT_LE(part->damageShare, 0.5f);
        }
    }
}

TEST_F(Hazards, CratersStayButNoMoreThanTheQuotaPileUp) {
    GameObject* crater = world->content().LoadTemplate("Hazards/Crater");
    ASSERT_NE(crater, nullptr);
    auto craters = [&] {
        int n = 0;
        for (const GameObject* root : world->Roots()) n += root->name() == "Crater(Clone)";
        return n;
    };
    // The quota is static, so the old value is kept and put back at the end for the tests that
    // follow.
    const int quota = SwapPool::quota;
    SwapPool::quota = 3;
    for (int i = 0; i < 5; ++i) {
        GameObject* o = world->CreateObject("TestBlast");
        o->SetActive(false);
        o->SetPosition(Vec3(static_cast<float>(i), -1.4f, 0));
        o->AddComponent<Explosion>()->holeTemplate = crater;
        o->SetActive(true);
        Seconds(0.1f);
        // With a quota of 3 the count goes 1, 2, 3, 3, 3: from the fourth blast on, a new crater
        // takes the place of one already there.
        EXPECT_EQ(craters(), std::min(i + 1, 3)) << "blast " << i;
    }
    Seconds(7);
    EXPECT_EQ(craters(), 3) << "the blasts go, their craters stay";
    SwapPool::quota = quota;
}

TEST_F(Hazards, ABlastOfTenKillsATenHealthZombieAndWalksItsLimbsUpToATornOne) {
    Zombie* whole = StandInZombie(Vec2(1, -1.4f), 100, 10);
    // Same limbs in another order, with the chest last, so that it comes after the gap made on the
    // next line.
    Zombie* torn = StandInZombie(Vec2(1, -1.4f), 100, 10, {"HeadRb", "LeftThighRb", "ChestRb"});
    // The destroyed thigh leaves an empty Ref in the list, which keeps its three places. The walk
    // over the limbs stops at that null.
    world->DestroyImmediate(torn->body->bodyParts[1]->gameObject());  // the thigh is gone
    // The limbs as they stand (a dead body lets go of its limb components).
    std::vector<BodyPart*> wholeLimbs, tornLimbs;
    for (auto& r : whole->body->bodyParts) wholeLimbs.push_back(r.get());
    for (auto& r : torn->body->bodyParts) tornLimbs.push_back(r.get());
    ASSERT_EQ(tornLimbs.size(), 3u);
    ASSERT_EQ(tornLimbs[1], nullptr);
    // Taken before the blast for the same reason as the limbs: afterwards they can't be reached
    // through the body.
    Rigidbody* wholeChest = wholeLimbs[0]->rb.get();
    Rigidbody* tornChest = tornLimbs[2]->rb.get();
    // Both bodies have 10 health, so 10 damage brings them to exactly 0.
    Explosion* blast = Blast(Vec2(0, -1.4f), 10);
    blast->HitZombie(whole);
    blast->HitZombie(torn);
    EXPECT_TRUE(whole->body->isDead) << "health 0 is dead";
    for (BodyPart* part : wholeLimbs) {
        EXPECT_GE(part->damageShare, 0.2f);
        EXPECT_LE(part->damageShare, 1.0f);
    }
    EXPECT_TRUE(torn->body->isDead);
    EXPECT_GE(tornLimbs[0]->damageShare, 0.2f) << "the head, before the gap";
    // Zero is the share of a limb the blast never reached.
    EXPECT_EQ(tornLimbs[2]->damageShare, 0) << "the chest, after it, is skipped";
    Seconds(0.1f);
    Vec2 flung = wholeChest->velocity();
    Vec2 still = tornChest->velocity();
    // Compared with the other chest plus a margin instead of with zero, because a dead body's
    // limbs may move without any push.
    EXPECT_GT(flung.Length(), still.Length() + 0.5f) << "only the walked chest is flung";
}

TEST_F(Hazards, AMineArmsOnlyOncePlacedAndGoesOffAfterItsZombieLeft) {
    Controller(1, false);
    GameObject* mine = Spawn("Tools/ClaymoreMine", Vec2(0, -1.4f));
    Tool* tool = mine->GetComponent<Tool>();
    auto* device = mine->GetComponentInChildren<ExplosiveDevice>();
    ASSERT_NE(device, nullptr);
    // As a ghost, the mine has the zombie beside it for a full second, so a sensor that was
    // already awake would have armed.
    tool->OnPlace();
    Zombie* z = StandInZombie(Vec2(0.1f, -1.4f), 100, 1000);
    Seconds(1);
    EXPECT_FALSE(device->actived) << "a ghost never arms";
    tool->Placed();
    world->Frame(0.02f);  // the sensor wakes up and sees the zombie
    world->Frame(0.02f);
    EXPECT_TRUE(device->actived) << "armed on the next step";
    // Once armed, the fuse runs on by itself; leaving the sensor doesn't stop it.
    z->gameObject()->SetPosition(Vec3(5, -1.4f, 0));  // it walks off before the blast
    Ref<GameObject> ref(mine);
    // The fuse time comes from the device, with 0.2 s on top for the tool to be removed.
    Seconds(device->delay + 0.2f);
    EXPECT_FALSE(ref) << "gone off and removed as a tool";
    bool blasted = false;
    // The mine itself is gone by now, so the blast is looked for in the world, and only active
    // ones count.
    for (Explosion* e : world->FindObjectsOfType<Explosion>())
        blasted |= e->gameObject()->activeSelf();
    EXPECT_TRUE(blasted);
}

TEST_F(Hazards, AMortarWaitsForZombiesAndLandsBesideThePlayerWhenItsTargetsDied) {
    CampaignGame* game = Controller(1, false);
    StandInPlayer(Vec2(-2, -1.4f));
    GameObject* o = Spawn("Tools/Mortar", Vec2(-3, -1.4f));
    auto* mortar = o->GetComponent<Mortar>();
    // Equal limits take the chance out of the interval, and a zero radius below takes the scatter
    // out of the landing point, so times and positions can be checked exactly.
    mortar->minInterval = mortar->maxInterval = 2;
    mortar->launchDuration = 1;
    mortar->radius = Vec2(0, 0);
    // The countdown running since the spawn was drawn from the old limits; this draws it again
    // from the new ones.
    mortar->ScheduleNextLaunch();
    auto blasts = [&] {
        int n = 0;
        for (Explosion* e : world->FindObjectsOfType<Explosion>())
            n += e->gameObject()->name() == "Explosion(Clone)";
        return n;
    };
    // More than two intervals of 2 s pass, so it is the lack of targets and not the countdown that
    // holds back the shell.
    Seconds(5);
    EXPECT_EQ(blasts(), 0) << "no zombies: no shell";
    Zombie* z = StandInZombie(Vec2(4, -1.4f), 100, 100);
    // The controller's list is where the mortar finds its targets; without this entry the zombie
    // would go unnoticed.
    game->zombies.emplace_back(z);
    float countdown = mortar->launchCountdown;
    Seconds(countdown - 0.1f);
    // A pending "Exploe" call stands for a shell in the air, so checks 0.1 s before and after the
    // countdown's end frame the launch.
    EXPECT_FALSE(mortar->IsInvoking("Exploe")) << "the first launch waits out the countdown";
    Seconds(0.2f);
    EXPECT_TRUE(mortar->IsInvoking("Exploe")) << "launched";
    game->zombies.clear();  // its target dies in flight
    world->DestroyImmediate(z->gameObject());
    // The flight lasts 1 s, and the launch was up to 0.1 s ago.
    Seconds(1.1f);
    ASSERT_EQ(blasts(), 1);
    for (Explosion* e : world->FindObjectsOfType<Explosion>()) {
        Vec3 at = e->gameObject()->position();
        // With its targets gone the shell comes down at the player, x = -2, plus the mortar's
        // offset; the height is also kept between minY and maxY.
        EXPECT_NEAR(at.x, -2 + mortar->offset.x, 1e-3f) << "beside the player";
        EXPECT_NEAR(at.y, std::clamp(-1.4f + mortar->offset.y, mortar->minY, mortar->maxY), 1e-3f);
    }
}

TEST_F(Hazards, AStunBlastReplacesAnEarlierStunAndActsOnlyInItsFirstFifthOfASecond) {
    Zombie* z = StandInZombie(Vec2(0, -1.4f), 100, 100);
    Collider* feet = z->gameObject()->GetComponent<Collider>();
    GameObject* o = world->CreateObject("Flash");
    o->SetActive(false);
    auto* stun = o->AddComponent<StunExplosion>();
    // Equal limits make the stun exactly 1 s.
    stun->minStunTime = stun->maxStunTime = 1;
    o->SetActive(true);
    z->flummoxUntil = Time::time() + 30;  // a long stun from before
    stun->OnTriggerEnter(feet);
    // The new end time overwrites the old one; keeping the later of the two would leave almost 30
    // s.
    EXPECT_FLOAT_EQ(z->flummoxUntil, Time::time() + 1) << "replaced, though shorter";
    // Refers to the component and not to its object, because only the component removes itself.
    Ref<StunExplosion> ref(stun);
    Seconds(0.25f);
    EXPECT_FALSE(ref) << "the stun part is gone after 0.2 s";
    EXPECT_TRUE(world->Find("Flash")) << "the flash it sat on stays";
}
