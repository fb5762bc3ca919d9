#pragma once
// Hints that fit the player's input: the last input used decides which one shows. A keyboard (or
// the mouse) shows key names ("Tab", "F1"), a gamepad its button glyphs ("X"), and touch play no
// hints at all, since a finger has no keys.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Sprite;
namespace ui {
class Text;
}
}  // namespace engine

namespace deadlanes {

enum class InputKind { Keyboard, Gamepad, Touch };

class ActiveInput {
  public:
    // The input last used, looked at once a frame; the keyboard until something else is used.
    static InputKind Current();
    // Reads this frame's input (Current() does so by itself once a frame).
    static void Update();
    static void Reset();
    static const char* Name(InputKind kind);
};

class InputHint : public engine::Component {
    DL_COMPONENT(InputHint)
  public:
    engine::Ref<engine::GameObject> target;  // the hint's plate: shown or hidden
    engine::Ref<engine::ui::Text> label;     // gets the key or the glyph
    std::string keyText;                     // "Tab"; empty: no hint for the keyboard
    std::string padText;                     // "X"; empty: no hint for a gamepad
    // The label's own text is the key (the item bar numbers its badges): the hint only hides
    // the plate while another input plays.
    bool keepText = false;
    // The plate's picture for each (a key cap, a round pad button); none keeps the scene's.
    const engine::Sprite* keyPlate = nullptr;
    const engine::Sprite* padPlate = nullptr;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override { Refresh(); }
    void OnUpdate() override { Refresh(); }
    void Refresh();

    // The text the hint shows for an input; empty when it hides.
    std::string TextFor(InputKind kind) const;

  private:
    // The plate is shown again only if this hint hid it: what the game hides stays hidden.
    bool hidPlate_ = false;
};

}  // namespace deadlanes
