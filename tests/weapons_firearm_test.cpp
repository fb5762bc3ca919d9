// Firearms from the real templates: the trigger and the rate, cocking, penetration and fans,
// charge levels, the last-ammo clip, unlimited ammunition, holder-less guns and the reload.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "support/armoury.h"
#include "weapons/bullet_fire.h"
#include "weapons/magazine.h"

using namespace engine;

namespace deadlanes::testing {
namespace {

using Firearm = Armoury;

// The gap between shots is 60 / rpm, here 0.1 s or six frames. Fire is called by hand once; while
// the trigger stays open the frames call it again, and the calls that come too early are ignored
// without using a round.
TEST_F(Firearm, Rpm600AllowsAShotEveryTenthOfASecond) {
    Weapon* w = Hold("MAC11");
    w->rpm = 600;
    w->OpenFire();
    w->Fire();
    ASSERT_EQ(w->ammo, 31);
    float first = w->lastFireAt;
    Frames(3);  // 0.05 s
    EXPECT_EQ(w->ammo, 31) << "a Fire 0.05 s after the last does nothing";
    Frames(3);  // 0.1 s
    EXPECT_EQ(w->ammo, 30);
    EXPECT_NEAR(w->lastFireAt - first, 0.1f, 1e-4f);
}

// The budget of a shot against the limbs in its way, nearest first.
TEST_F(Firearm, PenetrationIsSpentOnEachLimbInTurn) {
    // The resistances 60, 50 and 50 add up along the ray, which stops at the limb where the sum
    // reaches the budget; that limb still counts as hit. With 100 the sums are 60 and 110, so two
    // hits. With 60 the first limb uses the budget exactly and stops the ray. With 200 the total
    // of 160 leaves some over, so all three are hit and nothing stops it.
    struct Case {
        float penetration;
        size_t hits;
        bool stopped;
    } cases[] = {{100, 2, true}, {120, 3, true}, {60, 1, true}, {200, 3, false}};
    BodyPart* a = Limb(2, 60);
    BodyPart* b = Limb(3, 50);
    BodyPart* c = Limb(4, 50);
    for (const Case& k : cases) {
        // Set again for each case, so a result from the case before cannot pass for this one's.
        bool stopped = false;
        auto hits = Weapon::Penetrate({0, 1.1f}, {1, 0}, 15, k.penetration, &stopped);
        ASSERT_EQ(hits.size(), k.hits) << "penetration " << k.penetration;
        EXPECT_EQ(stopped, k.stopped) << "penetration " << k.penetration;
        EXPECT_EQ(hits[0].part, a);
        if (k.hits > 1) EXPECT_EQ(hits[1].part, b);
        if (k.hits > 2) EXPECT_EQ(hits[2].part, c);
    }
    // Colliders that are not live limbs are passed through and cost nothing.
    c->gameObject()->SetTag("Ground");
    // The same budget of 120 reached the third limb above. Retagged, it is no longer in the list,
    // and the first two spend just 110.
    EXPECT_EQ(Weapon::Penetrate({0, 1.1f}, {1, 0}, 15, 120).size(), 2u);
}

// Walkers of a few limbs side by side across the line of fire, on lane 3.
class Shots : public Armoury {
  protected:
    Body* Walker(float x, float health, int limbs, float resistance) {
        engine::GameObject* root = world->CreateObject("Walker");
        root->SetActive(false);
        root->SetPosition(Vec3(x, 0, 0));
        Body* body = root->AddComponent<Body>();
        body->health = health;
        for (int i = 0; i < limbs; ++i) {
            engine::GameObject* limb = Child(root, "Limb" + std::to_string(i), {0.35f * i, 1.05f});
            limb->SetTag("Body");
            limb->SetLayer(Layers::NameToLayer("Body3"));
            auto* rb = limb->AddComponent<Rigidbody>();
            rb->SetBodyType(BodyType::Kinematic);
            auto* box = limb->AddComponent<BoxCollider>();
            box->size = Vec2(0.3f, 0.6f);
            BodyPart* part = limb->AddComponent<BodyPart>();
            part->resistance = resistance;
            part->rb = rb;
            part->col = box;
        }
        root->SetActive(true);  // the body gathers its limbs
        Physics::SyncTransforms();
        return body;
    }
    static int Hits(Body* b) {
        int n = 0;
        for (auto& p : b->bodyParts) n += p.get() ? p->hitCount : 0;
        return n;
    }
};

// A shot strikes each limb before it looks at the next, so a zombie it kills no longer stands in
// its way: the corpse's other limbs are street by then and cost it nothing.
TEST_F(Shots, AShotGoesOnPastTheCorpseOfAZombieItKills) {
    struct Case {
        float health;
        int kills;
        int thirdHits;
    } cases[] = {
        // 260 through limbs of 100: the first walker's two limbs and the second's first.
        {1e6f, 0, 0},
        // Each dies at its first limb: 100 + 100 + 100 >= 260, the third dies too.
        {1, 3, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.health);
        Weapon* w = Hold("Rifle2", false);
        w->gameObject()->SetPosition(Vec3(0, 1, 0));
        w->recoil = 0;
        ASSERT_FLOAT_EQ(w->penetration, 260);
        Body* row[] = {Walker(3, k.health, 2, 100), Walker(5, k.health, 2, 100),
                       Walker(7, k.health, 2, 100)};
        w->Fire();
        int kills = 0;
        for (Body* b : row) kills += b->isDead;
        EXPECT_EQ(kills, k.kills);
        EXPECT_EQ(Hits(row[0]), k.kills ? 1 : 2);
        EXPECT_EQ(Hits(row[2]), k.thirdHits);
        // The tracer ends in the limb that used the shot up.
        engine::GameObject* tracer = world->Find("BulletLine(Clone)");
        ASSERT_NE(tracer, nullptr);
        float stopX = k.kills ? 7 : 5;
        EXPECT_NEAR(tracer->GetComponent<LineRenderer>()->GetPosition(1).x, stopX - 0.15f, 1e-3f);
        // A dead body's own component goes with its death: clear the row by its objects.
        engine::GameObject* roots[] = {row[0]->gameObject(), row[1]->gameObject(),
                                       row[2]->gameObject()};
        Frames(3);
        for (engine::GameObject* o : roots) world->Destroy(o);
        world->Destroy(w->gameObject());
        Frames(1);
    }
}

// The first step is minus half the count, rounded down: 5 rays run from -2 to 2, 6 rays from -3 to
// 2, and a single ray goes straight ahead.
TEST_F(Firearm, AFanSpreadsItsRaysOneStepApartAndAnEvenFanLeansNegative) {
    struct Case {
        int count;
        int first, last;
    } cases[] = {{5, -2, 2}, {6, -3, 2}, {1, 0, 0}};
    for (const Case& k : cases) {
        auto dirs = Weapon::FanDirections(k.count);
        ASSERT_EQ(static_cast<int>(dirs.size()), k.count);
        for (int i = 0; i < k.count; ++i) {
            // Dividing y by x gives the slope whatever the vector's length; one step is a rise of
            // 1 over 20 forward.
            float offset = dirs[static_cast<size_t>(i)].y / dirs[static_cast<size_t>(i)].x * 20;
            EXPECT_NEAR(offset, static_cast<float>(k.first + i), 1e-4f) << k.count << " rays";
        }
        EXPECT_NEAR(dirs.back().y / dirs.back().x * 20, static_cast<float>(k.last), 1e-4f);
    }
}

TEST_F(Firearm, AManualWeaponsLastRoundFiresWithoutCockingAndItsNextFireStops) {
    Weapon* w = Hold("M686");
    ASSERT_EQ(w->FireMode(), "Manual");
    // Two rounds cover both branches: a shot with one left, which needs cocking, and the last
    // shot, which does not.
    w->ammo = 2;
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(w->ammo, 1);
    EXPECT_FALSE(w->cocked) << "a round left: the hammer must be cocked again";
    EXPECT_TRUE(w->animator->IsInState("CockM686"));
    Seconds(0.6f);  // the cocking animation calls Cocked
    ASSERT_TRUE(w->cocked);
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(w->ammo, 0);
    // The weapon stays cocked because there is no round left to cock for.
    EXPECT_TRUE(w->cocked) << "no cocking after the last round";
    EXPECT_FALSE(w->animator->IsInState("CockM686"));
    w->OpenFire();
    // The trigger is open on an empty weapon, and the frames must close it without taking the
    // count below zero.
    Frames(30);
    EXPECT_FALSE(w->onFire) << "an empty weapon's Fire stops it";
    EXPECT_EQ(w->ammo, 0);
}

TEST_F(Firearm, UnlimitedAmmunitionInThePlaygroundExceptForNoReloadPositionWeapons) {
    GameObject* game = world->CreateObject("Game");
    // The object is inactive while the component is added, and the component is disabled before
    // the object goes active again, so isPlayground is set before anything of it can run.
    game->SetActive(false);
    auto* cg = game->AddComponent<CampaignGame>();
    cg->SetEnabled(false);
    cg->isPlayground = true;
    game->SetActive(true);
    player->campaignGame = cg;
    DO::Playground().unlimitedAmmo = true;
    // A shot is free when the setting is on, the weapon is the one in the player's hand and it is
    // not a no-reload-position weapon. Each of the last two rows breaks one of these conditions
    // and costs a round: 32 becomes 31.
    struct Case {
        bool noReloadPosition, inHand;
        int expected;
    } cases[] = {{false, true, 32}, {true, true, 31}, {false, false, 31}};
    for (const Case& k : cases) {
        Weapon* w = Hold("MAC11");
        w->noReloadPosition = k.noReloadPosition;
        // The gun keeps its player, but the player no longer names it as the held weapon.
        if (!k.inHand) player->weapon = nullptr;
        w->OpenFire();
        w->Fire();
        EXPECT_EQ(w->ammo, k.expected) << k.noReloadPosition << k.inHand;
        Destroy(w->gameObject());
        Frames(1);
    }
    // The setting is reached through a static accessor and not through the fixture, so it is
    // switched off again here; the last shot shows that the count depends on it.
    DO::Playground().unlimitedAmmo = false;
    Weapon* w = Hold("MAC11");
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(w->ammo, 31) << "in the campaign every shot counts";
}

// OpenFire starts the charge and Stop releases it, so this test never calls Fire. A level's damage
// is written to the weapon when the charge reaches it, not when the shot leaves.
TEST_F(Firearm, AChargeWeaponFiresOnlyFromItsFirstLevelAndByItselfPastTheLast) {
    Weapon* w = Hold("Railgun");
    ASSERT_EQ(w->FireMode(), "SemiAuto");
    ASSERT_EQ(w->chargeConfigs.size(), 3u);
    // The limb stands in the line of fire, so its hit count tells how many rays have left.
    BodyPart* target = Limb(4, 10);
    // Without the player's hold step nothing pulls the gun back from its recoil.
    for (ChargeConfig& level : w->chargeConfigs) level.recoil = 0;
    // Released before the first level: nothing leaves.
    w->OpenFire();
    Frames(6);  // 0.1 s < 0.25 s
    w->Stop();
    EXPECT_EQ(target->hitCount, 0);
    EXPECT_EQ(Count("BulletLine(Clone)"), 0);
    // Released after the second level: a ray with that level's damage.
    w->OpenFire();
    Seconds(1.0f);
    // Read before the release: one second is past the second level but short of the third.
    EXPECT_FLOAT_EQ(w->damage, w->chargeConfigs[1].damage);
    w->Stop();
    EXPECT_EQ(Count("BulletLine(Clone)"), 1);
    EXPECT_EQ(target->hitCount, 1);
    // Without this reset the next charge would find its levels already applied and could not climb
    // through them again.
    EXPECT_FALSE(w->chargeConfigs[0].hasApplied) << "levels are reset by the release";
    // Held past the last level it fires by itself.
    Frames(2);
    w->OpenFire();
    // Nobody calls Stop here, so the closed trigger and the second hit can come only from the
    // weapon itself.
    Seconds(1.8f);
    EXPECT_FALSE(w->onFire);
    EXPECT_FLOAT_EQ(w->damage, w->chargeConfigs[2].damage);
    EXPECT_EQ(target->hitCount, 2);
}

TEST_F(Firearm, TheLastShotWithALastAmmoSoundThrowsTheClipOutAMomentLater) {
    Weapon* w = Hold("Rifle2");
    ASSERT_NE(w->lastAmmoAudio, nullptr);
    // With a single round the first shot is also the last, which is what schedules the clip.
    w->ammo = 1;
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(w->ammo, 0);
    EXPECT_TRUE(w->IsInvoking("BulletClipOut"));
    // The two waits bracket the delay: no clip after 6 frames, one after 10.
    Frames(6);  // 0.1 s
    EXPECT_EQ(Count("Clip(Clone)"), 0);
    Frames(4);  // 0.167 s
    EXPECT_EQ(Count("Clip(Clone)"), 1);
}

// Fire is called directly, without OpenFire. With no player the count is still lowered but not
// checked, so it runs from 0 to -3 while each shot hits.
TEST_F(Firearm, AWeaponWithoutAPlayerFiresWhateverItsAmmunitionAndNeverReloads) {
    Weapon* w = Hold("MAC11", false);
    GameObject* gun = w->gameObject();
    gun->SetPosition(Vec3(0, 1, 0));
    // Recoil would turn or move the gun between shots and the later ones could miss the limb.
    w->recoil = 0;
    BodyPart* target = Limb(4, 10);
    w->ammo = 0;
    for (int i = 0; i < 3; ++i) {
        w->Fire();
        // Six frames, 0.1 s, keep the calls far enough apart that the rate limit swallows none of
        // them.
        Frames(6);
    }
    EXPECT_EQ(w->ammo, -3);
    EXPECT_EQ(target->hitCount, 3);
    EXPECT_FALSE(w->onReload);
    w->Reload();
    EXPECT_FALSE(w->onReload) << "only a player's weapon reloads";
}

TEST_F(Firearm, AReloadFetchesTheMagazineWithTheHandAndSeatsIt) {
    Weapon* w = Hold("MAC11");
    Magazine* mag = w->magazine.get();
    ASSERT_NE(mag, nullptr);
    w->ammo = 3;
    w->Reload();
    ASSERT_TRUE(w->onReload);
    // The weapon's own magazine object moves to the belt and plays the new one, while a copy takes
    // its place in the gun. At the end the same object is back at magazinePos.
    EXPECT_EQ(mag->gameObject()->parent(), rig->magazineHolder.get());
    ASSERT_NE(w->dropMagazine.get(), nullptr) << "a copy stays seated until released";
    Frames(20);
    EXPECT_TRUE(w->dropMagazine->rb->bodyType() == BodyType::Dynamic) << "the old one drops";
    // The hand walks to the holder and back; the animation then seats the magazine.
    bool picked = false, ready = false;
    // The loop is bounded at 240 frames so that a stuck reload fails the test instead of hanging
    // it. Both flags are latched each frame, so it does not matter if they are cleared when the
    // reload ends.
    for (int i = 0; i < 240 && w->onReload; ++i) {
        Frames(1);
        picked = picked || w->newMagazinePickedUp;
        ready = ready || w->newMagazineReady;
    }
    EXPECT_TRUE(picked);
    EXPECT_TRUE(ready);
    EXPECT_FALSE(w->onReload);
    EXPECT_TRUE(w->cocked);
    // The three rounds left are not added to the new magazine: the count is simply full.
    EXPECT_EQ(w->ammo, 32);
    EXPECT_EQ(mag->gameObject()->parent(), w->magazinePos.get());
}

// The old magazine's copy falls onto the street under the player; the magazine waiting on the
// belt may brush it. Neither lands on the other; the copy lands on the street.
TEST_F(Firearm, MagazinesDoNotLandOnOneAnother) {
    Weapon* w = Hold("MAC11");
    Magazine* mag = w->magazine.get();
    ASSERT_NE(mag, nullptr);
    w->ammo = 3;
    w->Reload();
    // Twenty frames are enough for the copy to be let go, which the Dynamic body below confirms.
    Frames(20);
    Magazine* drop = w->dropMagazine.get();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->rb->bodyType() == BodyType::Dynamic);
    // The two brush each other: neither lands.
    Collision byCopy, byBelt;
    // Each collision names the other party, so the one holding the copy goes to the belt magazine
    // and the other way round. The handlers are called by hand, so the outcome does not depend on
    // how the bodies happen to fall.
    byCopy.gameObject = drop->gameObject();
    byBelt.gameObject = mag->gameObject();
    mag->OnCollisionEnter(byCopy);
    drop->OnCollisionEnter(byBelt);
    EXPECT_FALSE(mag->onGround);
    EXPECT_EQ(mag->gameObject()->parent(), rig->magazineHolder.get()) << "still on the belt";
    EXPECT_FALSE(drop->onGround) << "the copy falls on";
    // The copy meets the street.
    drop->OnCollisionEnter(Collision{});
    // An empty Collision names no magazine, so it counts as ground: the copy is marked as landed
    // and loses its parent.
    EXPECT_TRUE(drop->onGround);
    EXPECT_EQ(drop->gameObject()->parent(), nullptr) << "the copy lies on the street";
    for (int i = 0; i < 240 && w->onReload; ++i) Frames(1);
    // A reload finished by force would also fill the weapon, so the pick-up flag is what shows
    // that the hand did the work.
    EXPECT_TRUE(w->newMagazinePickedUp) << "the hand took it, no forced finish";
    EXPECT_EQ(w->ammo, 32);
    EXPECT_EQ(w->magazine.get(), mag);
}

TEST_F(Firearm, AReloadThatStallsFourSecondsCompletesByForceAndEnds) {
    // The rifle's reload tilts the gun while the hand fetches the magazine.
    struct Case {
        const char* gun;
        int capacity;
    } cases[] = {{"MAC11", 32}, {"Rifle2", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gun);
        Weapon* w = Hold(c.gun);
        rig->magazineHolder->SetLocalPosition(Vec3(200, 0, 0));  // out of the hand's reach
        w->ammo = 0;
        w->Reload();
        float started = w->lastRealodAt;
        Seconds(3.9f);
        EXPECT_TRUE(w->onReload);
        EXPECT_FALSE(w->newMagazinePickedUp);
        EXPECT_EQ(w->ammo, 0);
        Seconds(0.2f);
        EXPECT_EQ(w->ammo, c.capacity) << "seated by force";
        EXPECT_FALSE(w->onReload) << "and the reload is over";
        EXPECT_TRUE(w->cocked);
        EXPECT_EQ(w->lastRealodAt, started) << "it does not start over by itself";
        Seconds(5);
        EXPECT_FALSE(w->onReload);
        // The gun is back at rest in the hands: its shots leave along the gun.
        GameObject* body = w->gameObject()->Find("Body");
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->localRotation(), 0, 0.01f);
        EXPECT_EQ(w->animator->GetCurrentStateName(), "Idle");
        Destroy(w->gameObject());
        rig->magazineHolder->SetLocalPosition(Vec3(-0.1f, 0.6f, 0));
        Frames(1);
    }
}

TEST_F(Firearm, AFlashMuzzleCopyLivesForOneFrameOrSo) {
    Weapon* w = Hold("MAC11");
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(Count("Muzzle(Clone)"), 1);
    // The trigger is closed first, as another shot within the three frames would make a new copy.
    w->Stop();
    Frames(3);
    EXPECT_EQ(Count("Muzzle(Clone)"), 0);
}

// The cut is a distance from the muzzle, not a world coordinate, which is why the limbs are placed
// relative to it.
TEST_F(Firearm, ALaserBeamIsCutAtTheLimbThatUsesUpItsBudget) {
    Weapon* w = Hold("LaserGun");
    BulletFire* muzzle = w->bulletFire.get();
    ASSERT_TRUE(muzzle->isLaser());
    Vec3 m = muzzle->gameObject()->position();
    Limb(m.x + 2, 100);
    Limb(m.x + 3, 60);
    BodyPart* third = Limb(m.x + 4, 50);
    // 100 + 60 < 200 <= 210: the third limb stops it, at its near side.
    EXPECT_NEAR(muzzle->LaserCut(), 4 - 0.15f, 1e-3f);
    third->resistance = 30;
    // With 30 the limbs add up to 190, under the budget of 200, so no limb stops the beam and the
    // constant for an uncut one comes back.
    EXPECT_FLOAT_EQ(muzzle->LaserCut(), BulletFire::kLaserUncut);
    // Firing switches the beam on; the picture follows the cut.
    third->resistance = 50;
    w->OpenFire();
    Frames(3);
    EXPECT_TRUE(muzzle->gameObject()->activeSelf());
    // The mask's local x takes the same value as LaserCut, so the drawn beam ends where the hits
    // do.
    EXPECT_NEAR(muzzle->laserMask->localPosition().x, 4 - 0.15f, 1e-3f);
    w->Stop();
    EXPECT_FALSE(muzzle->gameObject()->activeSelf());
}

}  // namespace
}  // namespace deadlanes::testing
