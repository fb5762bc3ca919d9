/*
 * Delivers an event to bound methods on game objects and to listener functions added from code.
 * Invoke runs the bindings first, finding each target from its handle and its method by name
 * through the component's class, then calls the listeners with the same argument.
 */
#include "engine/core/event.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace engine {

Arg Arg::Object(GameObject* o) {
    Arg a;
    a.type = Type::Object;
    // A null object is stored as a default handle.
    a.object = o ? o->handle() : Handle{};
    return a;
}

GameObject* Arg::AsObject() const {
    return ResolveObject(object);
}

int Event::AddListener(Listener fn) {
    // Removal does not give ids back, so a stale id cannot match a later listener.
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Event::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](auto& p) { return p.first == id; }),
                     listeners_.end());
}

void Event::RemoveAllListeners() {
    listeners_.clear();
}

void Event::Invoke(const Arg& arg) const {
    // Copies, taken before anything runs: a handler may add or remove bindings and listeners,
    // or remove the event's own component, while the event runs.
    auto bindings = bindings_;
    auto listeners = listeners_;
    for (const EventBinding& b : bindings) {
        GameObject* target = ResolveObject(b.target);
        // A target that no longer resolves is skipped silently; only a missing method is logged.
        if (!target) continue;
        if (!CallMethodOn(target, b.component, b.method, b.dynamicArg ? arg : b.arg))
            Log::Warning("Event: no method '" + b.method + "' on " + target->Path());
    }
    for (auto& [id, fn] : listeners) fn(arg);
}

bool CallMethod(Component* target, const std::string& method, const Arg& arg) {
    if (!target) return false;
    const Method* m = target->GetClass().FindMethod(method);
    if (!m) return false;
    (*m)(*target, arg);
    return true;
}

bool CallMethodOn(GameObject* target, const std::string& component, const std::string& method,
                  const Arg& arg) {
    if (!target) return false;
    // Copy: the call may add components.
    auto comps = target->components();
    for (Component* c : comps) {
        // An empty component name accepts any type. The search stops at the first component that
        // has the method, so at most one is called even when several match.
        if (!component.empty() && c->GetClass().name != component) continue;
        if (c->GetClass().FindMethod(method)) return CallMethod(c, method, arg);
    }
    return false;
}

}  // namespace engine
