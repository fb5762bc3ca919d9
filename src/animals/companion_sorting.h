#pragma once
// Keeps a companion drawn among the lanes where it walks: over the zombies of the lane nearest its
// feet and under those of nearer lanes. It sets the SortingGroup on its object after every frame.
#include "engine/core/component.h"

namespace deadlanes {

class CompanionSorting : public engine::Component {
    DL_COMPONENT(CompanionSorting)
  public:
    void Fields(engine::FieldVisitor& v) override;
    void OnLateUpdate() override;
};

}  // namespace deadlanes
