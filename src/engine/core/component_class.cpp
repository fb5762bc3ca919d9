/*
 * Stores one ComponentClass per name, with a second index by C++ type. Registrars fill it through
 * Add; lookups of methods and kinship then climb from a class to its bases through Base.
 */
#include "engine/core/component_class.h"

#include <map>

namespace engine {
namespace {
struct Registry {
    std::map<std::string, std::unique_ptr<ComponentClass>> byName;
    std::unordered_map<std::type_index, ComponentClass*> byType;
};
Registry& R() {
    // Made on first use, because registrars run during static initialisation in no fixed order.
    static Registry r;
    return r;
}
}  // namespace

ComponentClass& ComponentRegistry::Add(const std::string& name, std::type_index type) {
    auto& slot = R().byName[name];
    // A name added again reuses its object, so pointers already handed out stay valid.
    if (!slot) slot = std::make_unique<ComponentClass>();
    slot->name = name;
    slot->type = type;
    R().byType[type] = slot.get();
    return *slot;
}

const ComponentClass* ComponentRegistry::Find(const std::string& name) {
    auto it = R().byName.find(name);
    return it == R().byName.end() ? nullptr : it->second.get();
}

const ComponentClass* ComponentRegistry::Find(std::type_index type) {
    auto it = R().byType.find(type);
    return it == R().byType.end() ? nullptr : it->second;
}

std::vector<const ComponentClass*> ComponentRegistry::All() {
    std::vector<const ComponentClass*> out;
    for (auto& [n, c] : R().byName) out.push_back(c.get());
    return out;
}

const Method* ComponentClass::FindMethod(const std::string& methodName) const {
    // The nearest class comes first, so a method registered in a derived class hides one of the
    // same name in its base.
    for (const ComponentClass* c = this; c; c = c->Base()) {
        auto it = c->methods.find(methodName);
        if (it != c->methods.end()) return &it->second;
    }
    return nullptr;
}

const ComponentClass* ComponentClass::Base() const {
    // Resolved at use: registrars of different files run in no fixed order.
    if (baseType == typeid(void)) return nullptr;
    return ComponentRegistry::Find(baseType);
}

bool ComponentClass::IsA(const ComponentClass& other) const {
    // Comparing addresses is enough, as each name has a single ComponentClass. A class counts as
    // being itself.
    for (const ComponentClass* c = this; c; c = c->Base())
        if (c == &other) return true;
    return false;
}

}  // namespace engine
