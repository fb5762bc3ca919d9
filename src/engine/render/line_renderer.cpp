/*
 * Turns a list of points into one polyline call on the canvas. Draw flattens the points to 2D,
 * taking local ones through the object's world matrix first.
 */
#include "engine/render/line_renderer.h"

#include "engine/render/canvas.h"

namespace engine {

DL_REGISTER_COMPONENT(LineRenderer, Renderer)

void LineRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("positions", positions);
    v("useWorldSpace", useWorldSpace);
    v("loop", loop);
    v("startWidth", startWidth);
    v("endWidth", endWidth);
    v("color", color);
    v("endColor", endColor);
}

void LineRenderer::SetPosition(int i, Vec3 p) {
    if (i < 0) return;
    // Writing past the end grows the list, and the points in between become Vec3{}.
    if (static_cast<size_t>(i) >= positions.size()) positions.resize(static_cast<size_t>(i) + 1);
    positions[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::GetPosition(int i) const {
    return i >= 0 && static_cast<size_t>(i) < positions.size() ? positions[static_cast<size_t>(i)]
                                                               : Vec3{};
}

void LineRenderer::Draw(Canvas& canvas) {
    if (positions.size() < 2) return;
    thread_local std::vector<Vec2> pts;
    pts.clear();
    const Mat2D* m = useWorldSpace ? nullptr : &gameObject()->worldMatrix();
    for (const Vec3& p : positions) pts.push_back(m ? m->Apply(p.xy()) : p.xy());
    // Widths are world units; a local line scales its width with the object.
    float scale = 1;
    // The determinant is the area scale, so its root is a mean length scale: an object scaled 4 by
    // 1 doubles the width. A mirrored object has a negative determinant, hence the fabs.
    if (m) scale = std::sqrt(std::fabs(m->Determinant()));
    canvas.DrawPolyline(pts.data(), static_cast<int>(pts.size()), startWidth * scale,
                        endWidth * scale, color, endColor, loop);
}

}  // namespace engine
