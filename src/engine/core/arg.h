/*
 * Carries at most one value of a kind chosen at run time. Each factory shown sets type together
 * with the one matching field and leaves the rest at their defaults. The asset pointer is
 * borrowed, not owned.
 */
#pragma once
// The optional argument of a call by method name (schedules, animation events, content events).
#include <string>

#include "engine/core/handle.h"

namespace engine {

class Asset;

struct Arg {
    enum class Type { None, Number, String, Object, Asset };
    // detail::ArgAs does not check type: a String argument passed to a float parameter arrives as
    // 0.
    Type type = Type::None;
    float number = 0;
    std::string text;
    Handle object;
    const Asset* asset = nullptr;

    static Arg None() { return {}; }
    static Arg Number(float v) {
        Arg a;
        a.type = Type::Number;
        a.number = v;
        return a;
    }
    static Arg String(std::string s) {
        Arg a;
        a.type = Type::String;
        a.text = std::move(s);
        return a;
    }
    static Arg Object(GameObject* o);
    static Arg FromAsset(const Asset* p) {
        Arg a;
        a.type = Type::Asset;
        a.asset = p;
        return a;
    }
    GameObject* AsObject() const;
};

}  // namespace engine
