#include "frontend/related_sprite.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(RelatedSprite, void)

void RelatedSprite::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("refSprites", refSprites);
    v("refColors", refColors);
    v("sprites", sprites);
    v("refSpritesForMatching", refSpritesForMatching);
    v("spritesForMatching", spritesForMatching);
    v("spritesForMatched", spritesForMatched);
    v("colors", colors);
    v("darkRatio", darkRatio);
    v("spriteReady", spriteReady);
    v("colorReady", colorReady);
    v("spriteRenderer", spriteRenderer);
}

void RelatedSprite::OnCreated() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void RelatedSprite::OnStarted() {
    SetSprite();
    SetColor();
    engine::Destroy(this);
}

const engine::Sprite* RelatedSprite::ShownSprite() const {
    engine::SpriteRenderer* r = spriteRenderer.get();
    return r ? r->sprite : nullptr;
}

void RelatedSprite::Show(const engine::Sprite* s) {
    if (engine::SpriteRenderer* r = spriteRenderer.get()) r->SetSprite(s);
}

void RelatedSprite::SetSprite() {
    if (spriteReady) return;
    RelatedSprite* matching = refSpritesForMatching.get();
    if (matching) matching->SetSprite();
    if (RelatedSprite* ref = refSprites.get()) {
        ref->SetSprite();
        Show(ref->ShownSprite());
    } else {
        const engine::Sprite* shown = matching ? matching->ShownSprite() : nullptr;
        for (const engine::Sprite* s : spritesForMatching) {
            if (s != shown) continue;
            if (!spritesForMatched.empty()) {
                Show(spritesForMatched[engine::Random::Range(
                    0, static_cast<int>(spritesForMatched.size()))]);
                spriteReady = true;
                return;
            }
            break;
        }
    }
    if (!sprites.empty()) Show(sprites[engine::Random::Range(0, static_cast<int>(sprites.size()))]);
    spriteReady = true;
}

void RelatedSprite::SetColor() {
    if (colorReady) return;
    engine::Color base;
    if (RelatedSprite* ref = refColors.get()) {
        ref->SetColor();
        engine::SpriteRenderer* r = ref->spriteRenderer.get();
        base = r ? r->color : engine::Color::White();
    } else {
        base = colors.Evaluate(engine::Random::Range(0.0f, 1.0f));
    }
    if (engine::SpriteRenderer* r = spriteRenderer.get()) r->SetColor(GetColor(base));
    colorReady = true;
}

engine::Color RelatedSprite::GetColor(engine::Color base) const {
    if (darkRatio == 0) return base;
    float d = engine::Clamp01(darkRatio);
    return {base.r * (1 - d), base.g * (1 - d), base.b * (1 - d), base.a + (1 - base.a) * d};
}

}  // namespace deadlanes
