#pragma once
// Leaves a fading strip behind its moving object (arrows, thrown items). Points are kept for
// `time` seconds of game time; the strip is widest and most opaque at the object.
#include <deque>

#include "engine/render/renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
    DL_COMPONENT(TrailRenderer)
  public:
    float time = 0.4f;
    float startWidth = 0.08f;
    float endWidth = 0;
    Color color = Color::White();
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.05f;
    bool emitting = true;

    void Fields(FieldVisitor& v) override;
    void Draw(Canvas& canvas) override;
    void PrepareFrame(float unscaledDt) override;
    void OnEnabled() override;
    void Clear() { points_.clear(); }
    int pointCount() const { return static_cast<int>(points_.size()); }

  private:
    struct Point {
        Vec2 p;
        float t;
    };
    std::deque<Point> points_;  // oldest first
};

}  // namespace engine
