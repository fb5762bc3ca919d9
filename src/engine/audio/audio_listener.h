#pragma once
// The ears of the game: one volume (0..1) that scales every sound, and a pause for all sounds
// (the pause screen). Sources with ignoreListenerPause keep playing through the pause.
#include <functional>

namespace engine {

class World;

class AudioListener {
  public:
    static void SetVolume(float volume);  // clamped to 0..1
    static float GetVolume();
    static void SetPause(bool paused);
    static bool IsPaused();

    // Where the ears are: the centre of the main camera's view and its half width in world
    // units; spatial sounds are panned and attenuated against it (spatial.h). Without a camera
    // nothing is panned. The AudioSystem asks the finder each frame: the sound layer sees no
    // cameras, the layer that sees both installs it (engine/ui/audio_ears.cpp).
    struct Ears {
        bool placed = false;
        float x = 0, y = 0, halfWidth = 1;
    };
    using EarsFinder = std::function<Ears(World&)>;
    static void Place(Ears ears);
    static const Ears& ears();
    static void SetEarsFinder(EarsFinder finder);
    static const EarsFinder& earsFinder();
};

}  // namespace engine
