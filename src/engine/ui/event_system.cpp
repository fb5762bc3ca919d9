/*
 * Turns each frame's mouse and touch state into pointer events on the UI tree. Process lays the
 * canvases out, then feeds the pointers to ProcessPointer, a small state machine that compares the
 * new button state with the one stored for that id and takes its press, held or release branch. A
 * press fixes which objects will get the release, the click and the drag; they are kept as handles
 * and resolved again at later steps, since hooks run in between and may change the tree. Deliver
 * calls those hooks and publishes the event through gEvent meanwhile.
 */
#include "engine/ui/event_system.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/component_kind.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/selectable.h"

namespace engine::ui {
namespace {

EventSystem* gCurrent = nullptr;
const PointerEvent* gEvent = nullptr;

// PointerHandler is mixed in beside Component, as in EventTrigger, so this needs a real
// dynamic_cast; As<T> expects a type derived from Component.
bool Handles(Component* c, unsigned event) {
    auto* h = dynamic_cast<PointerHandler*>(c);
    return h && (h->pointerEvents() & event) && c->IsActiveAndEnabled();
}

// The nearest object from `from` up to the root with a handler of the event.
GameObject* FindHandler(GameObject* from, unsigned event) {
    for (GameObject* o = from; o; o = o->parent())
        for (Component* c : o->components())
            if (Handles(c, event)) return o;
    return nullptr;
}

Selectable* FindSelectable(GameObject* from) {
    for (GameObject* o = from; o; o = o->parent())
        if (auto* s = FirstOf<Selectable>(o); s && s->IsActiveAndEnabled()) return s;
    return nullptr;
}

}  // namespace

EventSystem::EventSystem() : previous_(gCurrent) {
    gCurrent = this;
}

EventSystem::~EventSystem() {
    if (gCurrent == this) gCurrent = previous_;
}

EventSystem* EventSystem::current() {
    return gCurrent;
}

const PointerEvent* EventSystem::currentPointerEvent() {
    return gEvent;
}

bool EventSystem::GroupsAllowInteraction(const GameObject* object) {
    // The walk starts at the object itself, and one enabled group that forbids interaction is
    // enough: a group further down cannot switch it on again.
    for (const GameObject* o = object; o; o = o->parent())
        if (auto* g = FirstOf<CanvasGroup>(o); g && g->enabled() && !g->interactable) return false;
    return true;
}

GameObject* EventSystem::selected() const {
    return ResolveObject(selected_);
}

void EventSystem::SetSelected(GameObject* object) {
    GameObject* old = selected();
    if (old == object) return;
    // Stored before the hooks run, so OnDeselect and OnSelect already see the new selection
    // through selected().
    selected_ = object ? object->handle() : Handle{};
    if (old)
        if (auto* s = old->GetComponent<Selectable>()) {
            s->OnDeselect();
            s->UpdateVisual();
        }
    if (object)
        if (auto* s = object->GetComponent<Selectable>()) {
            s->OnSelect();
            s->UpdateVisual();
        }
}

GameObject* EventSystem::RaycastObject(Vec2 screen) const {
    const UiElement* e = layout_.Raycast(screen);
    return e ? e->object : nullptr;
}

void EventSystem::Deliver(GameObject* target, unsigned event, PointerEvent& e) {
    if (!target) return;
    auto comps = target->components();
    // Kept so that a delivery started from inside a hook gives the outer event back when it ends.
    // The event belongs to the caller, so gEvent must not point to it after this call.
    const PointerEvent* outer = gEvent;
    gEvent = &e;
    for (Component* c : comps) {
        // A hook may remove components of the object: look each one up again.
        bool alive = false;
        for (Component* now : target->components()) alive = alive || now == c;
        if (!alive || !Handles(c, event)) continue;
        switch (event) {
            case kPointerDown:
                c->OnPointerDown(e);
                break;
            case kPointerUp:
                c->OnPointerUp(e);
                break;
            case kPointerClick:
                c->OnPointerClick(e);
                break;
            case kPointerDrag:
                c->OnDrag(e);
                break;
            default:
                break;
        }
    }
    gEvent = outer;
}

bool EventSystem::PressBeganOnUi(int pointerId) const {
    auto it = pressedOnUiFrame_.find(pointerId);
    return it != pressedOnUiFrame_.end() && it->second;
}

void EventSystem::ProcessPointer(int id, Vec2 pos, bool down, int button) {
    Pointer& p = pointers_[id];
    p.seen = true;
    Vec2 delta = pos - p.position;
    PointerEvent e;
    e.pointerId = id;
    e.button = down ? button : p.button;
    e.position = pos;
    e.delta = p.down ? delta : Vec2{};
    e.hitObject = RaycastObject(pos);

    if (down && !p.down) {
        // Press.
        p = Pointer{};
        // The reset clears seen, and Process releases a finger that is down but unseen, so without
        // this the press would end in the same frame.
        p.seen = true;
        p.down = true;
        p.button = button;
        p.position = p.pressPosition = pos;
        e.pressPosition = pos;
        e.button = button;
        // Each event looks for its own handler, so one press can involve several objects: on a
        // button inside a scroll list, the click may find the button and the drag the list.
        GameObject* downObj = FindHandler(e.hitObject, kPointerDown);
        GameObject* clickObj = FindHandler(e.hitObject, kPointerClick);
        GameObject* dragObj = FindHandler(e.hitObject, kPointerDrag);
        GameObject* pressObj = downObj ? downObj : clickObj;
        p.press = pressObj ? pressObj->handle() : Handle{};
        p.click = clickObj ? clickObj->handle() : Handle{};
        p.drag = dragObj ? dragObj->handle() : Handle{};
        p.eligibleForClick = clickObj != nullptr;
        pressedOnUiFrame_[id] = e.hitObject != nullptr;
        e.pressedObject = pressObj;
        Selectable* sel = FindSelectable(e.hitObject);
        SetSelected(sel ? sel->gameObject() : nullptr);
        Deliver(downObj, kPointerDown, e);
        return;
    }
    e.pressPosition = p.pressPosition;
    e.pressedObject = ResolveObject(p.press);
    if (down && p.down) {
        // Held: drag when it moved.
        p.position = pos;
        GameObject* dragObj = ResolveObject(p.drag);
        if (!dragObj || (delta.x == 0 && delta.y == 0)) return;
        if (!p.dragging) {
            bool own = dragObj == e.pressedObject;
            // The distance is taken from the press, not from the last frame, so slow movement adds
            // up: with a threshold of 10, a press at x 100 moved to 106 and then 111 starts
            // dragging at 111 (distance 11), with a delta of only 5.
            if (!own && Distance(pos, p.pressPosition) < dragThreshold) return;
            p.dragging = true;
            if (!own) {
                // The list takes the gesture over from the control it began on.
                p.eligibleForClick = false;
                GameObject* pressObj = e.pressedObject;
                // Cleared so that the final release does not send this control a second
                // OnPointerUp.
                p.press = {};
                e.dragging = true;
                Deliver(pressObj, kPointerUp, e);
                e.pressedObject = nullptr;
            }
        }
        e.dragging = true;
        Deliver(dragObj, kPointerDrag, e);
        return;
    }
    if (!down && p.down) {
        // A move that came in the same frame as the release still drags first.
        if (delta.x != 0 || delta.y != 0) {
            // Calls itself with down still true to take the held branch, which may hand the
            // gesture to the drag object and clear p.press; hence the second lookup below.
            ProcessPointer(id, pos, true, p.button);
            e.pressedObject = ResolveObject(p.press);
        }
        // Release.
        p.down = false;
        p.position = pos;
        e.dragging = p.dragging;
        GameObject* pressObj = ResolveObject(p.press);
        GameObject* clickObj = ResolveObject(p.click);
        GameObject* dragObj = ResolveObject(p.drag);
        Deliver(pressObj, kPointerUp, e);
        // The hit object may differ from the one pressed: releasing over another child still
        // clicks as long as the walk up ends at the same handler.
        if (p.eligibleForClick && clickObj && FindHandler(e.hitObject, kPointerClick) == clickObj)
            Deliver(clickObj, kPointerClick, e);
        // After a takeover pressObj is nullptr and the drag object gets its OnPointerUp here; a
        // control that is its own drag handler already had it above.
        if (p.dragging && dragObj && dragObj != pressObj) Deliver(dragObj, kPointerUp, e);
        p.press = p.click = p.drag = {};
        p.dragging = false;
        return;
    }
    p.position = pos;
}

void EventSystem::ReleaseAllPointers() {
    for (auto& [id, p] : pointers_)
        if (p.down) ProcessPointer(id, p.position, false, p.button);
    pointers_.clear();
}

void EventSystem::UpdateHover(Vec2 mouse, bool known) {
    Selectable* now = known ? FindSelectable(RaycastObject(mouse)) : nullptr;
    GameObject* old = ResolveObject(hovered_);
    if (old && (!now || now->gameObject() != old))
        if (auto* s = old->GetComponent<Selectable>()) s->SetHovered(false);
    if (now) now->SetHovered(true);
    hovered_ = now ? now->gameObject()->handle() : Handle{};
}

void EventSystem::Process(World& world, int w, int h) {
    // The raycasts below read this layout, so it has to come first.
    layout_.Update(world, w, h);
    // ProcessPointer sets the flag again for each finger still reported; the ones left false are
    // released further down.
    for (auto& [id, p] : pointers_) p.seen = false;
    const auto& touches = Input::touches();
    if (!touches.empty()) {
        for (const Touch& t : touches) {
            bool down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
            // A finger down and up within one frame is a tap: press first, as for the mouse.
            if (t.phase == TouchPhase::Ended && t.pressedThisFrame)
                ProcessPointer(t.fingerId, t.position, true, 0);
            ProcessPointer(t.fingerId, t.position, down, 0);
        }
    }
    // Fingers that vanished without an end phase are released where they were.
    for (auto& [id, p] : pointers_)
        if (id != PointerEvent::kMousePointer && !p.seen && p.down)
            ProcessPointer(id, p.position, false, p.button);
    Vec3 m = Input::mousePosition();
    if (touches.empty()) {
        bool held = Input::GetMouseButton(0) || Input::GetMouseButtonDown(0);
        // A press and release within one frame still counts as a click.
        if (Input::GetMouseButtonDown(0) && Input::GetMouseButtonUp(0) &&
            !Input::GetMouseButton(0)) {
            ProcessPointer(PointerEvent::kMousePointer, m.xy(), true, 0);
            // GetMouseButtonDown made held true; left so, the call below would keep the pointer
            // down until the next frame.
            held = false;
        }
        ProcessPointer(PointerEvent::kMousePointer, m.xy(), held, 0);
        UpdateHover(m.xy(), true);
    } else {
        // While touches are reported no control stays hovered, and the mouse pointer keeps the
        // state it had.
        UpdateHover({}, false);
    }
}

}  // namespace engine::ui
