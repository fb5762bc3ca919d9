#pragma once
// Pointer events of an element bound in content (an aiming area, attack buttons that act on
// press and release). Bound methods run while the event is delivered, so they may read it with
// EventSystem::currentPointerEvent(); code may also listen with the PointerEvent itself.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/pointer_handler.h"

namespace engine::ui {

class EventTrigger : public Component, public PointerHandler {
    DL_COMPONENT(EventTrigger)
  public:
    Event onPointerDown;
    Event onPointerUp;
    Event onPointerClick;
    Event onDrag;

    using Listener = std::function<void(const PointerEvent&)>;
    void AddListener(PointerEvents kind, Listener fn);

    void Fields(FieldVisitor& v) override;
    unsigned pointerEvents() const override;
    void OnPointerDown(const PointerEvent& e) override { Fire(kPointerDown, onPointerDown, e); }
    void OnPointerUp(const PointerEvent& e) override { Fire(kPointerUp, onPointerUp, e); }
    void OnPointerClick(const PointerEvent& e) override { Fire(kPointerClick, onPointerClick, e); }
    void OnDrag(const PointerEvent& e) override { Fire(kPointerDrag, onDrag, e); }

  private:
    void Fire(PointerEvents kind, const Event& event, const PointerEvent& e);
    std::vector<std::pair<PointerEvents, Listener>> listeners_;
};

}  // namespace engine::ui
