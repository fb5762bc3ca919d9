#pragma once
// A golden egg on the street: the player walking over it picks it up, with a chime, and its gold
// goes into the player's record (saved at once). It stays where it was laid until then.
#include "engine/core/component.h"
#include "engine/core/per_world.h"

namespace engine {
class AudioClip;
}

namespace deadlanes {

class GoldenEgg : public engine::Component {
    DL_COMPONENT(GoldenEgg)
  public:
    int gold = 1;
    const engine::AudioClip* pickupAudio = nullptr;

    // How near the player's position has to come.
    static constexpr float kPickupDistance = 0.5f;
    // The eggs picked up in this world (the day's, in the game scene).
    static inline engine::PerWorld<int> pickedUp{0};

    void Fields(engine::FieldVisitor& v) override;
    void OnUpdate() override;

  private:
    bool picked_ = false;
};

}  // namespace deadlanes
