/*
 * Registers the component and exposes its object list as a field.
 */
#include "frontend/bookmark.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Bookmark, void)

void Bookmark::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("objectList", objectList);
}

}  // namespace deadlanes
