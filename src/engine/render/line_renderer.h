#pragma once
// A strip through a list of points (tracers, beams, ropes): width and colour blend from the first
// point to the last. Points are in world space, or in the object's space when useWorldSpace is off.
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class LineRenderer : public Renderer {
    DL_COMPONENT(LineRenderer)
  public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color color = Color::White();     // at the first point
    Color endColor = Color::White();  // at the last point

    void Fields(FieldVisitor& v) override;
    void Draw(Canvas& canvas) override;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void SetPosition(int i, Vec3 p);
    Vec3 GetPosition(int i) const;
    void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
    // Sets both widths / both colours.
    void SetWidth(float w) { startWidth = endWidth = w; }
    void SetColor(Color c) { color = endColor = c; }
};

}  // namespace engine
