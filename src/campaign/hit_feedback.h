#pragma once
// How the screen answers hits: a spark where a bullet meets a limb or the street, and a red
// vignette round the edges of the screen that deepens as the player's health runs low.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {
class World;
namespace ui {
class CanvasGroup;
}
}  // namespace engine

namespace deadlanes {

namespace hit_feedback {

// Shows the spark of a bullet meeting a limb or the street at `point`. Sparks draw no random
// numbers: a shot plays the same with or without them.
void Spark(engine::World& world, engine::Vec2 point, bool street);

// Where a shot from `origin` along `direction` over `length` comes down on the street at height
// `streetY` (the shooter's lane), or false when it stays above it.
bool StreetPoint(engine::Vec2 origin, engine::Vec2 direction, float length, float streetY,
                 engine::Vec2& point);

}  // namespace hit_feedback

// One spark: a white flash that swells and fades, and streaks flying off (all round from a limb,
// upward from the street), their directions taken from where it is.
class HitSpark : public engine::Renderer {
    DL_COMPONENT(HitSpark)
  public:
    bool street = false;
    float life = 0.14f;  // seconds
    float age = 0;

    HitSpark();
    void Fields(engine::FieldVisitor& v) override;
    void OnUpdate() override;
    void Draw(engine::Canvas& canvas) override;
    const engine::Sprite* drawnSprite() const override;

    // The directions of the streaks of a spark at `point`, in degrees.
    static std::vector<float> StreakAngles(engine::Vec2 point, bool street);
};

class LowHealthVignette : public engine::Component {
    DL_COMPONENT(LowHealthVignette)
  public:
    engine::Ref<engine::ui::CanvasGroup> group;  // the edges; its alpha shows the danger
    float startShare = 0.4f;                     // share of the maximum health where it appears
    float maxAlpha = 0.85f;                      // at no health left
    float pulse = 0.15f;                         // beat of the alpha below a fifth of health

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override { Refresh(); }
    void OnUpdate() override { Refresh(); }
    void Refresh();

    // The alpha for a health against its maximum, without the pulse: 0 at `startShare` of the
    // maximum and above, rising evenly to `maxAlpha` at 0.
    static float AlphaFor(float health, float maxHealth, float startShare, float maxAlpha);
};

}  // namespace deadlanes
