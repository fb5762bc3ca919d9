/*
 * Only registers the component; the class itself just clears horizontal_ in its constructor.
 */
#include "engine/ui/vertical_layout_group.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)

}  // namespace engine::ui
