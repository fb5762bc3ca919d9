/*
 * Exposes a panel's fade and input switches to the field visitor, after the base component's own.
 */
#include "engine/ui/canvas_group.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(CanvasGroup, void)

void CanvasGroup::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
}

}  // namespace engine::ui
