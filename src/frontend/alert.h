#pragma once
// The one message box of the game. It survives scene changes; a box that comes with a later
// scene removes itself. Show plays the "bad" sound (refusals), ShowGood the "good" one.
#include <string>

#include "engine/core/component.h"
#include "engine/core/kept_instance.h"

namespace engine {
class AudioClip;
class AudioSource;
namespace ui {
class Canvas;
class Text;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class Alert : public engine::Component {
    DL_COMPONENT(Alert)
  public:
    engine::Ref<engine::ui::Text> message;
    engine::Ref<engine::ui::Canvas> canvas;
    const engine::AudioClip* badAudio = nullptr;
    const engine::AudioClip* goodAudio = nullptr;
    engine::Ref<engine::AudioSource> audioSource;

    // The live box, or nullptr.
    static Alert* Instance();

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Alert>& m);
    void OnCreated() override;

    void Show(const std::string& text);
    void ShowGood(const std::string& text);
    void Close();
    bool IsShown() const;

  private:
    void Open(const engine::AudioClip* clip, const std::string& text);
    static inline engine::KeptInstance<Alert> instance_;
};

}  // namespace deadlanes
