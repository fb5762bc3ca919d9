/*
 * Exposes the colour and raycast flag shared by all graphics.
 */
#include "engine/ui/graphic.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Graphic, void)

void Graphic::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("color", color);
    v("raycastTarget", raycastTarget);
}

}  // namespace engine::ui
