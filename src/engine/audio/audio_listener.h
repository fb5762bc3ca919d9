#pragma once
// The ears of the game: one volume (0..1) that scales every sound, and a pause for all sounds
// (the pause screen). Sources with ignoreListenerPause keep playing through the pause.
namespace engine {

class AudioListener {
  public:
    static void SetVolume(float volume);  // clamped to 0..1
    static float GetVolume();
    static void SetPause(bool paused);
    static bool IsPaused();
};

}  // namespace engine
