/*
 * Records where a moving object has been and draws that path as one tapering polyline.
 * PrepareFrame drops points older than `time` and records the current position after enough
 * movement; Draw joins the live position to them. Both share points_, which OnEnabled empties so
 * that a re-enabled trail does not reach back to its old place.
 */
#include "engine/render/trail_renderer.h"

#include <vector>

#include "engine/core/world.h"
#include "engine/render/canvas.h"

namespace engine {

DL_REGISTER_COMPONENT(TrailRenderer, Renderer)

void TrailRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("time", time, Between(0, 60));
    v("startWidth", startWidth);
    v("endWidth", endWidth);
    v("color", color);
    v("endColor", endColor);
    v("minVertexDistance", minVertexDistance);
    v("emitting", emitting);
}

void TrailRenderer::OnEnabled() {
    points_.clear();
}

void TrailRenderer::PrepareFrame(float) {
    float now = gameObject()->world().time();
    while (!points_.empty() && now - points_.front().t > time) points_.pop_front();
    // Expiry comes first, so a trail that stopped emitting still shortens until it is gone.
    if (!emitting) return;
    Vec2 here = gameObject()->position().xy();
    if (points_.empty() || Distance(points_.back().p, here) >= minVertexDistance)
        points_.push_back({here, now});
    else
        points_.back().t = std::max(points_.back().t, now - time * 0.5f);
}

void TrailRenderer::Draw(Canvas& canvas) {
    if (points_.empty()) return;
    // Kept between calls so that its memory is reused.
    thread_local std::vector<Vec2> pts;
    pts.clear();
    // Head first: the live position, then the recorded points, newest to oldest.
    pts.push_back(gameObject()->position().xy());
    for (auto it = points_.rbegin(); it != points_.rend(); ++it)
        if (Distance(it->p, pts.back()) > 1e-4f) pts.push_back(it->p);
    if (pts.size() < 2) return;
    canvas.DrawPolyline(pts.data(), static_cast<int>(pts.size()), startWidth, endWidth, color,
                        endColor);
}

}  // namespace engine
