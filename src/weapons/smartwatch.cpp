#include "weapons/smartwatch.h"

#include <algorithm>
#include <cmath>

#include "data/do.h"
#include "engine/core/game_object.h"
#include "engine/text/number_format.h"
#include "engine/ui/text.h"
#include "player/player.h"
#include "player/player_body.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Smartwatch, void)

namespace {

const char* const kNothing = "--";

// A share as a percentage over its figures: "76%\n<size="20">92/120</size>".
std::string Reading(double share, const std::string& value, const std::string& total) {
    return FormatNumber(share, "P0") + "\n<size=\"20\">" + value + "/" + total + "</size>";
}

// A figure as the record holds it: 120, or 120.5 after a part-point bonus.
std::string Figure(float value) {
    return value == std::floor(value) ? FormatNumber(value, "0") : FormatNumber(value, "0.#");
}

void SetText(const Ref<ui::Text>& ref, const std::string& text) {
    if (ui::Text* t = ref.get(); t && t->text != text) t->SetText(text);
}

}  // namespace

void Smartwatch::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("healthText", healthText);
    v("armorText", armorText);
    v("capacityText", capacityText);
}

void Smartwatch::RegisterMethods(MethodTable<Smartwatch>& m) {
    m.Add("Close", &Smartwatch::Close);
}

std::string Smartwatch::HealthText(float health, float maxHealth) {
    if (!(maxHealth > 0)) return kNothing;
    // A bite can take the record below 0; the watch, like the bar, shows 0 then.
    health = std::max(health, 0.0f);
    return Reading(static_cast<double>(health) / maxHealth, FormatNumber(std::ceil(health), "0"),
                   Figure(maxHealth));
}

std::string Smartwatch::ArmorText(float armor, float baseArmor) {
    if (!(baseArmor > 0)) return kNothing;
    return Reading(static_cast<double>(armor) / baseArmor, FormatNumber(armor, "0"),
                   FormatNumber(baseArmor, "0"));
}

std::string Smartwatch::CapacityText(int ammo, int capacity) {
    // Shared in floating point: a whole-number share would read 0% until the magazine is full.
    if (capacity <= 0) return kNothing;
    return Reading(static_cast<double>(ammo) / capacity, FormatNumber(ammo, "0"),
                   FormatNumber(capacity, "0"));
}

std::string Smartwatch::CapacityText(const Player* player) {
    // `weapon` stays set while a firearm hangs on its holder; with the melee weapon in hand the
    // hands hold no rounds.
    const Weapon* firearm = player ? player->weapon.get() : nullptr;
    if (!firearm || player->meleeWeapon) return kNothing;
    return CapacityText(firearm->ammo, firearm->capacity);
}

void Smartwatch::OnFixedUpdate() {
    const CampaignModel& campaign = DO::Campaign();
    SetText(healthText, HealthText(campaign.playerHealth, campaign.playerMaxHealth));
    Player* player = Player::Instance();
    const PlayerBody* rig = player ? player->body.get() : nullptr;
    SetText(armorText, rig ? ArmorText(rig->armor, rig->baseArmor) : kNothing);
    SetText(capacityText, CapacityText(player));
}

void Smartwatch::Close() {
    gameObject()->SetActive(false);
}

}  // namespace deadlanes
