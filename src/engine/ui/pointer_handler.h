#pragma once
// A component that takes pointer events says so by also deriving from PointerHandler and naming
// the events it wants. Events go to the nearest object, from the one under the pointer up to
// its root, that has a handler for that event: a button's label passes its click on to the
// button, and a drag that starts on a button inside a scrolling list moves the list.
namespace engine::ui {

enum PointerEvents : unsigned {
    kPointerDown = 1,
    kPointerUp = 2,
    kPointerClick = 4,
    kPointerDrag = 8,
    kAllPointerEvents = 15,
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual unsigned pointerEvents() const { return kAllPointerEvents; }
};

}  // namespace engine::ui
