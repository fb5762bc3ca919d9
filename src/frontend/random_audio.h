#pragma once
// Plays one of its clips, chosen at random, when it first becomes active.
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class RandomAudio : public engine::Component {
    DL_COMPONENT(RandomAudio)
  public:
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<const engine::AudioClip*> audios;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
};

}  // namespace deadlanes
