/*
 * Rolls a decal's look once, at creation, and writes it into the renderer, which holds it after
 * this component is gone.
 */
#include "bodies/random_blood.h"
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
}

void RandomBlood::OnCreated() {
    engine::SpriteRenderer* renderer = sr.get();
    if (!renderer) renderer = GetComponent<engine::SpriteRenderer>();
    if (renderer) {
        // With no sprites listed the renderer keeps its own, as there is no valid index to draw.
        if (!sprites.empty())
            renderer->sprite = sprites[engine::Random::Range(0, static_cast<int>(sprites.size()))];
        color = colors.Evaluate(engine::Random::Value());
        colorA = color.a;
        renderer->color = color;
    }
    engine::Destroy(this);
}

}  // namespace deadlanes
