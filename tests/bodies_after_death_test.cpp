// What a zombie leaves burning or in the air when it dies: a fire on its limbs burns out about
// 5 s after the death whatever killed it, and vomit still flying hurts nobody.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/body_part_fire.h"
#include "bodies/vomit.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "support/lane_four_street.h"
#include "tools/swap_pool.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

using DeadBodies = deadlanes::testing::LaneFourStreet;

}  // namespace

// A fire on the chest of a zombie that dies by the fire itself or by anything else (a shot, a
// blast): the flames and the crackle go on for about 5 s after the death, then stop for good.
TEST_F(DeadBodies, AFireBurnsOutAboutFiveSecondsAfterAnyDeath) {
    GameObject* flames = world->content().LoadTemplate("Bodies/ZombieFire");
    ASSERT_NE(flames, nullptr);
    for (bool byItsFire : {true, false}) {
        SCOPED_TRACE(byItsFire ? "burnt to death" : "killed while burning");
        Zombie* z = Spawn("ZombieWalking", 4);
        ASSERT_NE(z, nullptr);
        Seconds(0.1f);
        Ref<Body> body = z->body;
        body->health = byItsFire ? 3 : 1000;  // the fire's burns: 1.5, then 2.25
        BodyPart* chest = z->gameObject()->Find("ChestRb")->GetComponent<BodyPart>();
        GameObject* copy = Instantiate(flames, chest->gameObject());
        Ref<BodyPartFire> fire = copy->GetComponent<BodyPartFire>();
        chest->onFire = fire;
        ASSERT_TRUE(fire && fire->ps && fire->audioSource);
        Seconds(1.5f);
        ASSERT_TRUE(fire->ps->IsEmitting());
        ASSERT_TRUE(fire->audioSource->IsPlaying()) << "the first fire on a zombie is heard";
        if (byItsFire) {
            Seconds(0.6f);  // the second burn kills
            ASSERT_TRUE(!body || body->isDead);
        } else {
            body->Die();
        }
        Seconds(4);
        ASSERT_TRUE(fire) << "the fire stays on the corpse";
        EXPECT_TRUE(fire->ps->IsEmitting()) << "still burning 4 s after the death";
        Seconds(2.2f);
        EXPECT_FALSE(fire->ps->IsEmitting()) << "burnt out 6.2 s after the death";
        EXPECT_FALSE(fire->audioSource->IsPlaying());
        Seconds(3);
        ASSERT_TRUE(fire);
        EXPECT_FALSE(fire->ps->IsEmitting()) << "and it stays out";
        Destroy(z->gameObject());
        Seconds(0.1f);
    }
}

// A vomiter shot dead in mid-stream: its last vomit flies on and reaches the chest, also in the
// very step of the death, and hurts nobody.
TEST_F(DeadBodies, TheVomitOfADeadZombieHurtsNobody) {
    Zombie* z = Spawn("ZombieVomiter", 3);
    ASSERT_NE(z, nullptr);
    Seconds(0.1f);
    player->gameObject()->SetPosition(Vec3(0, z->gameObject()->position().y, 0));
    GameObject* rigObject = world->CreateObject("Rig", player->gameObject());
    auto* rig = rigObject->AddComponent<PlayerBody>();
    rig->SetEnabled(false);
    rig->vomitResistance = 0;  // every particle that reaches the chest hurts
    player->body = rig;
    ParticleSystem* ps = z->body->vomitPs.get();
    ASSERT_NE(ps, nullptr);
    auto* vomit = ps->GetComponent<Vomit>();
    ASSERT_NE(vomit, nullptr);
    // The chest: a trigger over the whole stream.
    GameObject* chest = world->CreateObject("ChestRb");
    Vec3 mouth = ps->gameObject()->position();
    chest->SetPosition(Vec3(mouth.x - 1.5f, mouth.y, 0));
    auto* box = chest->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = Vec2(2.4f, 3);
    ps->SetTriggerCollider(0, box);
    ps->Play();
    std::vector<Particle> in;
    int entering = 0;
    for (int i = 0; i < 50 && entering == 0; ++i) {
        world->Frame(0.02f);
        entering = ps->GetTriggerParticles(ParticleTriggerEvent::Enter, in);
    }
    ASSERT_GT(entering, 0);
    ASSERT_LT(DO::Campaign().playerHealth, 10000) << "the living zombie's vomit hurts";

    // The shot lands in the step whose particles reach the chest: the trigger's report of that
    // step comes after the death.
    const float before = DO::Campaign().playerHealth;
    Ref<ParticleSystem> stream = ps;
    z->body->Die();
    vomit->OnParticleTrigger();
    int entered = 0;
    for (int i = 0; i < 100 && stream; ++i) {
        world->Frame(0.02f);
        if (stream) entered += stream->GetTriggerParticles(ParticleTriggerEvent::Enter, in);
    }
    EXPECT_GT(entered, 0) << "vomit in the air reached the chest after the death";
    EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, before);
}
