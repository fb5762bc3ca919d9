#pragma once
// A number that counts up from 0 to `number` in `countInSecond` seconds on its text, with a
// counting sound while it runs, and fires customCallback (the event data's selected object is the
// counter's own object) when it arrives.
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class AudioClip;
class AudioSource;
namespace ui {
class Text;
}
}  // namespace engine

namespace deadlanes {

class Counter : public engine::Component {
    DL_COMPONENT(Counter)
  public:
    float number = 1000;
    float countInSecond = 2;
    std::string format = "0n";
    bool countOnStart = false;
    engine::Event customCallback;  // fired with the counter's object
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::ui::Text> textView;
    float _number = 0;
    bool onCount = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Counter>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnFixedUpdate() override;

    void StartCounter();
    void UpdateCounter();
    void EndCounter();
    void PlayAudio(const engine::AudioClip* clip);

  private:
    void Show(float value);
};

}  // namespace deadlanes
