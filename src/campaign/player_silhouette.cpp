/*
 * Each update weighs how far zombies drawn over the player cover him and moves a fade value toward
 * shown or hidden; each draw takes that value and paints his sprites again, first as a dark rim
 * and then as a tinted copy. The value alpha_ links the two halves, so drawing measures no cover
 * and stops at once when it is zero. Cover is static and needs no component, just a player and a
 * running CampaignGame.
 */
#include "campaign/player_silhouette.h"

#include <algorithm>
#include <cmath>

#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/canvas.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite_renderer.h"
#include "player/player.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(PlayerSilhouette, engine::Renderer)

namespace {

// A zombie stands by the player when its root is this close along the street (one that reaches
// for him stands about an arm's length away, its body over his), and at most this far nearer the
// camera (lower on the screen) or behind him in his own lane.
constexpr float kReachX = 1.3f;
constexpr float kNearerY = 1.3f;
constexpr float kBehindY = 0.1f;

int SortOrderOf(const engine::GameObject* o) {
    auto* group = o->GetComponentInParent<engine::SortingGroup>();
    return group ? group->sortingOrder : 0;
}

}  // namespace

PlayerSilhouette::PlayerSilhouette() {
    sortingLayer = "Foreground";
    sortingOrder = 40;
}

void PlayerSilhouette::Fields(engine::FieldVisitor& v) {
    Renderer::Fields(v);
    v("player", player);
    v("ghost", ghost);
    v("edge", edge);
    v("edgePixels", edgePixels);
    v("coverToShow", coverToShow);
    v("fadeRate", fadeRate);
}

// The assigned player wins; otherwise the current instance is asked for on each call, so callers
// must expect null.
Player* PlayerSilhouette::ThePlayer() const {
    Player* p = player.get();
    return p ? p : Player::Instance();
}

float PlayerSilhouette::Cover(const Player& p) {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return 0;
    const engine::GameObject* self = p.gameObject();
    const engine::Vec3 at = self->position();
    const int order = SortOrderOf(self);
    float cover = 0;
    for (const engine::Ref<Zombie>& ref : game->zombies) {
        const Zombie* z = ref.get();
        if (!z) continue;
        const engine::GameObject* o = z->gameObject();
        const engine::Vec3 zp = o->position();
        const float dx = std::fabs(zp.x - at.x), dy = at.y - zp.y;
        if (dx >= kReachX || dy > kNearerY || dy < -kBehindY) continue;
        if (SortOrderOf(o) <= order) continue;
        // Two zombies each 0.65 to the side add 0.5 apiece, 1.0 in all, which passes the default
        // 0.8; one of them alone would not.
        cover += 1 - dx / kReachX;
    }
    return cover;
}

void PlayerSilhouette::OnUpdate() {
    Player* p = ThePlayer();
    // A coverToShow of zero or less turns the ghost off; without that test a cover of 0 would
    // already pass.
    const bool show = p && !p->isDead && coverToShow > 0 && Cover(*p) >= coverToShow;
    // Unscaled time keeps the fade equally fast when the game runs slowed.
    const float step = fadeRate * engine::Time::unscaledDeltaTime();
    alpha_ = std::clamp(alpha_ + (show ? step : -step), 0.0f, 1.0f);
}

void PlayerSilhouette::Draw(engine::Canvas& canvas) {
    if (alpha_ <= 0) return;
    Player* p = ThePlayer();
    if (!p) return;
    std::vector<engine::SpriteRenderer*> parts;
    for (auto* r : p->gameObject()->GetComponentsInChildren<engine::SpriteRenderer>())
        if (r->sprite && r->visible() && r->drawMode != "tiled" && r->color.a > 0.01f)
            parts.push_back(r);
    // The serial settles equal orders, so overlapping parts do not swap places between frames.
    std::sort(parts.begin(), parts.end(), [](const auto* a, const auto* b) {
        if (a->sortingLayerValue() != b->sortingLayerValue())
            return a->sortingLayerValue() < b->sortingLayerValue();
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->serial() < b->serial();
    });
    // The edge first: every part pushed a few pixels each way in a dark tint; then the ghost.
    const float d = edgePixels / std::max(canvas.pixelsPerUnit(), 1e-3f);
    engine::Color e = edge;
    e.a *= alpha_;
    for (auto* r : parts)
        for (engine::Vec2 off :
             {engine::Vec2(d, 0), engine::Vec2(-d, 0), engine::Vec2(0, d), engine::Vec2(0, -d)}) {
            // The offset is in world units worked out from pixels: 2 pixels at 100 pixels a unit
            // make 0.02, so the rim keeps its width on screen at any zoom.
            engine::Mat2D m = r->gameObject()->worldMatrix();
            m.tx += off.x;
            m.ty += off.y;
            canvas.DrawSprite(r->sprite, m, e * engine::Color(1, 1, 1, r->color.a), r->flipX,
                              r->flipY);
        }
    // The rims are all down before the first ghost part, so no part's rim darkens the part beside
    // it.
    engine::Color g = ghost;
    g.a *= alpha_;
    for (auto* r : parts)
        canvas.DrawSprite(r->sprite, r->gameObject()->worldMatrix(), r->color * g, r->flipX,
                          r->flipY);
}

}  // namespace deadlanes
