#pragma once
// The sound on/off button. Its state is the player record's audioVolume: created with a scene,
// it sets the game's volume from the record; switching writes the record and saves it.
#include "engine/core/component.h"

namespace engine {
class Sprite;
namespace ui {
class Image;
}
}  // namespace engine

namespace deadlanes {

class AudioControl : public engine::Component {
    DL_COMPONENT(AudioControl)
  public:
    const engine::Sprite* onSprite = nullptr;
    const engine::Sprite* offSprite = nullptr;
    engine::Ref<engine::ui::Image> image;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<AudioControl>& m);
    void OnCreated() override;

    void Switch();
    void UpdateImage();
};

}  // namespace deadlanes
