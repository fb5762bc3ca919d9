#pragma once
// Every component class lists its fields once, in Fields(FieldVisitor&). The same list serves
// the content loader, the copy made by instantiation and debug dumps.
#include <concepts>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class AnimationCurve;
class Gradient;
class Event;
class Asset;

// What a reference field may point at.
struct RefType {
    bool isObject = true;
    const char* typeName = "GameObject";
    // For component references: the first component of the type on an object, or nullptr.
    Component* (*findOn)(GameObject*) = nullptr;
    // For component references: whether the component is of the type.
    bool (*accepts)(const Component*) = nullptr;
};

template <class T>
const RefType& RefTypeOf();

// The values a number field may take, written beside the field in its class's field list:
//     v("health", health, Between(1, 100000));
// A value outside them in a template or scene is a problem of that file (the game could not use
// it); copies and dumps pass ranges by. For a list of numbers or a Vec2 each number must lie
// within.
struct Range {
    double min, max;
};
constexpr Range Between(double min, double max) {
    return {min, max};
}

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(const char* name, bool& v) = 0;
    virtual void Visit(const char* name, int& v) = 0;
    virtual void Visit(const char* name, float& v) = 0;
    virtual void Visit(const char* name, std::string& v) = 0;
    virtual void Visit(const char* name, Vec2& v) = 0;
    virtual void Visit(const char* name, Vec3& v) = 0;
    virtual void Visit(const char* name, Color& v) = 0;
    virtual void Visit(const char* name, AnimationCurve& v) = 0;
    virtual void Visit(const char* name, Gradient& v) = 0;
    virtual void Visit(const char* name, Event& v) = 0;
    virtual void VisitRef(const char* name, Handle& h, const RefType& type) = 0;
    virtual void VisitAsset(const char* name, const Asset*& asset, const char* kind) = 0;
    // Lists: returns the size the list must have; elements are then visited with name nullptr.
    virtual size_t BeginList(const char* name, size_t currentSize) = 0;
    virtual void EndList() = 0;
    // Nested plain records (a struct with its own Fields). False: skip the record.
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;
    // After the field `name` was visited: its value must lie in range (content reading only).
    virtual void CheckRange(const char* name, Range range) {
        (void)name;
        (void)range;
    }

    template <class T>
    void operator()(const char* name, T& v) {
        if constexpr (std::is_enum_v<T>) {
            int i = static_cast<int>(v);
            Visit(name, i);
            v = static_cast<T>(i);
        } else if constexpr (requires { v.Fields(*this); } && !std::is_base_of_v<Component, T>) {
            if (BeginRecord(name)) {
                v.Fields(*this);
                EndRecord();
            }
        } else {
            Visit(name, v);
        }
    }
    template <class T>
    void operator()(const char* name, Ref<T>& r) {
        VisitRef(name, r.mutableHandle(), RefTypeOf<T>());
    }
    template <class T>
    requires std::is_base_of_v<Asset, T>
    void operator()(const char* name, const T*& p) {
        const Asset* a = p;
        VisitAsset(name, a, T::kAssetKind);
        p = static_cast<const T*>(a);
    }
    template <class T>
    void operator()(const char* name, std::vector<T>& list) {
        size_t n = BeginList(name, list.size());
        list.resize(n);
        for (auto& e : list) (*this)(nullptr, e);
        EndList();
    }
    // A number field (a Vec2: both numbers), or a list of numbers, with the range its values
    // must lie in.
    template <class T>
    requires std::is_arithmetic_v<T> || std::is_same_v<T, Vec2>
    void operator()(const char* name, T& v, Range range) {
        (*this)(name, v);
        CheckRange(name, range);
    }
    template <class T>
    requires std::is_arithmetic_v<T>
    void operator()(const char* name, std::vector<T>& list, Range range) {
        (*this)(name, list);
        CheckRange(name, range);
    }
};

}  // namespace engine
