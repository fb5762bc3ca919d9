/*
 * Holds process-wide listener state in file-level variables. The setters only store; sources read
 * volume and pause when they start or advance voices, so a change reaches running voices on the
 * next advance.
 */
#include "engine/audio/audio_listener.h"

#include "engine/core/math.h"

namespace engine {
namespace {
float gVolume = 1;
bool gPaused = false;
AudioListener::Ears gEars;
// Built on first use, so a finder may be installed even during static initialisation.
AudioListener::EarsFinder& Finder() {
    static AudioListener::EarsFinder finder;
    return finder;
}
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
void AudioListener::Place(Ears ears) {
    gEars = ears;
}
const AudioListener::Ears& AudioListener::ears() {
    return gEars;
}
void AudioListener::SetEarsFinder(EarsFinder finder) {
    Finder() = std::move(finder);
}
const AudioListener::EarsFinder& AudioListener::earsFinder() {
    return Finder();
}

}  // namespace engine
