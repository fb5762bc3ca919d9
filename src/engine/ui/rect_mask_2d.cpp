/*
 * Registers RectMask2D, a component without fields or behaviour of its own.
 */
#include "engine/ui/rect_mask_2d.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(RectMask2D, void)

}  // namespace engine::ui
