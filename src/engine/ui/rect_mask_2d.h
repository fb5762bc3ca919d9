#pragma once
// Cuts its children's drawing and pointer hits to its rectangle (the viewport of a scroll list).
#include "engine/core/component.h"

namespace engine::ui {

class RectMask2D : public Component {
    DL_COMPONENT(RectMask2D)
};

}  // namespace engine::ui
