/*
 * Registers a child's layout wishes and lists them for the field visitor; LayoutGroup's static
 * helpers read them when sizing children.
 */
#include "engine/ui/layout_element.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(LayoutElement, void)

void LayoutElement::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("minWidth", minWidth);
    v("minHeight", minHeight);
    v("preferredWidth", preferredWidth);
    v("preferredHeight", preferredHeight);
    v("flexibleWidth", flexibleWidth);
    v("flexibleHeight", flexibleHeight);
    v("ignoreLayout", ignoreLayout);
}

}  // namespace engine::ui
