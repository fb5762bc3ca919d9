#pragma once
// The base of every component. Hooks are called by the world in the documented frame order;
// a component only gets step hooks while its object is active and it is enabled.
#include <string>

#include "engine/core/component_class.h"
#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"

namespace engine {

class Collider;
struct Collision;
struct PointerEvent;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual const ComponentClass& GetClass() const = 0;
    // Every field of the class, bases first.
    virtual void Fields(FieldVisitor& v);

    GameObject* gameObject() const { return object_; }
    Handle handle() const { return handle_; }
    const std::string& name() const { return object_->name(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    // True once removal was requested; the component still answers until the end of the frame.
    bool markedForRemoval() const { return destroyQueued_; }

    template <class T>
    T* GetComponent() const {
        return object_->GetComponent<T>();
    }

    // Calls by method name through the class's registry, in scaled game time.
    void Invoke(const std::string& method, float delay, const Arg& arg = Arg::None());
    void InvokeRepeating(const std::string& method, float delay, float rate);
    void CancelInvoke(const std::string& method);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;
    bool IsInvoking() const;

    // Hooks.
    virtual void OnCreated() {}  // at creation when active, else at the first activation
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnStarted() {}  // once, before the first step
    virtual void OnFixedUpdate() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDestroyed() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnParticleCollision(GameObject* other) {}
    virtual void OnParticleTrigger() {}
    virtual void OnPointerDown(const PointerEvent& e) {}
    virtual void OnPointerUp(const PointerEvent& e) {}
    virtual void OnPointerClick(const PointerEvent& e) {}
    virtual void OnDrag(const PointerEvent& e) {}
    // Whether the component has an enabled flag of its own that content may set
    // (rigid bodies and transforms of other engines do not; everything here does).
    virtual bool HasEnabledFlag() const { return true; }

  private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    Handle handle_;
    bool enabled_ = true;
    bool created_ = false;       // OnCreated ran
    bool enabledState_ = false;  // OnEnabled ran and OnDisabled has not since
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    uint32_t listIndex_ = 0;             // position in the world's creation-order list
    uint8_t stepHooks_ = 0;              // the StepHook bits the world runs for it
    uint32_t hookIndex_[3] = {0, 0, 0};  // positions in the world's list of each step hook
};

template <class T>
const RefType& RefTypeOf() {
    static const RefType type = [] {
        RefType t;
        if constexpr (std::is_base_of_v<GameObject, T>) {
            t.isObject = true;
        } else {
            t.isObject = false;
            t.typeName = T::kTypeName;
            t.findOn = [](GameObject* o) -> Component* {
                return o ? o->GetComponent<T>() : nullptr;
            };
            t.accepts = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        }
        return t;
    }();
    return type;
}

}  // namespace engine
