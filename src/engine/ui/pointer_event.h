#pragma once
// What a pointer (the mouse or one finger) did, as the UI hands it to the pointer hooks of
// components (Component::OnPointerDown/Up/Click, OnDrag).
#include "engine/core/math.h"

namespace engine {

class GameObject;

struct PointerEvent {
    static constexpr int kMousePointer = -1;
    int pointerId = kMousePointer;  // -1 the mouse, else the finger id
    int button = 0;                 // mouse button: 0 left, 1 right, 2 middle (fingers: 0)
    Vec2 position;                  // screen pixels, origin bottom-left, y up
    Vec2 delta;                     // since the last event of this pointer
    Vec2 pressPosition;             // where the press began
    bool dragging = false;          // moved past the drag threshold since the press
    // Valid while the hook runs.
    GameObject* pressedObject = nullptr;  // the object that received the press
    GameObject* hitObject = nullptr;      // the top-most raycast target under the pointer now
};

}  // namespace engine
