/*
 * Gives a new decal its look in one pass: it fills the sprite renderer and the transform, then
 * destroys the component but not the decal. Sprite and colour are drawn from engine::Random, the
 * game's own stream. Size, turn and side come from a LooksRandom built at the decal's position.
 */
#include "bodies/random_blood.h"

#include "bodies/looks_random.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(RandomBlood, void)

void RandomBlood::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("sr", sr);
    v("sprites", sprites);
    v("colors", colors);
    v("color", color);
    v("colorA", colorA);
    v("turn", turn, engine::Between(0, 180));
    v("sizeRange", sizeRange);
    v("flip", flip);
}

void RandomBlood::OnCreated() {
    engine::SpriteRenderer* renderer = sr.get();
    if (!renderer) renderer = GetComponent<engine::SpriteRenderer>();
    if (renderer) {
        if (!sprites.empty())
            renderer->sprite = sprites[engine::Random::Range(0, static_cast<int>(sprites.size()))];
        color = colors.Evaluate(engine::Random::Value());
        colorA = color.a;
        renderer->color = color;
        engine::GameObject* decal = gameObject();
        engine::Vec3 p = decal->position();
        LooksRandom looks(p.x, p.y, 0x7374616e);
        // One factor serves both axes, so the decal keeps its proportions.
        float size = looks.Range(sizeRange.x, sizeRange.y);
        decal->SetLocalScale(
            engine::Vec2(decal->localScale().x * size, decal->localScale().y * size));
        // With turn at 0 no number is drawn, so the flip below takes the draw the turn would have
        // used.
        if (turn > 0) decal->SetRotation(looks.Range(-turn, turn));
        if (flip) renderer->flipX = looks.Index(2) == 1;
    }
    engine::Destroy(this);
}

}  // namespace deadlanes
