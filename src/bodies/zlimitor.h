#pragma once
// A marker that zombie templates may carry; it has no fields and no behaviour.
#include "engine/core/component.h"

namespace deadlanes {

class Zlimitor : public engine::Component {
    DL_COMPONENT(Zlimitor)
};

}  // namespace deadlanes
