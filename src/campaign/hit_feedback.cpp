/*
 * Bullet sparks live as objects of their own: Spark creates one, OnUpdate ages it and removes it,
 * and Draw works out the whole picture from its age and position, so nothing about the streaks is
 * stored between frames. The low-health vignette is separate: Refresh reads the player's health
 * from the campaign record and writes the alpha of a canvas group.
 */
#include "campaign/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "data/do.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/canvas.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas_group.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(LowHealthVignette, void)
DL_REGISTER_COMPONENT(HitSpark, engine::Renderer)

namespace hit_feedback {

// The flag is set right after AddComponent; the spark needs no further call, since it ends itself
// once its age reaches `life`.
void Spark(engine::World& world, engine::Vec2 point, bool street) {
    engine::GameObject* o = world.CreateObject(street ? "StreetSpark" : "HitSpark");
    o->SetPosition(engine::Vec3(point.x, point.y, 0));
    o->AddComponent<HitSpark>()->street = street;
}

bool StreetPoint(engine::Vec2 origin, engine::Vec2 direction, float length, float streetY,
                 engine::Vec2& point) {
    // Level and rising shots are turned away first, which also keeps the division below from a
    // divisor near zero. `point` is left untouched whenever the answer is false.
    if (direction.y >= -1e-4f || origin.y <= streetY) return false;
    // From (0, 2) along (0.6, -0.8) to a street at 0, t is -2 / -0.8 = 2.5 and the point is (1.5,
    // 0); a shot shorter than 2.5 never gets there.
    const float t = (streetY - origin.y) / direction.y;  // along the unit direction
    if (t <= 0 || t > length) return false;
    point = {origin.x + direction.x * t, streetY};
    return true;
}

}  // namespace hit_feedback

namespace {

const engine::Sprite* FlashSprite() {
    static const engine::Sprite* s = nullptr;
    // Only a sprite that was found is kept; while the lookup gives null, the next call tries
    // again.
    if (!s) s = engine::Sprite::Find("HitFlash");
    return s;
}

const engine::Sprite* StreakSprite() {
    static const engine::Sprite* s = nullptr;
    if (!s) s = engine::Sprite::Find("HitSparkDot");
    return s;
}

}  // namespace

HitSpark::HitSpark() {
    sortingLayer = "Foreground";
    sortingOrder = 35;
}

void HitSpark::Fields(engine::FieldVisitor& v) {
    Renderer::Fields(v);
    v("street", street);
    v("life", life);
    v("age", age);
}

const engine::Sprite* HitSpark::drawnSprite() const {
    return FlashSprite();
}

// Draw calls this anew each frame, so the angles must depend on nothing but the arguments, or the
// streaks would jump about.
std::vector<float> HitSpark::StreakAngles(engine::Vec2 point, bool street) {
    // A few bits of where the spark is stand in for chance.
    const unsigned h = static_cast<unsigned>(std::lround(point.x * 173.0f)) * 2654435761u ^
                       static_cast<unsigned>(std::lround(point.y * 311.0f)) * 40503u;
    const int count = street ? 5 : 4;
    const float spread = street ? 120.0f : 360.0f, first = street ? 30.0f : 0.0f;
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        // Each streak takes its own five bits of the hash, giving a jitter from -0.5 to 0.5.
        // Scaled by 0.6 it stays inside the streak's own slot: on the street the slots are 24
        // degrees wide, and the first streak lands between 34.8 and 49.2.
        const float jitter = static_cast<float>((h >> (i * 5)) & 31u) / 31.0f - 0.5f;
        out.push_back(first + spread * (static_cast<float>(i) + 0.5f + 0.6f * jitter) /
                                  static_cast<float>(count));
    }
    return out;
}

void HitSpark::OnUpdate() {
    age += engine::Time::deltaTime();
    if (age >= life) engine::Destroy(gameObject());
}

void HitSpark::Draw(engine::Canvas& canvas) {
    // The lower bound on `life` prevents a division by zero.
    const float t = std::clamp(age / std::max(life, 1e-3f), 0.0f, 1.0f);
    const engine::Vec3 p3 = gameObject()->position();
    const engine::Vec2 at(p3.x, p3.y);
    const float fade = 1 - t;
    const float flash = (street ? 0.7f : 1.0f) * (0.7f + 0.9f * t);
    canvas.DrawSpriteAt(FlashSprite(), at, {flash, 0}, {0, flash},
                        engine::Color(1, 1, 1, fade * fade));
    // Streaks fly out fast and slow down, longest early on.
    const float reach = (street ? 0.45f : 0.35f) * (1 - (1 - t) * (1 - t));
    for (float a : StreakAngles(at, street)) {
        const engine::Vec2 dir(std::cos(a * 0.0174533f), std::sin(a * 0.0174533f));
        const engine::Vec2 c = at + dir * reach;
        const float stretch = 1.4f - 0.8f * t;
        canvas.DrawSpriteAt(StreakSprite(), c, dir * stretch, engine::Vec2(-dir.y, dir.x),
                            engine::Color(1, 1, 1, fade));
    }
}

void LowHealthVignette::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("group", group);
    v("startShare", startShare);
    v("maxAlpha", maxAlpha);
    v("pulse", pulse);
}

// Negative health counts as 0. With 20 of 100 health, a start of 0.4 and a maximum of 0.85, the
// share is 0.2 and the alpha 0.85 * (1 - 0.5) = 0.425.
float LowHealthVignette::AlphaFor(float health, float maxHealth, float start, float maxA) {
    if (maxHealth <= 0 || start <= 0) return 0;
    const float share = std::max(0.0f, health) / maxHealth;
    if (share >= start) return 0;
    return maxA * (1 - share / start);
}

void LowHealthVignette::Refresh() {
    engine::ui::CanvasGroup* g = group.get();
    if (!g) return;
    const CampaignModel& c = DO::Campaign();
    // The beat swings the alpha between its full value and 1 - pulse of it, on unscaled time, so
    // it goes on while the game's time scale is 0. At zero health the alpha holds steady.
    float alpha = AlphaFor(c.playerHealth, c.playerMaxHealth, startShare, maxAlpha);
    // Close to death the edges beat, about twice a second.
    if (alpha > 0 && c.playerHealth > 0 && c.playerHealth < 0.2f * c.playerMaxHealth)
        alpha *= 1 - pulse * 0.5f * (1 + std::sin(engine::Time::unscaledTime() * 12.0f));
    g->alpha = alpha;
}

}  // namespace deadlanes
