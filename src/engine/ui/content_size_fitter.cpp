/*
 * Exposes the two per-axis fit modes to the field visitor; no sizing happens here.
 */
#include "engine/ui/content_size_fitter.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(ContentSizeFitter, void)

void ContentSizeFitter::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("horizontalFit", horizontalFit);
    v("verticalFit", verticalFit);
}

}  // namespace engine::ui
