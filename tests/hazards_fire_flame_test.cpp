// The flamethrower's flames: the stream from the real template burning the limbs in its reach, what
// one flame does to each kind of limb it meets, and hits without a contact point (a flame's, a fire
// spit's) that leave a body without health.
#include <gtest/gtest.h>

#include <string>

#include "bodies/body_part_burner.h"
#include "bodies/body_part_fire.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "hazards/burning_area.h"
#include "hazards/flamethower_fire.h"
#include "support/armoury.h"
#include "support/burning_street.h"
#include "weapons/bullet_fire.h"

using namespace engine;

namespace deadlanes::testing {
namespace {

using FlameStream = Armoury;

// Fired for half a second at a limb 2 m off, the stream's flames keep hitting it and set it burning
// once, with the flame's own fire; a limb beyond the stream's reach is left alone. The flames are
// gone soon after the trigger is let go.
TEST_F(FlameStream, SetsTheLimbsInItsReachBurningOnce) {
    Weapon* w = Hold("Flamethrower");
    ASSERT_TRUE(w->bulletFire->isParticles());
    ASSERT_NE(w->projectileObject.get(), nullptr);
    auto* flame = w->projectileObject->GetComponent<FlamethowerFire>();
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->weapon.get(), w) << "each flame deals its own gun's hit";
    Vec3 m = w->bulletFire->gameObject()->position();
    BodyPart* near = Limb(m.x + 2, 10);
    BodyPart* far = Limb(m.x + 6, 10);
    w->OpenFire();
    Seconds(0.5f);
    EXPECT_TRUE(w->bulletFire->ps->IsPlaying());
    EXPECT_GT(Count("FlameShot(Clone)"), 3) << "flames in the air";
    ASSERT_NE(near->onFire.get(), nullptr);
    EXPECT_FLOAT_EQ(near->onFire->damage, flame->damage);
    EXPECT_GT(near->hitCount, 3) << "the flames keep hitting";
    EXPECT_EQ(near->gameObject()->GetComponentsInChildren<BodyPartFire>().size(), 1u)
        << "a burning limb is not set on fire again";
    EXPECT_EQ(far->hitCount, 0) << "out of reach";
    EXPECT_GT(Count("FlameLick(Clone)"), 0) << "a flash where the flames meet the limb";
    w->Stop();
    EXPECT_FALSE(w->bulletFire->ps->IsEmitting());
    Seconds(0.7f);
    EXPECT_EQ(Count("FlameShot(Clone)"), 0);
}

class Flame : public BurningStreet {
  protected:
    FlamethowerFire* MakeFlame(Weapon* w, float passChance) {
        GameObject* o = world->CreateObject("Flame");
        o->SetActive(false);
        o->SetPosition(Vec3(-30, 5, 0));
        auto* f = o->AddComponent<FlamethowerFire>();
        f->weapon = w;
        f->fire = world->content().LoadTemplate("Bodies/ZombieFire");
        f->burst = world->content().LoadTemplate("Hazards/FlameLick");
        f->damage = 4;
        f->fireChance = 1;
        f->passChance = passChance;
        o->SetActive(true);
        return f;
    }
};

// One flame against each kind of limb: what it deals, whether the limb catches, and whether the
// flame is spent on it. It flashes on every limb it touches.
TEST_F(Flame, HitsBurnsAndIsSpentOrFliesOnByTheLimb) {
    Weapon* w = LooseWeapon("Flamethrower");
    ASSERT_NE(w, nullptr);
    const struct {
        const char* what;
        float damageRatio;
        bool fireproof;
        bool burning;
        float passChance;
        float dealt;  // times the weapon's damage
        bool catches;
        bool spent;
    } cases[] = {
        {"catches, and the flame is spent", 1, false, false, 0, 1, true, true},
        {"catches, and the flame flies on", 1, false, false, 1, 1, true, false},
        {"damage ratio 0.5: hit, never alight, never spends it", 0.5f, false, false, 0, 0.5f, false,
         false},
        {"burning already: hit, and it flies on", 1, false, true, 0, 1, false, false},
        {"fireproof: no hit, and it flies on", 1, true, false, 0, 0, false, false},
    };
    float x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Zombie* z = StandInZombie(Vec2(x += 3, LaneY(3)));
        BodyPart* limb = Limbs(z)[0];
        limb->damageRatio = c.damageRatio;
        limb->isFireproof = c.fireproof;
        BodyPartFire* old = nullptr;
        if (c.burning) {
            BurningArea::Ignite(*limb, world->content().LoadTemplate("Bodies/ZombieFire"), 1);
            old = limb->onFire.get();
        }
        FlamethowerFire* flame = MakeFlame(w, c.passChance);
        Ref<GameObject> flying(flame->gameObject());
        const int flashes = Roots("FlameLick(Clone)");
        const float health = z->body->health;
        flame->OnTriggerEnter(limb->gameObject()->GetComponent<Collider>());
        EXPECT_FLOAT_EQ(health - z->body->health, c.dealt * w->damage);
        if (c.burning)
            EXPECT_EQ(limb->onFire.get(), old);
        else
            EXPECT_EQ(static_cast<bool>(limb->onFire), c.catches);
        if (c.catches) EXPECT_FLOAT_EQ(limb->onFire->damage, flame->damage);
        Seconds(0.02f);
        EXPECT_EQ(!flying, c.spent);
        EXPECT_GE(Roots("FlameLick(Clone)"), std::max(flashes, 1)) << "it flashed";
        if (flying) world->Destroy(flying.get());
    }
}

// A hit without a contact point that leaves a body without health kills it, from a flame or a fire
// spit alike, on a limb that can burn or one that cannot; still without blood.
TEST_F(Flame, AHitThatLeavesNoHealthKillsTheBodyQuietly) {
    Weapon* w = LooseWeapon("Flamethrower");
    GameObject* spitter = world->CreateObject("Spit");
    auto* burner = spitter->AddComponent<BodyPartBurner>();
    burner->weapon = w;
    burner->burningChance = 1;
    burner->burningLimit = 100;
    burner->fire = world->content().LoadTemplate("Bodies/ZombieFire");
    GameObject* blood = world->content().LoadTemplate("Bodies/BloodBurst");
    ASSERT_NE(blood, nullptr);
    float x = 0;
    for (bool byFlame : {true, false})
        for (float ratio : {1.0f, 0.5f}) {
            SCOPED_TRACE(std::string(byFlame ? "a flame" : "a fire spit") + ", damage ratio " +
                         std::to_string(ratio));
            Zombie* z = StandInZombie(Vec2(x += 3, LaneY(3)), w->damage * ratio - 0.01f);
            BodyPart* limb = Limbs(z)[0];
            limb->damageRatio = ratio;
            limb->struckEffect = blood;
            Collider* col = limb->gameObject()->GetComponent<Collider>();
            if (byFlame)
                MakeFlame(w, 1)->OnTriggerEnter(col);
            else
                burner->OnTriggerEnter(col);
            EXPECT_LE(z->body->health, 0);
            EXPECT_TRUE(z->body->isDead);
        }
    Seconds(0.1f);
    EXPECT_EQ(Roots("BloodBurst(Clone)"), 0) << "no blood";
}

}  // namespace
}  // namespace deadlanes::testing
