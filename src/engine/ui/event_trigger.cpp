/*
 * Passes pointer events on to methods bound in content and to listeners added in code.
 * pointerEvents() tells the event system which kinds have a taker, and the hooks then go through
 * Fire, which runs the bound methods before the code listeners.
 */
#include "engine/ui/event_trigger.h"

#include "engine/ui/pointer_event.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(EventTrigger, void)

void EventTrigger::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("onPointerDown", onPointerDown);
    v("onPointerUp", onPointerUp);
    v("onPointerClick", onPointerClick);
    v("onDrag", onDrag);
}

void EventTrigger::AddListener(PointerEvents kind, Listener fn) {
    listeners_.emplace_back(kind, std::move(fn));
}

// A kind with no binding or listener is left out, so the search for its handler continues to the
// parents.
unsigned EventTrigger::pointerEvents() const {
    unsigned bits = 0;
    if (!onPointerDown.bindings().empty() || onPointerDown.listenerCount()) bits |= kPointerDown;
    if (!onPointerUp.bindings().empty() || onPointerUp.listenerCount()) bits |= kPointerUp;
    if (!onPointerClick.bindings().empty() || onPointerClick.listenerCount()) bits |= kPointerClick;
    if (!onDrag.bindings().empty() || onDrag.listenerCount()) bits |= kPointerDrag;
    for (auto& [k, fn] : listeners_) bits |= k;
    return bits;
}

void EventTrigger::Fire(PointerEvents kind, const Event& event, const PointerEvent& e) {
    if (!IsActiveAndEnabled()) return;
    event.Invoke(Arg::Object(gameObject()));
    // The match is exact, so kind must be a single event: a listener added with combined bits
    // would show in pointerEvents() but never run.
    for (auto& [k, fn] : listeners_)
        if (k == kind) fn(e);
}

}  // namespace engine::ui
