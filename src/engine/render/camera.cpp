/*
 * Keeps every constructed camera in one process-wide list, picks from it the cameras that draw in
 * a world, and converts points between world, viewport and screen pixels. The conversions chain:
 * pixelRect gives the shape for aspect, aspect gives halfExtents, and the viewport methods build
 * on those. Nothing is cached, so a changed window size, rect or orthographicSize counts from the
 * next call. Pre-render listeners run on request, outside that chain.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"

namespace engine {

struct CameraRegistry {
    static std::vector<Camera*>& All() {
        static std::vector<Camera*> all;
        return all;
    }
    // Keeps registryIndex_ equal to the camera's slot, which the destructor relies on to clear the
    // right entry.
    static void SetIndex(Camera* p, size_t i) { p->registryIndex_ = i; }
    // The live entries, gaps squeezed out (callers copy from it, none walks it while it changes).
    static const std::vector<Camera*>& Live() {
        CompactRegistry(All(), SetIndex);
        return All();
    }
    // Serials rise in order of construction, giving cameras a stable order that list positions
    // need not provide.
    static uint64_t NextSerial() {
        static uint64_t next = 1;
        return next++;
    }
};

DL_REGISTER_COMPONENT(Camera, void)

Camera::Camera() : serial_(CameraRegistry::NextSerial()) {
    AddToRegistry(CameraRegistry::All(), this, CameraRegistry::SetIndex);
}

// Clears the slot instead of erasing it, so the indexes held by other cameras stay right; the gap
// goes at the next Live().
Camera::~Camera() {
    CameraRegistry::All()[registryIndex_] = nullptr;
}

void Camera::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("orthographicSize", orthographicSize);
    v("backgroundColor", backgroundColor);
    v("clearBackground", clearBackground);
    v("rect", rect);
    v("depth", depth);
    v("cullingMask", cullingMask);
}

std::vector<Camera*> Camera::AllCameras(const World& world) {
    std::vector<Camera*> out;
    for (Camera* c : CameraRegistry::Live()) {
        GameObject* o = c->gameObject();
        if (o && c->enabled() && o->activeInHierarchy() && !o->IsTemplate() &&
            &o->world() == &world)
            out.push_back(c);
    }
    // Equal depths fall back to the serial, since std::sort alone leaves ties in no fixed order:
    // depths 0, 0, 1 with serials 7, 3, 1 come out as 3, 7, 1.
    std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->serial_ < b->serial_;
    });
    return out;
}

Camera* Camera::main() {
    World* w = World::Current();
    if (!w) return nullptr;
    Camera* first = nullptr;
    // The highest value lets the first eligible camera win; after that only a lower serial
    // replaces it, so the oldest camera is chosen.
    uint64_t firstSerial = UINT64_MAX, taggedSerial = UINT64_MAX;
    Camera* tagged = nullptr;
    for (Camera* c : CameraRegistry::Live()) {
        GameObject* o = c->gameObject();
        if (!o || !c->enabled() || !o->activeInHierarchy() || o->IsTemplate() || &o->world() != w)
            continue;
        if (c->serial_ < firstSerial) {
            first = c;
            firstSerial = c->serial_;
        }
        if (o->CompareTag("MainCamera") && c->serial_ < taggedSerial) {
            tagged = c;
            taggedSerial = c->serial_;
        }
    }
    return tagged ? tagged : first;
}

ViewportRect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
    // Far edges are clamped on their own, so a rect partly off the screen is cut, not shifted: x
    // -0.25 with width 1 covers 0 to 0.75.
    float x1 = Clamp01(rect.x + rect.width), y1 = Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    ViewportRect r = pixelRect();
    // Written as a negation so that NaN also takes the fallback.
    if (!(r.height > 0)) return 1.0f;
    return std::round(r.width / r.height * 65536.0f) / 65536.0f;
}

Vec2 Camera::center() const {
    return gameObject()->position().xy();
}

Vec2 Camera::halfExtents() const {
    return {orthographicSize * aspect(), orthographicSize};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    ViewportRect r = pixelRect();
    return {r.width > 0 ? (screen.x - r.x) / r.width : 0.0f,
            r.height > 0 ? (screen.y - r.y) / r.height : 0.0f, screen.z};
}

// Viewport 0..1 becomes -1..1 around the centre: with half width 10, x 0.75 lands 5 units right of
// it.
Vec3 Camera::ViewportToWorld(Vec3 viewport, Vec2 viewCenter) const {
    Vec2 h = halfExtents();
    float z = gameObject()->position().z + viewport.z;
    return {viewCenter.x + (viewport.x * 2 - 1) * h.x, viewCenter.y + (viewport.y * 2 - 1) * h.y,
            z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    return ViewportToWorld(viewport, center());
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec2 h = halfExtents();
    Vec2 c = center();
    // A view without extent reports its middle, 0.5, instead of dividing by zero.
    return {h.x > 0 ? ((world.x - c.x) / h.x + 1) * 0.5f : 0.5f,
            h.y > 0 ? ((world.y - c.y) / h.y + 1) * 0.5f : 0.5f,
            world.z - gameObject()->position().z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    ViewportRect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

int Camera::AddPreRenderListener(std::function<void(Camera&)> listener) {
    int id = nextListener_++;
    preRender_.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id removes nothing.
void Camera::RemovePreRenderListener(int id) {
    preRender_.erase(std::remove_if(preRender_.begin(), preRender_.end(),
                                    [id](auto& p) { return p.first == id; }),
                     preRender_.end());
}

void Camera::NotifyPreRender() {
    // Iterating a copy lets listeners add or remove listeners meanwhile; one removed during the
    // round still runs in it, and one added waits for the next.
    auto copy = preRender_;
    for (auto& [id, fn] : copy) fn(*this);
}

}  // namespace engine
