#include "engine/audio/audio_system.h"

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_library.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/log.h"

namespace engine {

AudioSystem::AudioSystem(bool useDevice) {
    if (useDevice) {
        std::string why;
        backend_ = MakeSdlAudioBackend(why);
        if (backend_) {
            device_ = true;
            SoundLibrary::SynthesizeAhead();  // sound is heard from now on
        } else
            Log::Warning("Audio: no sound device (" + why + "); the game runs silent");
    }
    if (!backend_) backend_ = MakeNullAudioBackend();
}

AudioSystem::~AudioSystem() {
    // Sources of this world let go of their voices before the device closes.
    for (AudioSource* s : std::vector<AudioSource*>(AudioSource::All()))
        if (s->gameObject() && World::Current() == &s->gameObject()->world()) s->Stop();
}

std::unique_ptr<System> AudioSystem::Create(World&, const EngineOptions& options) {
    return std::make_unique<AudioSystem>(!options.headless);
}

void AudioSystem::PollInput(World& world) {
    const float dt = world.unscaledDeltaTime();
    clock_ += dt;
    backend_->NewFrame(clock_);
    if (const auto& find = AudioListener::earsFinder()) AudioListener::Place(find(world));
    const bool paused = AudioListener::IsPaused();
    const float volume = AudioListener::GetVolume();
    // A copy: advancing may not add or remove sources, but be safe against it. Most sources
    // (every zombie has one) are silent: those are passed before their object is looked at.
    sources_.assign(AudioSource::All().begin(), AudioSource::All().end());
    for (AudioSource* s : sources_)
        if (s->HasVoices() && s->gameObject() && &s->gameObject()->world() == &world)
            s->Advance(dt, *backend_, paused, volume);
}

DL_REGISTER_SYSTEM(AudioSystem, 500)

}  // namespace engine
