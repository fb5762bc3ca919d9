// Burning patches on the street: how long they catch limbs and how long they stay, the push of
// their first tenth of a second, which limbs they set alight, the bottle that spreads one on its
// lane wherever it breaks, and the mine whose blast leaves one behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bodies/body_part_fire.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "hazards/burning_area.h"
#include "hazards/explosion.h"
#include "support/burning_street.h"
#include "tools/tool.h"
#include "weapons/molotov.h"

using namespace engine;

namespace deadlanes::testing {
namespace {

class FireArea : public BurningStreet {
  protected:
    BurningArea* Area(Vec2 at, float duration = 1, float fireChance = 1) {
        GameObject* o = Spawn("Hazards/BurningArea", at);
        auto* area = o ? o->GetComponent<BurningArea>() : nullptr;
        if (!area) return nullptr;
        area->duration = duration;
        area->fireChance = fireChance;
        return area;
    }
    static void Enter(BurningArea* area, BodyPart* limb) {
        area->OnTriggerEnter(limb->gameObject()->GetComponent<Collider>());
    }
    static void MoveTo(Zombie* z, Vec2 at) {
        z->gameObject()->SetPosition(Vec3(at.x, at.y, 0));
        Physics::SyncTransforms();
    }
};

// A zombie walking in during the area's second is set alight; one walking in after it is not. The
// patch is gone 3 s later, and the fire it set burns on by itself.
TEST_F(FireArea, CatchesLimbsForItsDurationAndLeavesThreeSecondsLater) {
    const float y = LaneY(3);
    BurningArea* area = Area(Vec2(0, y), 1);
    ASSERT_NE(area, nullptr);
    Ref<GameObject> patch(area->gameObject());
    Zombie* early = StandInZombie(Vec2(20, y));
    Zombie* late = StandInZombie(Vec2(24, y));
    Seconds(0.5f);
    MoveTo(early, Vec2(0, y));
    Seconds(0.1f);
    BodyPart* calf = Limbs(early)[2];
    ASSERT_TRUE(calf->onFire) << "in the fire during its second";
    Seconds(0.6f);  // 1.2 s
    EXPECT_FALSE(area->fireCollider->enabled());
    EXPECT_FALSE(area->ps->IsEmitting()) << "the flames die down";
    MoveTo(late, Vec2(0.3f, y));
    Seconds(0.2f);
    for (BodyPart* limb : Limbs(late)) EXPECT_FALSE(limb->onFire) << limb->gameObject()->name();
    Seconds(2.5f);  // 3.9 s
    EXPECT_TRUE(patch);
    Seconds(0.2f);  // 4.1 s
    EXPECT_FALSE(patch) << "removed 3 s after it stopped";
    const float health = early->body->health;
    ASSERT_TRUE(calf->onFire) << "its fires burn on";
    EXPECT_TRUE(calf->onFire->ps->IsEmitting());
    Seconds(1.05f);
    EXPECT_LT(early->body->health, health) << "and keep burning the body";
}

// The whoosh of the fuel catching throws back what stands in it during its first 0.1 s only; a
// zombie that no weapon knocks back stands. All of them catch fire.
TEST_F(FireArea, PushesOnlyInItsFirstTenthOfASecond) {
    const struct {
        const char* what;
        float enterAt;
        bool knockbackable;
        bool pushed;
    } cases[] = {{"in at 0.04 s", 0.04f, true, true},
                 {"in at 0.2 s", 0.2f, true, false},
                 {"unshakable, in at 0.04 s", 0.04f, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float y = LaneY(3);
        BurningArea* area = Area(Vec2(0, y), 2);
        ASSERT_GT(area->burstForce, 0);
        Zombie* z = StandInZombie(Vec2(40, y));
        z->isWeaponKnockbackable = c.knockbackable;
        Seconds(c.enterAt);
        const float before = Time::time();
        for (BodyPart* limb : Limbs(z)) Enter(area, limb);
        EXPECT_EQ(z->knockbackRestTime > before, c.pushed);
        for (BodyPart* limb : Limbs(z)) EXPECT_TRUE(limb->onFire) << limb->gameObject()->name();
        world->Destroy(area->gameObject());
        world->Destroy(z->gameObject());
        Seconds(0.04f);
    }
}

// Only a limb of a body standing within the patch's own height of it, that can burn and does not
// burn yet, catches fire.
TEST_F(FireArea, SetsAlightOnlyLimbsThatCanBurnWithinItsHeight) {
    BurningArea* area = Area(Vec2(0, LaneY(4)), 5);
    const float height = area->fireCollider->bounds().extents.y * 2;
    ASSERT_NEAR(height, 0.6f, 1e-4f);
    BodyPartFire* old = nullptr;
    const struct {
        const char* what;
        float dy;
        float damageRatio;
        bool fireproof;
        bool burning;
        bool catches;
    } cases[] = {
        {"on its lane", 0, 1, false, false, true},
        {"just within its height above", height - 0.02f, 1, false, false, true},
        {"just within its height below", -height + 0.02f, 1, false, false, true},
        {"beyond its height above", height + 0.02f, 1, false, false, false},
        {"beyond its height below", -height - 0.02f, 1, false, false, false},
        {"damage ratio 0.5", 0, 0.5f, false, false, false},
        {"fireproof", 0, 1, true, false, false},
        {"burning already", 0, 1, false, true, false},
    };
    float x = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Zombie* z = StandInZombie(Vec2(x += 2, LaneY(4) + c.dy));
        BodyPart* limb = Limbs(z)[0];
        limb->damageRatio = c.damageRatio;
        limb->isFireproof = c.fireproof;
        if (c.burning) {
            BurningArea::Ignite(*limb, world->content().LoadTemplate("Bodies/ZombieFire"), 1);
            old = limb->onFire.get();
        }
        // Put where the trigger reaches it: the rule is the height of the body, not the contact.
        limb->gameObject()->SetPosition(Vec3(0, LaneY(4) + 0.2f, 0));
        Enter(area, limb);
        if (c.burning) {
            EXPECT_EQ(limb->onFire.get(), old) << "keeps the fire it had";
            EXPECT_EQ(limb->gameObject()->GetComponentsInChildren<BodyPartFire>().size(), 1u);
        } else {
            EXPECT_EQ(static_cast<bool>(limb->onFire), c.catches);
        }
        if (c.catches) EXPECT_FLOAT_EQ(limb->onFire->damage, area->damage);
    }
}

// The bottle breaks on the first thing it hits, and the fuel burns on the street of its own lane
// below that spot: on the road, or under the zombie it broke on.
TEST_F(FireArea, TheBottleBurnsOnItsLaneWhereverItBreaks) {
    for (bool onAZombie : {false, true}) {
        SCOPED_TRACE(onAZombie ? "on a zombie" : "on the road");
        const float road = LaneY(3);
        const float x = onAZombie ? 10.f : -10.f;
        if (onAZombie) {
            Zombie* z = StandInZombie(Vec2(x, road));
            Limbs(z)[0]->gameObject()->SetLocalPosition(Vec3(0, 1.0f, 0));
            Limbs(z)[0]->gameObject()->GetComponent<BoxCollider>()->size = Vec2(0.3f, 0.6f);
            Physics::SyncTransforms();
        }
        GameObject* bottle = Spawn("Thrown/Molotov", Vec2(x, road + 1.6f));
        bottle->SetLayer(Layers::NameToLayer("Body3"));  // thrown from lane 3, as the hand does
        Ref<GameObject> flying(bottle);
        Seconds(1);
        ASSERT_FALSE(flying) << "broken";
        BurningArea* patch = nullptr;
        for (BurningArea* a : world->FindObjectsOfType<BurningArea>())
            if (std::abs(a->gameObject()->position().x - x) < 0.5f) patch = a;
        ASSERT_NE(patch, nullptr);
        EXPECT_NEAR(patch->gameObject()->position().y, road, 1e-4f) << "on the street";
        GameObject* glass = nullptr;
        for (GameObject* o : world->Roots())
            if (o->name() == "GlassShatter(Clone)" && std::abs(o->position().x - x) < 0.5f)
                glass = o;
        ASSERT_NE(glass, nullptr);
        if (onAZombie)
            EXPECT_GT(glass->position().y, road + 1.2f) << "broke on the zombie's chest";
        else
            EXPECT_LT(glass->position().y, road + 0.3f) << "broke on the road";
        if (onAZombie)
            EXPECT_EQ(Molotov::LaneSurface(Layers::NameToLayer("Default"), 7), 7)
                << "off the lanes it burns where it broke";
    }
}

// The incendiary mine goes off like any mine and leaves a patch burning where it lay; the zombie
// that survived its smaller blast stands in the fire.
TEST_F(FireArea, TheIncendiaryMineLeavesTheStreetBurning) {
    const float y = LaneY(3);
    GameObject* mine = Spawn("Tools/IncendiaryMine", Vec2(0, y));
    ASSERT_NE(mine, nullptr);
    mine->GetComponent<Tool>()->Placed();
    Zombie* z = StandInZombie(Vec2(0.2f, y));
    Seconds(0.7f);
    Explosion* blast = nullptr;
    for (Explosion* e : world->FindObjectsOfType<Explosion>()) blast = e;
    ASSERT_NE(blast, nullptr) << "gone off";
    EXPECT_FALSE(z->body->isDead) << "a smaller blast than the claymore's";
    auto* patch = blast->gameObject()->GetComponentInChildren<BurningArea>();
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->gameObject()->activeInHierarchy());
    EXPECT_NEAR(patch->gameObject()->position().y, y, 1e-3f);
    Seconds(0.5f);
    int burning = 0;
    for (BodyPart* limb : Limbs(z)) burning += limb->onFire ? 1 : 0;
    EXPECT_GE(burning, 1);
}

}  // namespace
}  // namespace deadlanes::testing
