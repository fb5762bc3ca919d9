#pragma once
// The smartwatch screen: the player's health, armour and rounds as a percentage with the figures
// below it, refreshed every physics step while it is shown. Its close control hides it again.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine::ui {
class Text;
}

namespace deadlanes {

class Player;

class Smartwatch : public engine::Component {
    DL_COMPONENT(Smartwatch)
  public:
    engine::Ref<engine::ui::Text> healthText, armorText, capacityText;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Smartwatch>& m);
    void OnFixedUpdate() override;

    // The close control.
    void Close();

    // The three texts: "76%\n<size=\"20\">92/120</size>" and the like; "--" where there is
    // nothing to show (no armour, no firearm in hand or one that holds no rounds).
    static std::string HealthText(float health, float maxHealth);
    static std::string ArmorText(float armor, float baseArmor);
    static std::string CapacityText(int ammo, int capacity);
    // The ammunition text of the player's hands: a firearm's rounds, "--" with a melee weapon.
    static std::string CapacityText(const Player* player);
};

}  // namespace deadlanes
