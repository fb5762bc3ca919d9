/*
 * Holds the listener's volume and pause flag as file-level state shared by all callers; changing
 * them notifies nobody, so readers poll.
 */
#include "engine/audio/audio_listener.h"

#include "engine/core/math.h"

namespace engine {
namespace {
float gVolume = 1;
bool gPaused = false;
}  // namespace

void AudioListener::SetVolume(float volume) {
    gVolume = Clamp01(volume);
}
float AudioListener::GetVolume() {
    return gVolume;
}
void AudioListener::SetPause(bool paused) {
    gPaused = paused;
}
bool AudioListener::IsPaused() {
    return gPaused;
}

}  // namespace engine
