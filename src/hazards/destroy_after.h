#pragma once
// Removes its object life seconds after the object first becomes active (effects, debris).
#include "engine/core/component.h"

namespace deadlanes {

class DestroyAfter : public engine::Component {
    DL_COMPONENT(DestroyAfter)
  public:
    float life = 0;  // seconds; 0 removes the object at the end of the frame it starts in

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
};

}  // namespace deadlanes
