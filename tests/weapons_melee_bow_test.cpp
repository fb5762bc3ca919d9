// Melee swings (hit count, lane range, strength, knockback, decapitation) and the bow with its
// arrows (strength, nocking, glancing off armour, leaving the street).
#include <gtest/gtest.h>

#include <string>

#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/hinge_joint.h"
#include "support/armoury.h"
#include "weapons/arrow.h"
#include "weapons/bow.h"
#include "weapons/magazine.h"
#include "weapons/melee_weapon.h"

using namespace engine;

namespace deadlanes::testing {
namespace {

// These tests check melee and ranged weapons by the health, velocity and ammo that remain after an
// attack. Some melee tests call Attack and then pass Hit a chosen collider, which isolates the
// damage rules; others call Attack alone and let frames run, so the animated weapon has to reach
// the target itself. Ranged tests hold a weapon, let time pass so that it is ready, open fire and
// then look at the target or search the world's roots for the arrow. The last test runs both kinds
// over the item templates, removing each weapon and target before the next.
struct Swing : Armoury {
    // A standing zombie whose root is `dy` above the player, its limbs kinematic like a
    // walking zombie's; its own behaviour is off so that only the weapon acts.
    Zombie* MakeZombie(float x, float dy, float health = 1000) {
        GameObject* root = world->CreateObject("Zombie");
        // The object stays inactive until its body, behaviour and limbs are wired together, so
        // nothing goes live half built.
        root->SetActive(false);
        root->SetPosition(Vec3(x, dy, 0));
        auto* rb = root->AddComponent<Rigidbody>();
        rb->SetGravityScale(0);
        rb->SetMass(1);
        Body* body = root->AddComponent<Body>();
        body->health = health;
        Zombie* z = root->AddComponent<Zombie>();
        z->SetEnabled(false);
        z->body = body;
        z->rb = rb;
        body->zombie = z;
        for (const char* name : {"ChestRb", "HeadRb"}) {
            // The first letter picks the height above the root: 1.6 for HeadRb, 1.0 for ChestRb.
            // With dy 0.3 the head is therefore at 1.9.
            GameObject* limb = Child(root, name, {0, name[0] == 'H' ? 1.6f : 1.0f});
            limb->SetTag("Body");
            auto* lrb = limb->AddComponent<Rigidbody>();
            lrb->SetBodyType(BodyType::Kinematic);
            auto* box = limb->AddComponent<BoxCollider>();
            box->size = Vec2(0.3f, 0.3f);
            BodyPart* part = limb->AddComponent<BodyPart>();
            part->body = body;
            part->rb = lrb;
            part->col = box;
        }
        root->SetActive(true);
        return z;
    }
    // Hangs a copy of the item's template under the player, links it back to the player and calls
    // Weakup by hand, then runs one frame before handing it over. The name must be a template that
    // has a MeleeWeapon, since the pointer is used unchecked.
    MeleeWeapon* Melee(const std::string& name) {
        GameObject* t = world->content().LoadTemplate("Items/" + name);
        GameObject* copy = world->Instantiate(t, player->gameObject(), false);
        copy->SetName(name);
        auto* m = copy->GetComponent<MeleeWeapon>();
        m->player = player;
        m->Weakup();
        Frames(1);
        return m;
    }
    Collider* LimbOf(Zombie* z, const char* name) {
        return z->gameObject()->Find(name)->GetComponent<Collider>();
    }
};

TEST_F(Swing, OneSwingHitsAtMostHitMaxLimbsInItsLaneWithDamageGrownByStrength) {
    player->strength = 5;
    MeleeWeapon* knife = Melee("FruitKnife");
    knife->damage = 20;
    knife->hitMax = 1;
    knife->decapitationChance = 0;
    knife->knockbackPower = 0;
    knife->flummoxChance = 0;
    Zombie* near = MakeZombie(0.5f, 0.3f);
    Zombie* far = MakeZombie(0.5f, 0.6f);
    // At strength 5 the knife's 20 lands as 30, so the head blow leaves 1000 - 30 = 970. The chest
    // row expects 970 again because hitMax 1 is already used up by the head.
    struct Case {
        Zombie* zombie;
        const char* limb;
        float health;
    } swing[] = {{near, "HeadRb", 970}, {near, "ChestRb", 970}};
    // No frame runs once the zombies exist, so only the colliders handed to Hit can cause damage.
    knife->Attack();
    for (const Case& k : swing) {
        knife->Hit(LimbOf(k.zombie, k.limb));
        EXPECT_FLOAT_EQ(k.zombie->body->health, k.health) << k.limb;
    }
    EXPECT_EQ(knife->hitCount, 2) << "a refused touch still counts";
    // A fresh swing has its hit allowance back, so the untouched health below comes from the lane
    // check and not from hitMax.
    knife->Attack();
    knife->Hit(LimbOf(far, "ChestRb"));
    EXPECT_FLOAT_EQ(far->body->health, 1000) << "0.6 above is another lane for range 0.5";
    // The earlier 970 loses another 30, which gives 940.
    knife->Attack();
    knife->Hit(LimbOf(near, "ChestRb"));
    EXPECT_FLOAT_EQ(near->body->health, 940) << "a new swing hits again";
}

TEST_F(Swing, KnockbackGrowsWithStrengthAndPushesALivingZombieAway) {
    player->strength = 5;
    MeleeWeapon* bat = Melee("BaseballBat");
    bat->knockbackPower = 60;
    bat->decapitationChance = 0;
    bat->flummoxChance = 0;
    Zombie* z = MakeZombie(0.5f, 0);
    bat->Attack();
    bat->Hit(LimbOf(z, "ChestRb"));
    // The push shows in the velocity only after physics has stepped; 1200 x 0.02 gives the
    // expected 24.
    world->Frame(0.02f);  // one physics step
    // 60 x (5 / 5 + 1) x 10 = 1200 along +x, over one 0.02 s step on a body of mass 1.
    EXPECT_NEAR(z->rb->velocity().x, 1200 * 0.02f, 0.5f);
    EXPECT_NEAR(z->rb->velocity().y, 0, 1e-3f);
}

TEST_F(Swing, ADecapitationRollIsMadeOnlyWhenTheBodySurvivesTheBlow) {
    MeleeWeapon* axe = Melee("Axe");
    // A chance of 1 makes the roll certain, and 0 further down rules it out, so the test needs no
    // random seed.
    axe->decapitationChance = 1;
    axe->knockbackPower = 0;
    axe->flummoxChance = 0;
    Zombie* tough = MakeZombie(0.5f, 0);
    axe->Attack();
    axe->Hit(LimbOf(tough, "HeadRb"));
    EXPECT_TRUE(tough->body->isDead) << "a sure roll takes the head off";
    // The blow itself also costs health, apart from the death that the lost head brings.
    EXPECT_LT(tough->body->health, 1000);
    Zombie* other = MakeZombie(0.5f, 0);
    axe->decapitationChance = 0;
    axe->Attack();
    axe->Hit(LimbOf(other, "HeadRb"));
    EXPECT_FALSE(other->body->isDead);
}

TEST_F(Swing, ThePlayedSwingHitsTheZombieInFront) {
    MeleeWeapon* bat = Melee("BaseballBat");
    // Raised to 1.0, the height of the chest limb, because here the moving weapon has to touch the
    // zombie without a call to Hit.
    bat->gameObject()->SetLocalPosition(Vec3(0, 1.0f, 0));
    bat->decapitationChance = 0;
    Zombie* z = MakeZombie(0.55f, 0);
    // The Ref turns false if the body is destroyed during the swing, so the assertion below stops
    // the test before a dead pointer is read.
    Ref<Body> body = z->body.get();
    bat->Attack();
    Seconds(0.6f);
    ASSERT_TRUE(body);
    EXPECT_LT(body->health, 1000) << "the animated trigger reached the chest or head";
}

using Archery = Armoury;

TEST_F(Archery, ArrowsGrowWithStrengthAndTheBowNocksTheNextByItself) {
    player->strength = 5;
    Weapon* w = Hold("Bow");
    Bow* bow = w->GetComponent<Bow>();
    ASSERT_NE(bow, nullptr);
    Frames(40);
    EXPECT_EQ(w->ammo, 1) << "in hand, the bow nocks an arrow";
    EXPECT_TRUE(w->magazine->gameObject()->activeSelf());
    w->OpenFire();
    Frames(2);
    EXPECT_EQ(w->ammo, 0);
    Arrow* arrow = nullptr;
    // A loosed arrow is a root object, not a child of the bow. The loop keeps the last match, so
    // it relies on no older arrow being left among the roots.
    for (GameObject* o : world->Roots())
        if (o->name() == "Arrow(Clone)") arrow = o->GetComponent<Arrow>();
    ASSERT_NE(arrow, nullptr);
    // Base damage 40 with damagePlayerScaler 0.1 at strength 5: 60 per limb.
    EXPECT_FLOAT_EQ(arrow->weapon->damage, 60);
    // The arrow carries its own weapon data with the grown 60, so strength does not pile up on the
    // bow from shot to shot.
    EXPECT_FLOAT_EQ(w->damage, 40) << "the bow keeps its base";
    EXPECT_GT(arrow->rigidBody->velocity().x, 10);
    w->Stop();
    Frames(60);
    EXPECT_EQ(w->ammo, 1) << "the next arrow is nocked at once";
    // Put away, the bow shows no arrow and holds none.
    player->weapon = nullptr;
    // The bow reacts to no longer being the player's weapon while frames run, so the change needs
    // a moment before it can be seen.
    Frames(2);
    EXPECT_EQ(w->ammo, 0);
    EXPECT_FALSE(w->magazine->gameObject()->activeSelf());
    player->weapon = w;
    Frames(40);
    EXPECT_EQ(w->ammo, 1);
}

TEST_F(Archery, AnArrowGlancesOffAShieldSticksInFleshAndLeavesTheStreetFar) {
    Weapon* w = Hold("Bow");
    Frames(40);
    // Both targets come from the same call and differ only in name, so the limb's name decides
    // whether the arrow glances off or sticks.
    struct Case {
        const char* limb;
        bool sticks;
    } cases[] = {{"Shield", false}, {"ChestRb", true}};
    for (const Case& k : cases) {
        BodyPart* part = Limb(2.5f, 1000, k.limb, 1.0f);
        w->OpenFire();
        Frames(2);
        w->Stop();
        Arrow* arrow = nullptr;
        for (GameObject* o : world->Roots())
            if (o->name() == "Arrow(Clone)") arrow = o->GetComponent<Arrow>();
        ASSERT_NE(arrow, nullptr) << k.limb;
        // The object is kept because sticking removes the Arrow component; after that, the arrow
        // pointer must not be used.
        GameObject* flying = arrow->gameObject();
        Seconds(0.4f);
        if (k.sticks) {
            EXPECT_EQ(flying->parent(), part->gameObject()) << "stuck in the limb";
            EXPECT_EQ(flying->GetComponent<Arrow>(), nullptr);
        } else {
            ASSERT_NE(flying->GetComponent<Arrow>(), nullptr);
            EXPECT_FALSE(arrow->damagable);
            EXPECT_FALSE(arrow->colliderBody->isTrigger) << "it falls as a solid stick";
            EXPECT_LE(arrow->rigidBody->velocity().x, 0.5f) << "back towards the player";
            EXPECT_EQ(flying->layer(), part->gameObject()->layer());
            // A glanced arrow is still a root and would be found by the next search. A stuck one
            // is a child of the limb and goes when the target is destroyed.
            Destroy(flying);
        }
        Destroy(part->gameObject()->parent());
        // Gives the bow time to nock again before the next shot.
        Frames(40);
    }
    // An arrow 51 away from the player is gone.
    w->OpenFire();
    Frames(2);
    w->Stop();
    GameObject* last = nullptr;
    for (GameObject* o : world->Roots())
        if (o->name() == "Arrow(Clone)") last = o;
    ASSERT_NE(last, nullptr);
    // A raw pointer could not show that the object is gone; the Ref can.
    Ref<GameObject> ref = last;
    last->GetComponent<Rigidbody>()->SetPosition(Vec2(51, 1));
    Frames(3);
    EXPECT_FALSE(ref) << "removed beyond 50";
}

}  // namespace
}  // namespace deadlanes::testing

namespace deadlanes::testing {
namespace {

// Every firearm and melee weapon of the catalogue, fired the way the player fires it, hits.
TEST_F(Swing, EveryWeaponOfTheCatalogueHitsWhatIsInFront) {
    int firearms = 0, melees = 0;
    for (GameObject* t : world->content().LoadFolder("Items/")) {
        const std::string name = t->name();
        Weapon* shape = t->GetComponent<Weapon>();
        // Launchers fire explosive projectiles, tested with their explosions.
        if (shape && shape->projectileObject && !t->GetComponent<Bow>()) continue;
        // The template's components choose the branch, and an item with neither a Weapon nor a
        // MeleeWeapon is passed over.
        if (shape) {
            SCOPED_TRACE(name);
            ++firearms;
            Weapon* w = Hold(name);
            w->recoil = 0;
            // Charge levels carry their own recoil, so clearing the weapon's alone would still let
            // charged shots stray.
            for (ChargeConfig& level : w->chargeConfigs) level.recoil = 0;
            BodyPart* target = Limb(3, 10);
            Seconds(1);  // a bow nocks its first arrow
            w->OpenFire();
            // Holding for 1.2 s serves automatic fire and charging alike; the half second after
            // Stop leaves a released shot time to arrive.
            Seconds(1.2f);
            w->Stop();  // releases a charge
            Seconds(0.5f);
            EXPECT_GT(target->hitCount, 0) << w->FireMode();
            if (!w->GetComponent<Bow>()) EXPECT_LT(w->ammo, w->capacity);  // a bow re-nocks
            Destroy(w->gameObject());
            // Removes the whole target, not just its limb, so it cannot stop the next weapon's
            // shots.
            Destroy(target->gameObject()->parent());
            Frames(2);
        } else if (t->GetComponent<MeleeWeapon>()) {
            SCOPED_TRACE(name);
            ++melees;
            MeleeWeapon* m = Melee(name);
            m->gameObject()->SetLocalPosition(Vec3(0, 1.0f, 0));
            m->decapitationChance = 0;
            Zombie* z = MakeZombie(0.4f, 0);
            Ref<Body> body = z->body.get();
            m->Attack();
            Seconds(0.6f);
            ASSERT_TRUE(body);
            EXPECT_LT(body->health, 1000);
            Destroy(m->gameObject());
            Destroy(z->gameObject());
            Frames(2);
        }
    }
    // Without these minimums, an empty item folder would skip the loop and the test would pass
    // having fired nothing.
    EXPECT_GE(firearms, 9);
    EXPECT_GE(melees, 3);
}

}  // namespace
}  // namespace deadlanes::testing
