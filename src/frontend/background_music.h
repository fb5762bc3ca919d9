#pragma once
// The music player. It survives scene changes (the music of the first scene keeps playing; a
// later scene's player removes itself) and fades its source in while active, out while not, by
// fadeValue per second: with the defaults a whole fade takes 10 seconds.
#include "engine/core/component.h"
#include "engine/core/kept_instance.h"

namespace engine {
class AudioSource;
}

namespace deadlanes {

class BackgroundMusic : public engine::Component {
    DL_COMPONENT(BackgroundMusic)
  public:
    float defaultVolume = 1;
    float fadeValue = 0.1f;
    bool active = true;
    engine::Ref<engine::AudioSource> audioSource;

    // The surviving music object.
    static BackgroundMusic* instance() { return instance_.get(); }

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BackgroundMusic>& m);
    void OnCreated() override;
    void OnFixedUpdate() override;

    void FadeIn();
    void FadeOut();
    void SetActive(bool on) { active = on; }

  private:
    static inline engine::KeptInstance<BackgroundMusic> instance_;
};

}  // namespace deadlanes
