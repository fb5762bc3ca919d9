/*
 * Reaches a component's colour or sprite by running a visitor over its field list and matching the
 * field's name and type. Each FieldAccess call makes a fresh Finder, passes it to the component's
 * Fields and takes out what it caught. Only SetSprite sets the write flag, so the other calls
 * leave the sprite as it is.
 */
#include "engine/anim/field_access.h"

#include <cstring>

#include "engine/core/component.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {

// Visits a component's own fields (nested records and lists are left alone) and touches one.
class Finder : public FieldVisitor {
  public:
    Color* color = nullptr;
    bool spriteFound = false;
    const Sprite* sprite = nullptr;
    bool write = false;
    const Sprite* newSprite = nullptr;

    void Visit(const char*, bool&) override {}
    void Visit(const char*, int&) override {}
    void Visit(const char*, float&) override {}
    void Visit(const char*, std::string&) override {}
    void Visit(const char*, Vec2&) override {}
    void Visit(const char*, Vec3&) override {}
    void Visit(const char* name, Color& v) override {
        // The first match wins. The address is kept rather than a copy, so the caller can change
        // the component's own colour through it.
        if (!color && name && std::strcmp(name, "color") == 0) color = &v;
    }
    void Visit(const char*, AnimationCurve&) override {}
    void Visit(const char*, Gradient&) override {}
    void Visit(const char*, Event&) override {}
    void VisitRef(const char*, Handle&, const RefType&) override {}
    void VisitAsset(const char* name, const Asset*& asset, const char* kind) override {
        if (spriteFound || !name || std::strcmp(name, "sprite") != 0 ||
            std::strcmp(kind, Sprite::kAssetKind) != 0)
            return;
        // Recorded apart from the pointer, because a sprite field may exist and hold null. It also
        // stops a second sprite field from being read or overwritten.
        spriteFound = true;
        sprite = static_cast<const Sprite*>(asset);
        if (write) asset = newSprite;
    }
    // Answering with the size the list already has asks for no resize.
    size_t BeginList(const char*, size_t currentSize) override { return currentSize; }
    void EndList() override {}
    bool BeginRecord(const char*) override { return false; }
    void EndRecord() override {}
};

}  // namespace

Color* FieldAccess::ColorOf(Component* c) {
    if (!c) return nullptr;
    Finder f;
    c->Fields(f);
    return f.color;
}

// Tells a component with an empty sprite field from one without the field; GetSprite returns null
// for both.
bool FieldAccess::HasSprite(Component* c) {
    if (!c) return false;
    Finder f;
    c->Fields(f);
    return f.spriteFound;
}

const Sprite* FieldAccess::GetSprite(Component* c) {
    if (!c) return nullptr;
    Finder f;
    c->Fields(f);
    return f.sprite;
}

void FieldAccess::SetSprite(Component* c, const Sprite* sprite) {
    if (!c) return;
    Finder f;
    f.write = true;
    f.newSprite = sprite;
    c->Fields(f);
}

}  // namespace engine
