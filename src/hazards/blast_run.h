#pragma once
// A bombing run: a plane crosses above the street and drops a row of blasts that walks along
// the street (+x) from where this object was put down, on the lane of the character who called
// it, one blast every `interval` seconds,
// `spacing` apart, the first when the plane is overhead. Each blast is a copy of `explosion`.
// The object removes itself once the plane is well past.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class BlastRun : public engine::Component {
    DL_COMPONENT(BlastRun)
  public:
    engine::Ref<engine::GameObject> explosion;  // the template of one blast
    int count = 8;
    float spacing = 1.5f;    // along the street between two blasts
    float interval = 0.15f;  // seconds between two blasts
    float delay = 1.5f;      // from the call to the first blast: the plane's approach
    float spreadY = 0.25f;   // each blast lands up to this far across the street from the row
    engine::Ref<engine::GameObject> plane;  // flies over at planeHeight above the row
    float planeSpeed = 10;
    float planeHeight = 3;
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* planeAudio = nullptr;
    // Blasts dropped so far, and where the row started.
    int dropped = 0;
    engine::Vec2 origin;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BlastRun>& m);
    void OnStarted() override;
    void OnUpdate() override;
    void Drop();

    // Where blast i lands along the street, from the row's start.
    float BlastX(int i) const { return origin.x + spacing * static_cast<float>(i); }

  private:
    float startedAt_ = 0;
};

}  // namespace deadlanes
