#pragma once
// What a kill answers with: a small "+$N" that rises from the zombie and fades, and the day's
// takings on the HUD counting up to what the day has earned so far. Both only show the day's
// income; the booking into the record stays with the day loop.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace deadlanes {

class Zombie;

class KillPopups : public engine::Component {
    DL_COMPONENT(KillPopups)
  public:
    float textSize = 0.34f;  // line height in world units
    engine::Color color{1, 0.85f, 0.3f, 1};
    engine::Color shadow{0, 0, 0, 0.7f};
    float rise = 0.9f;       // world units a second
    float life = 1.1f;       // seconds
    float headroom = 0.25f;  // above the zombie's head
    std::string sortingLayer = "Foreground";
    int sortingOrder = 60;

    void Fields(engine::FieldVisitor& v) override;
    void OnUpdate() override;

    // The popups shown now (tests).
    const std::vector<engine::Ref<engine::GameObject>>& popups() const { return popupObjects_; }
    static std::string PopupText(int money);

  private:
    struct Tracked {
        engine::Ref<Zombie> zombie;
        int money = 0;
        engine::Vec2 at;
    };
    struct Popup {
        engine::Ref<engine::GameObject> object;
        float age = 0;
        engine::Vec2 from;
    };
    void Spawn(engine::Vec2 at, int money);
    std::vector<Tracked> tracked_;
    std::vector<Popup> shown_;
    std::vector<engine::Ref<engine::GameObject>> popupObjects_;
};

class DayTakings : public engine::Component {
    DL_COMPONENT(DayTakings)
  public:
    engine::Ref<engine::ui::Text> view;
    float countRate = 8;  // share of the gap closed a second (at least $1 a frame)

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnUpdate() override;

    int shown() const { return shown_; }
    // "+$1,436" in the language's number format.
    static std::string Text(int money);
    // The next shown figure on the way from `shown` to `target` over `dt` seconds.
    static int Step(int shown, int target, float dt, float rate);

  private:
    void Show(int money);
    int shown_ = -1;
};

}  // namespace deadlanes
