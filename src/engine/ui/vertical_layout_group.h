#pragma once
// Children in a column, top to bottom.
#include "engine/ui/horizontal_or_vertical_layout_group.h"

namespace engine::ui {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    DL_COMPONENT(VerticalLayoutGroup)
  public:
    VerticalLayoutGroup() { horizontal_ = false; }
};

}  // namespace engine::ui
