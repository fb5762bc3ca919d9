// Placing and throwing in the real game scene with the real rig animations: what is in hand
// afterwards, and a launcher's reload around a placing, a swap and a throw.
#include <gtest/gtest.h>

#include <string>

#include "campaign/item_bar.h"
#include "engine/anim/animator.h"
#include "player/player_body.h"
#include "support/items_scene.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class PlaceThrow : public deadlanes::testing::ItemsScene {
  protected:
    void Carry(const std::string& primary, const std::string& secondary) {
        CampaignModel& c = DO::Campaign();
        c.stageItems.clear();
        c.availableItems = {primary,     secondary, "FruitKnife", "SurvivorSuit",
                            "Roadblock", "Grenade", "Grenade"};
        c.primaryWeapon = primary;
        c.secondaryWeapon = secondary;
        c.meleeWeapon = "FruitKnife";
        c.playerHealth = c.playerMaxHealth = 1e6f;
    }
    std::string InHand() {
        if (Weapon* w = P()->weapon.get()) return w->gameObject()->name();
        if (MeleeWeapon* m = P()->meleeWeapon.get()) return m->gameObject()->name();
        return "";
    }
    // Through the bar, as a click on the button and on the confirm control would.
    void Place(const std::string& name) {
        ItemBar::ChoosePlaceTools(*Game(), Button(name));
        Seconds(0.1f);
        ItemBar::ConfirmPlaceTools(*Game());
        Seconds(1.2f);
        ASSERT_FALSE(P()->isPlacingItem) << name << ": the place-item animation has ended";
    }
    void Throw() {
        int index = 0;
        for (GameObject* b : Game()->itemListView->children()) {
            if (b->name() == "Grenade") break;
            ++index;
        }
        P()->ThrownItem(index);
        Seconds(0.05f);
        ASSERT_TRUE(P()->isPlacingItem) << "throwing";
        Seconds(1.0f);
        ASSERT_FALSE(P()->isPlacingItem) << "the throw animation has ended";
    }
};

}  // namespace

// A throw puts nothing away, so nothing is taken back: the hand keeps what it held, also when
// an earlier placing remembered another firearm.
TEST_F(PlaceThrow, AThrowLeavesWhatWasInHand) {
    struct Case {
        const char* what;
        bool placeFirst;  // a roadblock set down with the primary in hand before
        void (*take)(Player&);
        const char* inHand;
    } cases[] = {
        {"primary", false, [](Player&) {}, "M686"},
        {"secondary", false, [](Player& p) { p.SwapWeapon(); }, "SuperShorty"},
        {"melee", false, [](Player& p) { p.SwapMeleeWeapon(); }, "FruitKnife"},
        {"secondary after a placing with the primary", true, [](Player& p) { p.SwapWeapon(); },
         "SuperShorty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Carry("M686", "SuperShorty");
        Open();
        if (c.placeFirst) {
            Place("Roadblock");
            ASSERT_EQ(InHand(), "M686") << "a placing takes back what it put away";
        }
        c.take(*P());
        Seconds(0.2f);
        ASSERT_EQ(InHand(), c.inHand);
        Throw();
        EXPECT_EQ(InHand(), c.inHand);
        if (Weapon* w = P()->weapon.get()) {
            EXPECT_TRUE(w->enabled());
            EXPECT_TRUE(w->animator->enabled());
        }
        world.reset();
        DO::Reset();
    }
}

// The launcher, hung up in the middle of its reload by a swap, stays on its holder through a
// throw, and once taken again its hand fetches the shell: one reload, no forced finish.
TEST_F(PlaceThrow, ALaunchersReloadOutlastsAPlacingASwapAndAThrow) {
    Carry("Launcher", "M686");
    Open();
    Weapon* launcher = P()->primaryWeapon.get();
    ASSERT_NE(launcher, nullptr);
    Place("Roadblock");
    ASSERT_EQ(InHand(), "Launcher");

    P()->StartAttack();
    Seconds(0.1f);
    P()->StopAttack();
    Seconds(0.3f);
    ASSERT_TRUE(launcher->onReload) << "the empty launcher reloads";
    ASSERT_FALSE(launcher->newMagazinePickedUp);
    const float reloadStart = launcher->lastRealodAt;
    P()->SwapWeapon();
    Seconds(0.2f);
    ASSERT_EQ(InHand(), "M686");

    Throw();
    EXPECT_EQ(InHand(), "M686") << "the throw does not bring back the launcher";
    EXPECT_TRUE(launcher->onReload) << "hung up, the reload waits";
    EXPECT_EQ(launcher->ammo, 0);

    P()->SwapWeapon();
    ASSERT_EQ(InHand(), "Launcher");
    bool fetchedBeforeSeated = false;
    for (int i = 0; i < 60 * 3 && launcher->onReload; ++i) {
        Seconds(1 / 60.0f);
        if (launcher->ammo == 0) fetchedBeforeSeated = launcher->newMagazinePickedUp;
    }
    EXPECT_FALSE(launcher->onReload) << "the reload ends within 3 s of taking the launcher";
    EXPECT_EQ(launcher->ammo, 1);
    EXPECT_TRUE(fetchedBeforeSeated) << "the hand fetched the shell before it was seated";
    EXPECT_FLOAT_EQ(launcher->lastRealodAt, reloadStart) << "no forced finish and restart";
}
