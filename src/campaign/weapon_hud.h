#pragma once
// The HUD's picture of the weapon in hand: its icon, the rounds left in the magazine against what
// a full one holds ("12/30", in red when few are left), and a bar under the icon that fills while
// the gun reloads. A melee weapon shows its icon and no ammunition.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Sprite;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class Weapon;

class WeaponHud : public engine::Component {
    DL_COMPONENT(WeaponHud)
  public:
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::ui::Text> ammoView;
    engine::Ref<engine::GameObject> reloadBar;  // shown while reloading
    engine::Ref<engine::ui::Image> reloadFill;  // a "Filled" image: the share of the reload done
    engine::Color ammoColor = engine::Color::White();
    engine::Color lowAmmoColor{1, 0.35f, 0.3f, 1};
    float lowAmmoShare = 0.25f;  // at or below this share of a magazine the count turns red

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override { Refresh(); }
    void OnUpdate() override { Refresh(); }

    void Refresh();

    // "12/30": the rounds in the magazine and what it holds; empty for no firearm.
    static std::string AmmoText(const Weapon* weapon);
    // How far a reload has come, 0 to 1: each of its steps (the hand reaches the new magazine,
    // brings it to the gun, the magazine is in, the gun is cocked) moves the bar a quarter on,
    // and within a step it creeps on with the step's time so that it never stands still.
    static float ReloadShare(const Weapon& weapon, float secondsInStep);
    // The picture of a held weapon: the first sprite of its tree, parents first.
    static const engine::Sprite* IconOf(const engine::GameObject* weapon);

  private:
    const engine::GameObject* shownWeapon_ = nullptr;
    bool shownAny_ = false;
    int reloadStep_ = -1;
    float reloadStepSince_ = 0;
    std::string shownAmmo_;
};

}  // namespace deadlanes
