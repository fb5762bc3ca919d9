/*
 * Builds stump sprites for torn limbs. LeaveStump hangs one on the parent and CapTornEnd hangs one
 * on the limb itself; both place it at the limb's pivot, size it by LimbWidth and leave the
 * building to Stump. The result is nullptr when the stump sprite or the holder's renderer cannot
 * be found.
 */
#include "bodies/wounds.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace deadlanes {

namespace {

// A stump on `holder` at the world point `at`, as wide as the limb that came off (`width`, world
// units), drawn just over the holder's own sprite.
engine::GameObject* Stump(engine::GameObject* holder, engine::SpriteRenderer* over, engine::Vec2 at,
                          float width) {
    const engine::Sprite* sprite = engine::Sprite::Find("Stump");
    if (!sprite || !over || sprite->size().x <= 0) return nullptr;
    engine::GameObject* o = holder->world().CreateObject("Stump", holder);
    o->SetPosition(at);
    o->SetRotation(holder->rotation());
    engine::Vec2 holderScale = holder->lossyScale();
    float k = std::clamp(width / sprite->size().x, 0.4f, 2.0f);
    // Dividing by the holder's world scale cancels it out. A limb 0.3 wide and a sprite 0.2 wide
    // give k = 1.5; under a holder scaled by 0.5 the local scale is 3, and 3 * 0.5 is 1.5 again. A
    // zero scale is not divided by.
    float sx = holderScale.x != 0 ? k / std::abs(holderScale.x) : k;
    float sy = holderScale.y != 0 ? k / std::abs(holderScale.y) : k;
    o->SetLocalScale(engine::Vec2(sx, sy));
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->sprite = sprite;
    sr->sortingLayer = over->sortingLayer;
    sr->sortingOrder = over->sortingOrder + 1;
    return o;
}

float LimbWidth(engine::GameObject* limb) {
    auto* sr = limb ? limb->GetComponent<engine::SpriteRenderer>() : nullptr;
    // A limb without a sprite still gets a small stump of this width.
    if (!sr || !sr->sprite) return 0.15f;
    return sr->sprite->size().x * std::abs(limb->lossyScale().x);
}

}  // namespace

engine::GameObject* LeaveStump(engine::GameObject* limb) {
    if (!limb || !limb->parent()) return nullptr;
    engine::GameObject* parent = limb->parent();
    auto* over = parent->GetComponent<engine::SpriteRenderer>();
    engine::Vec3 p = limb->position();
    return Stump(parent, over, engine::Vec2(p.x, p.y), LimbWidth(limb));
}

engine::GameObject* CapTornEnd(engine::GameObject* limb) {
    if (!limb) return nullptr;
    engine::Vec3 p = limb->position();
    return Stump(limb, limb->GetComponent<engine::SpriteRenderer>(), engine::Vec2(p.x, p.y),
                 LimbWidth(limb));
}

}  // namespace deadlanes
