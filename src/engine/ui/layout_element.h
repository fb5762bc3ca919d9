#pragma once
// Sizes a child asks of the layout group above it, in canvas units (-1: no wish). Flexible sizes
// share the room left over in proportion.
#include "engine/core/component.h"

namespace engine::ui {

class LayoutElement : public Component {
    DL_COMPONENT(LayoutElement)
  public:
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    bool ignoreLayout = false;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui
