// How the dead and the wounded look: corpses lie down on the street, every kind dresses a crowd
// from its wardrobe and shuts its eyes in death, torn limbs leave stumps, burning limbs char.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/body_part_fire.h"
#include "bodies/random_blood.h"
#include "bodies/zombie.h"
#include "bodies/zombie_looks.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "support/lane_four_street.h"
#include "tools/swap_pool.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

using Looks = deadlanes::testing::LaneFourStreet;

// How far the chest lies from flat on the street, in degrees (0: flat, 90: upright).
float ChestFromFlat(GameObject* root) {
    Vec2 up = root->Find("ChestRb")->up();
    return std::fabs(90 - std::fabs(std::atan2(-up.x, up.y) * 57.29578f));
}

const SpriteRenderer* LimbSprite(GameObject* root, const char* path) {
    GameObject* o = ZombieLooks::Limb(root, path);
    return o ? o->GetComponent<SpriteRenderer>() : nullptr;
}

const char* const kKinds[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute", "ZombieVomiter",
                              "ZombieRider"};
const char* const kEveryKind[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute",
                                  "ZombieVomiter", "ZombieRider",  "ZombieDog"};

}  // namespace

// However a zombie dies (dropped where it stands, shot from either side, in the head, kicked up,
// blown up) and wherever its walk was, its corpse ends lying on the street: no torso left
// sitting up on its hips, kneeling or propped on its own folded legs, no dog left standing.
TEST_F(Looks, CorpsesLieDownOnTheStreet) {
    struct Death {
        const char* name;
        Vec2 chestPush, headPush;
    };
    const Death deaths[] = {{"dropped", {0, 0}, {0, 0}},
                            {"shot from the front", {600, 0}, {0, 0}},
                            {"shot from behind", {-600, 0}, {0, 0}},
                            {"hard shot", {1500, 0}, {0, 0}},
                            {"light shot", {250, 0}, {0, 0}},
                            {"shot in the head", {0, 0}, {300, 0}},
                            {"head from behind", {0, 0}, {-300, 0}},
                            {"kicked up", {0, 0}, {150, 300}},
                            {"blown up", {400, 800}, {0, 0}}};
    for (const char* kind : kKinds)
        for (const Death& d : deaths)
            for (float walked : {0.35f, 0.6f, 0.85f}) {
                SCOPED_TRACE(std::string(kind) + " " + d.name + " after " + std::to_string(walked) +
                             " s");
                Zombie* z = Spawn(kind, 4);
                ASSERT_NE(z, nullptr);
                Seconds(walked);
                z->body->Die();
                GameObject* root = z->gameObject();
                root->Find("ChestRb")->GetComponent<Rigidbody>()->AddForce(d.chestPush);
                root->Find("ChestRb/HeadRb")->GetComponent<Rigidbody>()->AddForce(d.headPush);
                Seconds(4.5f);  // the limbs still fall; their physics goes at 5 s
                EXPECT_LT(ChestFromFlat(root), 30);
                Destroy(root);
                Seconds(0.05f);
            }
    // The dog's back stays up as it lies; its legs fold or splay out instead of holding it up.
    const float street = Ground::groundColliders[3]->position().y;
    for (const Death& d : deaths)
        for (float walked : {0.35f, 0.85f}) {
            SCOPED_TRACE(std::string("dog ") + d.name + " after " + std::to_string(walked) + " s");
            Zombie* z = Spawn("ZombieDog", 4);
            ASSERT_NE(z, nullptr);
            Seconds(walked);
            z->body->Die();
            GameObject* chest = z->gameObject()->Find("DogBody/ChestRb");
            chest->GetComponent<Rigidbody>()->AddForce(d.chestPush + d.headPush);
            Seconds(4.5f);
            EXPECT_LT(chest->position().y - street, 0.23f) << "the chest is 0.3 thick";
            Destroy(z->gameObject());
            Seconds(0.05f);
        }
}

// Thirty walkers spawned at one point (as a wave comes in while the player stands) wear many
// different shirts, trousers and faces, each limb dressed from the same pick (a shirt's sleeves,
// a face's hands); the same seed dresses the same crowd again.
TEST_F(Looks, AWaveIsACrowdThatASeedDressesTheSameAgain) {
    auto dress = [&](std::vector<std::string>& out) {
        std::set<int> shirts, faces;
        std::set<std::string> people;
        for (int i = 0; i < 30; ++i) {
            Zombie* z = Spawn("ZombieWalking", 5);
            ASSERT_NE(z, nullptr);
            GameObject* root = z->gameObject();
            auto* looks = root->GetComponent<ZombieLooks>();
            ASSERT_NE(looks, nullptr);
            ASSERT_GE(looks->shirt, 0);
            ASSERT_GE(looks->face, 0);
            EXPECT_EQ(LimbSprite(root, "ChestRb")->sprite, looks->shirts[looks->shirt]);
            EXPECT_EQ(LimbSprite(root, "ChestRb/RightArmRb")->sprite, looks->sleeves[looks->shirt]);
            EXPECT_EQ(LimbSprite(root, "LeftThighRb/CalfRb")->sprite,
                      looks->trouserLegs[looks->trouser]);
            EXPECT_EQ(LimbSprite(root, "ChestRb/HeadRb")->sprite, looks->faces[looks->face]);
            EXPECT_EQ(LimbSprite(root, "ChestRb/LeftArmRb/ForearmRb")->sprite,
                      looks->hands[looks->face]);
            shirts.insert(looks->shirt);
            faces.insert(looks->face);
            std::string who = std::to_string(looks->shirt) + "/" + std::to_string(looks->trouser) +
                              "/" + std::to_string(looks->face);
            people.insert(who);
            out.push_back(who);
            Destroy(root);
        }
        EXPECT_GE(shirts.size(), 6u);
        EXPECT_GE(faces.size(), 10u);
        EXPECT_GE(people.size(), 25u) << "a crowd, not a wall of clones";
        Seconds(0.05f);
    };
    std::vector<std::string> first, again;
    dress(first);
    TearDown();  // the same street from the same seed, as a second run
    SetUp();
    dress(again);
    EXPECT_EQ(first, again);
}

// Every kind's wardrobe pairs up: a sleeve for each shirt, a calf for each pair of trousers, a
// face with shut eyes (and, for the two-legged, a hand) for each face, and every name is a
// sprite; a dead zombie of each kind shuts its eyes.
TEST_F(Looks, EveryWardrobePairsUpAndEveryKindShutsItsEyes) {
    for (const char* kind : kEveryKind) {
        SCOPED_TRACE(kind);
        GameObject* t = world->content().LoadTemplate(std::string("Zombies/") + kind);
        ASSERT_NE(t, nullptr);
        auto* looks = t->GetComponent<ZombieLooks>();
        ASSERT_NE(looks, nullptr);
        EXPECT_FALSE(looks->faces.empty());
        EXPECT_EQ(looks->sleeves.size(), looks->shirts.size());
        EXPECT_EQ(looks->trouserLegs.size(), looks->trousers.size());
        if (!looks->hands.empty()) EXPECT_EQ(looks->hands.size(), looks->faces.size());
        EXPECT_EQ(looks->deadFaces.size(), looks->faces.size());
        for (auto* list : {&looks->shirts, &looks->sleeves, &looks->trousers, &looks->trouserLegs,
                           &looks->faces, &looks->hands, &looks->deadFaces})
            for (const Sprite* s : *list) EXPECT_NE(s, nullptr);

        Zombie* z = Spawn(kind, 3);
        ASSERT_NE(z, nullptr);
        Ref<ZombieLooks> copy = z->GetComponent<ZombieLooks>();
        const std::string head = copy->rig + "ChestRb/HeadRb";
        Seconds(0.1f);
        EXPECT_EQ(LimbSprite(z->gameObject(), head.c_str())->sprite, copy->faces[copy->face]);
        z->body->Die();
        Seconds(0.1f);
        EXPECT_EQ(LimbSprite(z->gameObject(), head.c_str())->sprite, copy->deadFaces[copy->face]);
        Destroy(z->gameObject());
        Seconds(0.05f);
    }
}

// A torn-off forearm leaves a stump at the elbow and carries one on its own torn end; a burst
// head leaves one on the neck.
TEST_F(Looks, TornAndBurstLimbsLeaveStumps) {
    Zombie* z = Spawn("ZombieWalking", 3);
    ASSERT_NE(z, nullptr);
    Seconds(0.1f);
    GameObject* root = z->gameObject();
    GameObject* upperArm = root->Find("ChestRb/RightArmRb");
    GameObject* forearm = upperArm->Find("ForearmRb");
    ASSERT_NE(forearm, nullptr);
    forearm->GetComponent<BodyPart>()->Break(Vec2(50, 50));
    Seconds(0.05f);
    GameObject* elbow = upperArm->Find("Stump");
    ASSERT_NE(elbow, nullptr);
    EXPECT_EQ(elbow->GetComponent<SpriteRenderer>()->sprite, Sprite::Find("Stump"));
    EXPECT_GT(elbow->GetComponent<SpriteRenderer>()->sortingOrder,
              upperArm->GetComponent<SpriteRenderer>()->sortingOrder)
        << "drawn over the arm";
    int flyingStumps = 0;
    for (GameObject* o : world->Roots())
        if (o->name().rfind("ForearmRb", 0) == 0 && o->Find("Stump")) ++flyingStumps;
    EXPECT_EQ(flyingStumps, 1) << "the torn forearm's own end";

    GameObject* chest = root->Find("ChestRb");
    chest->Find("HeadRb")->GetComponent<BodyPart>()->Explode(Vec2(3, 1.5f));
    Seconds(0.05f);
    EXPECT_EQ(chest->Find("HeadRb"), nullptr);
    EXPECT_NE(chest->Find("Stump"), nullptr) << "the neck";
}

// A burning limb chars toward black while it burns; when the fire goes out its glow, smoke and
// embers stop with the flames.
TEST_F(Looks, ABurningLimbCharsAndItsSmokeGoesOutWithIt) {
    Zombie* z = Spawn("ZombieWalking", 4);
    ASSERT_NE(z, nullptr);
    Seconds(0.1f);
    z->body->health = 1000;
    GameObject* thigh = z->gameObject()->Find("LeftThighRb");
    auto* sr = thigh->GetComponent<SpriteRenderer>();
    const Color before = sr->color;
    GameObject* copy = Instantiate(world->content().LoadTemplate("Bodies/ZombieFire"), thigh);
    Ref<BodyPartFire> fire = copy->GetComponent<BodyPartFire>();
    thigh->GetComponent<BodyPart>()->onFire = fire;
    auto systems = copy->GetComponentsInChildren<ParticleSystem>(true);
    ASSERT_GE(systems.size(), 3u) << "flames with their glow, smoke and embers";
    Seconds(1);
    EXPECT_LT(sr->color.r, before.r);
    Seconds(fire->charTime);
    EXPECT_NEAR(sr->color.r, fire->charColor.r, 0.01f) << "charred through";
    EXPECT_EQ(sr->color.a, before.a);
    for (auto* ps : systems) EXPECT_TRUE(ps->IsEmitting());
    z->body->Die();
    Seconds(5.5f);
    ASSERT_TRUE(fire);
    for (auto* ps : systems) EXPECT_FALSE(ps->IsEmitting()) << ps->gameObject()->name();
}

// Blood pools lie turned a little, sized and mirrored each their own way, within the template's
// ranges, and a stain laid at the same place under the same seed looks the same.
TEST_F(Looks, BloodPoolsLieTurnedSizedAndMirrored) {
    GameObject* decal = world->content().LoadTemplate("Bodies/BloodDecal");
    ASSERT_NE(decal, nullptr);
    auto* recipe = decal->GetComponent<RandomBlood>();
    ASSERT_NE(recipe, nullptr);
    ASSERT_GT(recipe->turn, 0);
    const float scale = decal->localScale().x;
    std::set<int> turns, sizes;
    int mirrored = 0;
    std::vector<float> first;
    for (int pass = 0; pass < 2; ++pass) {
        Random::Seed(3);
        for (int i = 0; i < 20; ++i) {
            GameObject* d = Instantiate(decal, Vec3(0.53f * i, -1.2f, 0), 0);
            float turn = std::remainder(d->rotation(), 360.0f);
            float size = d->localScale().x / scale;
            EXPECT_LE(std::fabs(turn), recipe->turn + 0.01f);
            EXPECT_GE(size, recipe->sizeRange.x - 0.001f);
            EXPECT_LE(size, recipe->sizeRange.y + 0.001f);
            EXPECT_NEAR(d->localScale().y, d->localScale().x, 1e-5f) << "sized, not stretched";
            if (pass == 0) {
                turns.insert(static_cast<int>(turn));
                sizes.insert(static_cast<int>(size * 20));
                mirrored += d->GetComponent<SpriteRenderer>()->flipX ? 1 : 0;
                first.push_back(turn);
            } else {
                EXPECT_FLOAT_EQ(turn, first[static_cast<size_t>(i)]);
            }
            Destroy(d);
        }
    }
    EXPECT_GE(turns.size(), 8u);
    EXPECT_GE(sizes.size(), 8u);
    EXPECT_GT(mirrored, 3);
    EXPECT_LT(mirrored, 17);
}
