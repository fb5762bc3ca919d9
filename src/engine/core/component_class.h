#pragma once
// One registry of component classes: creation by type name (content), and per class the methods
// that may be called by name with an optional argument.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/arg.h"

namespace engine {

class Component;
class GameObject;
class AudioClip;

using Method = std::function<void(Component&, const Arg&)>;
// Problems a component of a template or scene can have that no single field shows (an animation
// event that nothing hears): one line each, without the file, which the content loader adds.
using ContentCheck = std::function<void(const Component&, std::vector<std::string>& problems)>;

// The step hooks a class overrides: the world runs each only for the components that have it.
enum StepHook : uint8_t {
    kHookFixedUpdate = 1,
    kHookUpdate = 2,
    kHookLateUpdate = 4,
    kAllStepHooks = 7,
};

struct ComponentClass {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for abstract classes
    std::type_index baseType = typeid(void);             // the registered base class, if any
    uint8_t stepHooks = kAllStepHooks;                   // StepHook bits
    const ComponentClass* Base() const;
    std::unordered_map<std::string, Method> methods;
    ContentCheck checkContent;  // null unless the class has CheckContent (see ComponentRegistrar)
    // Looks the method up in this class and its bases.
    const Method* FindMethod(const std::string& methodName) const;
    bool IsA(const ComponentClass& other) const;
};

class ComponentRegistry {
  public:
    static ComponentClass& Add(const std::string& name, std::type_index type);
    static const ComponentClass* Find(const std::string& name);
    static const ComponentClass* Find(std::type_index type);
    static std::vector<const ComponentClass*> All();
};

// Converts a call argument to a method's parameter type.
namespace detail {
template <class P>
P ArgAs(const Arg& a) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        return static_cast<D>(a.number);
    else if constexpr (std::is_same_v<D, int>)
        return static_cast<int>(a.number);
    else if constexpr (std::is_same_v<D, bool>)
        return a.number != 0;
    else if constexpr (std::is_same_v<D, std::string>)
        return a.text;
    else if constexpr (std::is_same_v<D, GameObject*>)
        return a.AsObject();
    else if constexpr (std::is_pointer_v<D>)
        return static_cast<D>(a.asset);  // const AudioClip* and other assets
    else
        static_assert(sizeof(D) == 0, "unsupported parameter type for a method called by name");
}
}  // namespace detail

// Filled by each class's RegisterMethods(MethodTable<T>&).
template <class T>
class MethodTable {
  public:
    explicit MethodTable(ComponentClass& c) : class_(c) {}
    void Add(const std::string& name, void (T::*fn)()) {
        class_.methods[name] = [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); };
    }
    template <class P>
    void Add(const std::string& name, void (T::*fn)(P)) {
        class_.methods[name] = [fn](Component& c, const Arg& a) {
            (static_cast<T&>(c).*fn)(detail::ArgAs<P>(a));
        };
    }
    // Any callable taking (T&, const Arg&).
    void AddRaw(const std::string& name, std::function<void(T&, const Arg&)> fn) {
        class_.methods[name] = [fn](Component& c, const Arg& a) { fn(static_cast<T&>(c), a); };
    }

  private:
    ComponentClass& class_;
};

namespace detail {
// True when T or a class between it and Component declares the hook: taking the member's
// address names the class that declared it. A hook made inaccessible counts as declared.
#define DL_DECLARES_HOOK(Hook)                                                 \
    template <class T>                                                         \
    constexpr bool Declares##Hook() {                                          \
        if constexpr (requires { &T::Hook; })                                  \
            return !std::is_same_v<decltype(&T::Hook), void (Component::*)()>; \
        else                                                                   \
            return true;                                                       \
    }
DL_DECLARES_HOOK(OnFixedUpdate)
DL_DECLARES_HOOK(OnUpdate)
DL_DECLARES_HOOK(OnLateUpdate)
#undef DL_DECLARES_HOOK

template <class T>
constexpr uint8_t StepHooksOf() {
    return static_cast<uint8_t>((DeclaresOnFixedUpdate<T>() ? kHookFixedUpdate : 0) |
                                (DeclaresOnUpdate<T>() ? kHookUpdate : 0) |
                                (DeclaresOnLateUpdate<T>() ? kHookLateUpdate : 0));
}
}  // namespace detail

template <class T, class Base>
struct ComponentRegistrar {
    explicit ComponentRegistrar(const char* name) {
        ComponentClass& c = ComponentRegistry::Add(name, typeid(T));
        if constexpr (!std::is_same_v<Base, void>) c.baseType = typeid(Base);
        c.stepHooks = detail::StepHooksOf<T>();
        if constexpr (!std::is_abstract_v<T>)
            c.create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (requires(MethodTable<T> & m) { T::RegisterMethods(m); }) {
            MethodTable<T> table(c);
            T::RegisterMethods(table);
        }
        // void CheckContent(std::vector<std::string>& problems) const: run by the content loader
        // on every component of a finished template or scene.
        if constexpr (requires(const T& t, std::vector<std::string>& p) { t.CheckContent(p); })
            c.checkContent = [](const Component& comp, std::vector<std::string>& problems) {
                static_cast<const T&>(comp).CheckContent(problems);
            };
    }
};

}  // namespace engine

// In the class body: DL_COMPONENT(ClassName)
#define DL_COMPONENT(T)                                        \
  public:                                                      \
    static constexpr const char* kTypeName = #T;               \
    const ::engine::ComponentClass& GetClass() const override; \
                                                               \
  private:

// In the .cpp: DL_REGISTER_COMPONENT(ClassName, BaseClassOrVoid). Bases register first
// when they live in the same file or an earlier-initialised one; FindMethod also falls back
// to a lookup by type at call time.
#define DL_REGISTER_COMPONENT(T, Base)                                                           \
    namespace {                                                                                  \
    const ::engine::ComponentRegistrar<T, Base> dl_registrar_##T(#T);                            \
    }                                                                                            \
    const ::engine::ComponentClass& T::GetClass() const {                                        \
        static const ::engine::ComponentClass* c = ::engine::ComponentRegistry::Find(typeid(T)); \
        return *c;                                                                               \
    }
