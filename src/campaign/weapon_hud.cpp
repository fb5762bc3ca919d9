/*
 * Polls the player on every refresh and redraws the weapon panel from what it finds, so nothing
 * has to announce a weapon change, a shot or a reload. Refresh picks the held weapon and passes it
 * to the static helpers, which keep no state. The members remember the last icon owner and text,
 * so those two are set again only on a change. They also hold when the current reload step began,
 * which ReloadShare needs as elapsed time.
 */
#include "campaign/weapon_hud.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"
#include "engine/text/number_format.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "player/player.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(WeaponHud, void)

void WeaponHud::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("icon", icon);
    v("ammoView", ammoView);
    v("reloadBar", reloadBar);
    v("reloadFill", reloadFill);
    v("ammoColor", ammoColor);
    v("lowAmmoColor", lowAmmoColor);
    v("lowAmmoShare", lowAmmoShare);
}

std::string WeaponHud::AmmoText(const Weapon* weapon) {
    if (!weapon) return "";
    return engine::FormatNumber(weapon->ammo, "n0") + "/" +
           engine::FormatNumber(weapon->capacity, "n0");
}

float WeaponHud::ReloadShare(const Weapon& weapon, float secondsInStep) {
    // Outside a reload the share is all or nothing: 1 with any round left, 0 when empty.
    if (!weapon.onReload) return weapon.ammo > 0 ? 1.0f : 0.0f;
    // Tested from the last step back, so the furthest flag wins even if earlier ones are still
    // set.
    const int step = weapon.newMagazineChanged    ? 3
                     : weapon.newMagazineReady    ? 2
                     : weapon.newMagazinePickedUp ? 1
                                                  : 0;
    // Within a step the bar goes at most nine tenths of the way to the next one.
    const float within = 0.9f * (1.0f - std::exp(-std::max(0.0f, secondsInStep) / 0.35f));
    // In step 2 after 0.35 s, within is 0.9 * (1 - 1/e), about 0.57, giving about 0.64. The step
    // stays below 0.725, so reaching step 3 (0.75) still shows as a jump.
    return (static_cast<float>(step) + within) / 4.0f;
}

const engine::Sprite* WeaponHud::IconOf(const engine::GameObject* weapon) {
    if (!weapon) return nullptr;
    for (auto* r : weapon->GetComponentsInChildren<engine::SpriteRenderer>(true))
        if (r->sprite) return r->sprite;
    return nullptr;
}

void WeaponHud::Refresh() {
    Player* player = Player::Instance();
    Weapon* firearm = player ? player->weapon.get() : nullptr;
    MeleeWeapon* melee = player && !firearm ? player->meleeWeapon.get() : nullptr;
    const engine::GameObject* held = firearm ? firearm->gameObject()
                                     : melee ? melee->gameObject()
                                             : nullptr;

    // shownWeapon_ starts as null, which equals "nothing held"; without shownAny_ a first refresh
    // with empty hands would leave the image as the scene had it.
    if (engine::ui::Image* image = icon.get(); image && (held != shownWeapon_ || !shownAny_)) {
        image->sprite = IconOf(held);
        image->SetEnabled(image->sprite != nullptr);
        shownWeapon_ = held;
        shownAny_ = true;
    }

    if (engine::ui::Text* text = ammoView.get()) {
        const std::string ammo = AmmoText(firearm);
        if (ammo != shownAmmo_) {
            text->SetText(ammo);
            shownAmmo_ = ammo;
        }
        // With 30 rounds and a share of 0.25 the limit is floor(7.5), so 7 turns red and 8 does
        // not. A single-round weapon is left out here and turns red only when empty, by the test
        // below.
        const bool low = firearm && firearm->capacity > 1 &&
                         firearm->ammo <= std::floor(firearm->capacity * lowAmmoShare);
        text->color = low || (firearm && firearm->ammo == 0) ? lowAmmoColor : ammoColor;
    }

    const bool reloading = firearm && firearm->onReload;
    if (engine::GameObject* bar = reloadBar.get(); bar && bar->activeSelf() != reloading)
        bar->SetActive(reloading);
    if (!reloading) {
        // No real step is -1, so the next reload restarts the step clock whichever step it is
        // first seen in.
        reloadStep_ = -1;
        return;
    }
    const int step = firearm->newMagazineChanged    ? 3
                     : firearm->newMagazineReady    ? 2
                     : firearm->newMagazinePickedUp ? 1
                                                    : 0;
    const float now = engine::Time::time();
    if (step != reloadStep_) {
        reloadStep_ = step;
        reloadStepSince_ = now;
    }
    if (engine::ui::Image* fill = reloadFill.get())
        fill->fillAmount = ReloadShare(*firearm, now - reloadStepSince_);
}

}  // namespace deadlanes
