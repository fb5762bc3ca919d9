#pragma once
// Routes the mouse and every finger to the UI: a press goes to the top-most raycast target under
// the pointer, and from there up the tree to the nearest handler of each event (pointer_handler.h).
// A release over the pressed control is a click; moving a pressed pointer drags (at once for a
// control that is its own drag handler, such as a slider; past a small threshold otherwise, which
// then cancels the click). Pressing selects the nearest Selectable (or clears the selection).
// The mouse also hovers controls. While fingers touch the screen the mouse is ignored, so the
// mouse events the system makes from touches do not count twice. A press and release within
// one frame (a quick click or tap) is delivered as both, so it still clicks.
#include <map>

#include "engine/core/handle.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {

class EventSystem {
  public:
    EventSystem();
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the newest UI subsystem, or nullptr.
    static EventSystem* current();

    // Lays out the world's canvases and routes this frame's pointer input.
    void Process(World& world, int screenWidth, int screenHeight);
    // One pointer's state this frame (Process calls it for the mouse and each finger).
    void ProcessPointer(int pointerId, Vec2 position, bool down, int button = 0);
    void ReleaseAllPointers();

    GameObject* selected() const;
    void SetSelected(GameObject* object);
    void ClearSelection() { SetSelected(nullptr); }
    // The object under the pointer for UI (top-most raycast target), nullptr when none.
    GameObject* RaycastObject(Vec2 screen) const;
    bool IsPointerOverUi(Vec2 screen) const { return RaycastObject(screen) != nullptr; }
    // The pointer's press (held now, or pressed and let go this frame) went down on a control
    // of the UI: a press that closed its screen at once still belongs to the UI, not to what
    // lies under it afterwards.
    bool PressBeganOnUi(int pointerId = PointerEvent::kMousePointer) const;
    // The event being delivered, while a hook or bound method runs.
    static const PointerEvent* currentPointerEvent();

    UiLayout& layout() { return layout_; }
    float dragThreshold = 10;  // pixels

    // False when a CanvasGroup above the object switches interaction off.
    static bool GroupsAllowInteraction(const GameObject* object);

  private:
    struct Pointer {
        bool down = false;
        int button = 0;
        Vec2 position, pressPosition;
        Handle press, click, drag;
        bool dragging = false;
        bool eligibleForClick = false;
        bool seen = false;
    };
    void Deliver(GameObject* target, unsigned event, PointerEvent& e);
    void UpdateHover(Vec2 mouse, bool mouseKnown);
    std::map<int, Pointer> pointers_;
    // Whether each pointer's last press went down on the UI (kept after its release, until the
    // next press).
    std::map<int, bool> pressedOnUiFrame_;
    Handle selected_;
    Handle hovered_;
    UiLayout layout_;
    EventSystem* previous_ = nullptr;
};

}  // namespace engine::ui
