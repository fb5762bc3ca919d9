#pragma once
// A strip of spikes: every zombie inside it keeps only `speed` of its own speed. Overlapping
// strips do not compound; a zombie regains its speed once it has left all of them.
#include "engine/core/component.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class SpikeBarrier : public engine::Component {
    DL_COMPONENT(SpikeBarrier)
  public:
    float speed = 0.5f;  // the fraction of its own speed a zombie keeps inside

    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

}  // namespace deadlanes
