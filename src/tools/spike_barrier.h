#pragma once
// Spiked planks across the lane: every zombie inside them keeps only `speed` of its own speed.
// Overlapping barriers do not compound; a zombie regains its speed once it has left all of them.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Collider;
class SortingGroup;
}  // namespace engine

namespace deadlanes {

class SpikeBarrier : public engine::Component {
    DL_COMPONENT(SpikeBarrier)
  public:
    float speed = 0.5f;  // the fraction of its own speed a zombie keeps inside
    // The front row of planks, drawn over the legs of its lane's zombies as they wade through.
    engine::Ref<engine::SortingGroup> front;

    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnUpdate() override;
};

}  // namespace deadlanes
