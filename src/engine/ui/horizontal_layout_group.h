#pragma once
// Children in a row, left to right.
#include "engine/ui/horizontal_or_vertical_layout_group.h"

namespace engine::ui {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    DL_COMPONENT(HorizontalLayoutGroup)
  public:
    HorizontalLayoutGroup() { horizontal_ = true; }
};

}  // namespace engine::ui
