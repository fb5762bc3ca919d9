#pragma once
// Events: bindings made in content (target object, optional component type, method, argument)
// and listeners added at run time, which can be removed again.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/arg.h"
#include "engine/core/handle.h"

namespace engine {

struct EventBinding {
    Handle target;          // the object whose component receives the call
    std::string component;  // class name; empty: the first component that has the method
    std::string method;
    Arg arg;                  // fixed argument
    bool dynamicArg = false;  // true: pass the argument the event is fired with instead
};

class Event {
  public:
    using Listener = std::function<void(const Arg&)>;
    int AddListener(Listener fn);
    void RemoveListener(int id);
    void RemoveAllListeners();
    // Calls every binding, then every listener, in the order they were added.
    void Invoke(const Arg& arg = Arg::None()) const;
    std::vector<EventBinding>& bindings() { return bindings_; }
    const std::vector<EventBinding>& bindings() const { return bindings_; }
    size_t listenerCount() const { return listeners_.size(); }

  private:
    std::vector<EventBinding> bindings_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

// Calls a method by name on a component (through its class's registry). False when the
// component is absent or its class has no such method.
bool CallMethod(Component* target, const std::string& method, const Arg& arg = Arg::None());
// Calls the method on the first component of the object (or of the named class) that has it.
bool CallMethodOn(GameObject* target, const std::string& component, const std::string& method,
                  const Arg& arg = Arg::None());

}  // namespace engine
