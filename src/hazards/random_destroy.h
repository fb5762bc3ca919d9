#pragma once
// Scenery that is there only sometimes: when created, the object is removed with the given chance,
// so that each street looks a little different.
#include "engine/core/component.h"

namespace deadlanes {

class RandomDestroy : public engine::Component {
    DL_COMPONENT(RandomDestroy)
  public:
    float chance = 0;  // 0 keeps the object, 1 always removes it

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
};

}  // namespace deadlanes
