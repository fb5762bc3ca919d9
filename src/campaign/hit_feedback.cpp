#include "campaign/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "data/do.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/particle_bursts.h"
#include "engine/ui/canvas_group.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(LowHealthVignette, void)

namespace hit_feedback {

void Spark(engine::World& world, engine::Vec2 point, bool street) {
    engine::GameObject* effect =
        world.content().LoadTemplateQuietly(street ? kStreetSpark : kLimbSpark);
    if (!effect) return;
    engine::ParticleBursts::Play(effect, engine::Vec3(point.x, point.y, 0));
}

bool StreetPoint(engine::Vec2 origin, engine::Vec2 direction, float length, float streetY,
                 engine::Vec2& point) {
    if (direction.y >= -1e-4f || origin.y <= streetY) return false;
    const float t = (streetY - origin.y) / direction.y;  // along the unit direction
    if (t <= 0 || t > length) return false;
    point = {origin.x + direction.x * t, streetY};
    return true;
}

}  // namespace hit_feedback

void LowHealthVignette::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("group", group);
    v("startShare", startShare);
    v("maxAlpha", maxAlpha);
    v("pulse", pulse);
}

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
    float alpha = AlphaFor(c.playerHealth, c.playerMaxHealth, startShare, maxAlpha);
    // Close to death the edges beat, about twice a second.
    if (alpha > 0 && c.playerHealth > 0 && c.playerHealth < 0.2f * c.playerMaxHealth)
        alpha *= 1 - pulse * 0.5f * (1 + std::sin(engine::Time::unscaledTime() * 12.0f));
    g->alpha = alpha;
}

}  // namespace deadlanes
