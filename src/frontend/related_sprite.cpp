/*
 * Sprite and colour are chosen by two separate passes of the same shape: a ready flag skips a
 * finished pass, a choosing flag marks one in progress, and each pass first runs itself on the
 * objects it refers to. Whichever object starts first therefore pulls its references through their
 * choice, and their own start then finds the flags set. Results travel through the sprite
 * renderers, not through return values.
 */
#include "frontend/related_sprite.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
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
    // Found at creation, because another object's pass may read or set this renderer before
    // OnStarted runs here.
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

// A chain of references that comes back to an object still choosing (A names B, B names A) is
// reported once, at the object where it closes, and stops there: the inner call returns
// without choosing, so every object of the loop still ends with one look.
void RelatedSprite::ReportLoop(const char* what) {
    if (loopReported_) return;
    loopReported_ = true;
    engine::Log::Error("RelatedSprite on '" + gameObject()->Path() + "': the " + what +
                       " references lead back to this object; the chain stops here (make one "
                       "object of the loop choose on its own)");
}

void RelatedSprite::SetSprite() {
    if (spriteReady) return;
    if (choosingSprite_) {
        ReportLoop("sprite");
        return;
    }
    // Raised before the references are followed, so that a call coming back through them is
    // recognised as a loop.
    choosingSprite_ = true;
    ChooseSprite();
    choosingSprite_ = false;
    spriteReady = true;
}

void RelatedSprite::ChooseSprite() {
    RelatedSprite* matching = refSpritesForMatching.get();
    // Resolved even when refSprites is set, although its sprite is then not looked at.
    if (matching) matching->SetSprite();
    if (RelatedSprite* ref = refSprites.get()) {
        ref->SetSprite();
        Show(ref->ShownSprite());
    } else {
        const engine::Sprite* shown = matching ? matching->ShownSprite() : nullptr;
        for (const engine::Sprite* s : spritesForMatching) {
            if (s != shown) continue;
            if (!spritesForMatched.empty()) {
                // The position of the match does not matter: an entry found anywhere in
                // spritesForMatching draws from the whole of spritesForMatched.
                Show(spritesForMatched[engine::Random::Range(
                    0, static_cast<int>(spritesForMatched.size()))]);
                return;
            }
            break;
        }
    }
    // A non-empty sprites list has the last word and replaces a copied sprite too; a plain copy
    // needs it empty.
    if (!sprites.empty()) Show(sprites[engine::Random::Range(0, static_cast<int>(sprites.size()))]);
}

void RelatedSprite::SetColor() {
    if (colorReady) return;
    if (choosingColor_) {
        ReportLoop("colour");
        return;
    }
    choosingColor_ = true;
    engine::Color base;
    RelatedSprite* ref = refColors.get();
    if (ref) {
        ref->SetColor();
        if (!ref->colorReady) ref = nullptr;  // the chain looped back: choose on our own
    }
    if (ref) {
        engine::SpriteRenderer* r = ref->spriteRenderer.get();
        // The referenced colour is already darkened by its own ratio, so ratios add up along a
        // chain: white at 0.5 shows 0.5, and a follower at 0.5 shows 0.25.
        base = r ? r->color : engine::Color::White();
    } else {
        base = colors.Evaluate(engine::Random::Range(0.0f, 1.0f));
    }
    if (engine::SpriteRenderer* r = spriteRenderer.get()) r->SetColor(GetColor(base));
    choosingColor_ = false;
    colorReady = true;
}

// Blends toward opaque black. With darkRatio 0.25, (0.8, 0.4, 0.2, 0.6) becomes (0.6, 0.3, 0.15,
// 0.7).
engine::Color RelatedSprite::GetColor(engine::Color base) const {
    if (darkRatio == 0) return base;
    float d = engine::Clamp01(darkRatio);
    return {base.r * (1 - d), base.g * (1 - d), base.b * (1 - d), base.a + (1 - base.a) * d};
}

}  // namespace deadlanes
