#pragma once
// The settings dialog with the master-volume slider. A slider move sets the game's volume at once
// and plays a tick; only Apply stores it (preference "audioListenerVolume"). The first time the
// dialog is active the slider shows the stored level (0 when nothing is stored) without touching
// the volume.
#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
namespace ui {
class Canvas;
class Slider;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class Setting : public engine::Component {
    DL_COMPONENT(Setting)
  public:
    static constexpr const char* kVolumeKey = "audioListenerVolume";

    engine::Ref<engine::ui::Canvas> canvas;
    engine::Ref<engine::ui::Slider> audioSlider;
    const engine::AudioClip* audioSliderAudio = nullptr;
    engine::Ref<engine::AudioSource> audioSource;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Setting>& m);
    void OnStarted() override;
    void OnDestroyed() override;

    void Open();
    void Apply();
    void Close();
    void Sleep();

  private:
    void SliderChanged(float value);
    int listener_ = 0;
};

}  // namespace deadlanes
