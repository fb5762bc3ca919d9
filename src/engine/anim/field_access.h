#pragma once
// Private to the animation layer. Reads and writes a component's colour ("color") and sprite
// ("sprite") through its field list, so clips can drive sprite renderers, UI images and texts alike
// without knowing their classes.
namespace engine {

class Component;
class Sprite;
struct Color;

class FieldAccess {
  public:
    // The component's "color" field, or nullptr.
    static Color* ColorOf(Component* c);
    static bool HasSprite(Component* c);
    static const Sprite* GetSprite(Component* c);
    static void SetSprite(Component* c, const Sprite* sprite);
};

}  // namespace engine
