/*
 * Sprites draw their ids from an atomic counter, and the two built-in ones are function-local
 * statics, made on first use and returned by the same pointer from then on.
 */
#include "engine/render/sprite.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint32_t> gNextId{1};
}

Sprite::Sprite(std::string name, SpriteRecipe recipe) : recipe_(std::move(recipe)), id_(gNextId++) {
    SetName(std::move(name));
}

const Sprite* Sprite::Find(const std::string& name) {
    return Assets::Find<Sprite>(name);
}

const Sprite* Sprite::WhiteSquare() {
    static const Sprite s = [] {
        SpriteRecipe r;
        r.body.size = {1, 1};
        r.pixelsPerUnit = 8;
        return Sprite("White", r);
    }();
    return &s;
}

const Sprite* Sprite::SoftDot() {
    static const Sprite s = [] {
        SpriteRecipe r;
        r.body.shape = SpriteShape::Circle;
        r.body.size = {1, 1};
        r.pixelsPerUnit = 32;
        // At 32 pixels per unit this blur is 0.15 * 32 = 4.8 pixels wide.
        r.softness = 0.15f;
        return Sprite("Particle", r);
    }();
    return &s;
}

}  // namespace engine
