/*
 * Registers the row variant; its constructor sets the direction flag.
 */
#include "engine/ui/horizontal_layout_group.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)

}  // namespace engine::ui
