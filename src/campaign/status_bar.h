#pragma once
// The bar of the campaign screens: the player's health, the campaign's money and the gold.
#include <optional>
#include <string>

#include "engine/core/component.h"

namespace engine::ui {
class Text;
}

namespace deadlanes {

class StatusBar : public engine::Component {
    DL_COMPONENT(StatusBar)
  public:
    engine::Ref<engine::ui::Text> dayView;  // scene text; the bar does not write it
    engine::Ref<engine::ui::Text> healthView;
    engine::Ref<engine::ui::Text> balanceView;
    engine::Ref<engine::ui::Text> goldView;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<StatusBar>& m);
    void OnStarted() override { Refresh(); }
    void OnFixedUpdate() override { Refresh(); }

    // Buttons.
    void GoToMainMenu();
    void Setting() {}

    // Writes the three texts from the records (nothing once frozen).
    void Refresh();
    // Shows the records' figures now and keeps them for the rest of the scene: game over resets
    // the records behind the panel, and the bar must go on showing how the day ended.
    void Freeze();
    bool frozen() const { return frozen_; }

  private:
    struct Shown {
        double health;
        double maxHealth;
        long long balance;
        long long gold;
        std::string language;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;  // the figures the texts show
    bool frozen_ = false;
};

}  // namespace deadlanes
