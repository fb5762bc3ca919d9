// The listener's ears follow the main camera: the sound layer knows no cameras and the render
// layer no sound, so the layer above both tells the AudioSystem where the view is.
#include "engine/audio/audio_listener.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

const bool gEarsOnTheCamera = [] {
    AudioListener::SetEarsFinder([](World& world) {
        AudioListener::Ears ears;
        Camera* camera = Camera::main();
        if (camera && camera->gameObject() && &camera->gameObject()->world() == &world) {
            const Vec2 centre = camera->center();
            ears = {true, centre.x, centre.y, camera->halfExtents().x};
        }
        return ears;
    });
    return true;
}();

}  // namespace
}  // namespace engine
