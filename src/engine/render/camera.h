#pragma once
// An orthographic camera looking at the xy plane. orthographicSize is half the height of the view
// in world units; rect is the normalised part of the screen it draws into (origin bottom-left).
// Screen points are pixels with the origin at the bottom-left corner, y up (see screen.h).
#include <functional>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
    void Fields(FieldVisitor& v) {
        v("x", x);
        v("y", y);
        v("width", width);
        v("height", height);
    }
    bool operator==(const ViewportRect&) const = default;
};

class Camera : public Component {
    DL_COMPONENT(Camera)
  public:
    Camera();
    ~Camera() override;

    float orthographicSize = 5;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    bool clearBackground = true;  // false: draw over what earlier cameras drew
    ViewportRect rect;
    float depth = 0;       // cameras draw in ascending depth
    int cullingMask = -1;  // object layers this camera draws

    void Fields(FieldVisitor& v) override;

    // The enabled camera tagged "MainCamera" of the current world, else its first enabled camera.
    static Camera* main();
    // Every enabled camera of the world on an active object, in drawing order.
    static std::vector<Camera*> AllCameras(const World& world);

    // The camera's area on the screen in pixels (x, y from the bottom-left corner).
    ViewportRect pixelRect() const;
    // Width / height of the pixel rectangle, to 1/65536: a view of one shape (16:9 in a window
    // of any size, with bars) then shows exactly the same world, whatever the pixels' rounding.
    float aspect() const;
    // The world point at the centre of the view (the object's position).
    Vec2 center() const;
    // Screen pixels to world; z of the result is the camera's z plus the point's z.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // World to screen pixels; z of the result is the world z minus the camera's z.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    // Half extents of the view in world units.
    Vec2 halfExtents() const;

    // Called just before the camera draws a frame (components that adjust the view hook in).
    int AddPreRenderListener(std::function<void(Camera&)> listener);
    void RemovePreRenderListener(int id);
    void NotifyPreRender();

  private:
    Vec3 ViewportToWorld(Vec3 viewport, Vec2 viewCenter) const;
    uint64_t serial_;
    size_t registryIndex_;
    std::vector<std::pair<int, std::function<void(Camera&)>>> preRender_;
    int nextListener_ = 1;
    friend struct CameraRegistry;
};

}  // namespace engine
