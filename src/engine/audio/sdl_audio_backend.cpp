// The SDL2_mixer device: one mixer channel per sounding voice, mixed in SDL's audio thread. Clips
// become mixer chunks in the device's own format the first time they play (and once more per
// pitch they are played at: the mixer cannot change pitch, so the samples are resampled). A
// short clip is converted there and then; a long one (the music) on a worker thread, its voice
// waiting meanwhile, so the game thread never converts a minute of samples.
//
// Voices are bounded: a clip sounds at most kVoicesPerClip times at once (a new one replaces the
// oldest), the same clip started again in the frame its newest voice began joins that voice
// instead (a hundred hits in one frame sound as a few, as loud as the loudest of them), and when
// every channel sounds, the non-looping voice closest to its end makes way. Looping voices (the
// music, engines, fire) are never cut for a one-shot.
#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/synthesis_pool.h"

namespace engine {
namespace {

constexpr int kChannels = 48;
constexpr int kVoicesPerClip = 4;
constexpr size_t kConvertOnTheSpot = AudioClip::kSampleRate;  // samples: a second

int PitchCents(float pitch) {
    return static_cast<int>(std::lround(std::clamp(pitch, 0.05f, 8.0f) * 100));
}

// The clip's samples at the pitch, in the device's format; empty when SDL cannot convert them.
std::vector<Uint8> DeviceBytes(const std::vector<int16_t>& src, int sampleRate, int cents,
                               Uint16 format, int channels, int frequency) {
    if (src.empty()) return {};
    // Resample for the pitch (linear interpolation), then let SDL convert to the device format.
    std::vector<int16_t> samples;
    double ratio = cents / 100.0;
    if (cents == 100) {
        samples = src;
    } else {
        size_t n = static_cast<size_t>(src.size() / ratio);
        samples.resize(n);
        for (size_t i = 0; i < n; ++i) {
            double p = i * ratio;
            size_t a = static_cast<size_t>(p);
            size_t b = std::min(a + 1, src.size() - 1);
            double f = p - a;
            samples[i] = static_cast<int16_t>(src[a] * (1 - f) + src[b] * f);
        }
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, sampleRate, format, static_cast<Uint8>(channels),
                          frequency) < 0)
        return {};
    std::vector<Uint8> bytes;
    size_t len = samples.size() * sizeof(int16_t);
    bytes.resize(len * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(bytes.data(), samples.data(), len);
    if (cvt.needed) {
        cvt.len = static_cast<int>(len);
        cvt.buf = bytes.data();
        if (SDL_ConvertAudio(&cvt) != 0) return {};
        bytes.resize(static_cast<size_t>(cvt.len_cvt));
    }
    return bytes;
}

// The sound libraries under SDL (ALSA, PulseAudio) print their own complaints to standard error
// while they look for a device; the game says what happened itself, in one line. Their output
// is held back for the time the device opens (the game writes nothing meanwhile).
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

class SdlAudioBackend : public AudioBackend {
  public:
    ~SdlAudioBackend() override {
        if (!open_) return;
        Mix_HaltChannel(-1);
        for (auto& [ch, v] : voices_)
            if (v.temporary) Mix_FreeChunk(v.temporary);
        for (auto& [key, c] : chunks_)
            if (c->chunk) Mix_FreeChunk(c->chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string& why) {
        QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        if (Mix_OpenAudio(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
            why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(kChannels);
        Mix_QuerySpec(&frequency_, &format_, &channels_);
        frameBytes_ = SDL_AUDIO_BITSIZE(format_) / 8 * channels_;
        owner_.assign(kChannels, 0);
        open_ = true;
        return true;
    }

    const char* name() const override { return "SDL2_mixer"; }

    bool Ready(const AudioClip& clip, float pitch) override {
        auto key = std::make_pair(clip.id(), PitchCents(pitch));
        if (auto it = chunks_.find(key); it != chunks_.end()) return it->second->done;
        if (!clip.ready()) {
            clip.Prepare();
            return false;
        }
        if (clip.samples().size() <= kConvertOnTheSpot) return true;  // Start converts it
        auto made = std::make_shared<Chunk>();
        chunks_[key] = made;
        SynthesisPool::Get().Submit([made, samples = clip.samplesHandle(), rate = clip.sampleRate(),
                                     cents = key.second, format = format_, channels = channels_,
                                     frequency = frequency_] {
            made->bytes = DeviceBytes(samples.get(), rate, cents, format, channels, frequency);
            made->done = true;
        });
        return false;
    }

    int Start(const AudioClip& clip, float offset, float pitch, bool loop, float volume) override {
        const Chunk* c = ChunkFor(clip, pitch);
        if (!c) return 0;
        const Uint32 now = SDL_GetTicks();
        int ch = loop ? -1 : ChannelOfSameClip(clip.id(), volume);
        if (ch == kMerged) return 0;
        if (ch < 0) ch = FreeChannel(now);
        if (ch < 0) return 0;
        Mix_Chunk* play = c->chunk;
        Mix_Chunk* temporary = nullptr;
        size_t skip = 0;
        if (offset > 0 && !loop) {
            // Starting part-way: a chunk that points into the same samples.
            skip = static_cast<size_t>(offset / std::max(pitch, 0.01f) * frequency_) * frameBytes_;
            if (skip >= c->bytes.size()) return 0;
            temporary = Mix_QuickLoad_RAW(const_cast<Uint8*>(c->bytes.data()) + skip,
                                          static_cast<Uint32>(c->bytes.size() - skip));
            play = temporary;
        }
        Mix_HaltChannel(ch);
        ReleaseChannel(ch);
        if (Mix_PlayChannel(ch, play, loop ? -1 : 0) != ch) {
            if (temporary) Mix_FreeChunk(temporary);
            return 0;
        }
        int id = nextVoice_++;
        owner_[ch] = id;
        const auto lengthMs =
            static_cast<Uint32>((c->bytes.size() - skip) / frameBytes_ * 1000 / frequency_);
        voices_[id] = Voice{ch, temporary, clip.id(), loop, volume, frame_, now + lengthMs};
        Mix_Volume(ch, ToMixVolume(volume));
        return id;
    }

    void SetVolume(int voice, float volume) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
    }

    void SetPaused(int voice, bool paused) override {
        int ch = ChannelOf(voice);
        if (ch < 0) return;
        if (paused)
            Mix_Pause(ch);
        else
            Mix_Resume(ch);
    }

    void Stop(int voice) override {
        int ch = ChannelOf(voice);
        if (ch < 0) return;
        Mix_HaltChannel(ch);
        ReleaseChannel(ch);
    }

    void NewFrame() override { ++frame_; }

    int sounding() override {
        int n = 0;
        for (int ch = 0; ch < kChannels; ++ch) n += SoundingOn(ch) ? 1 : 0;
        return n;
    }

  private:
    // Made here or on a worker (which sets done once bytes are there and touches it no more).
    struct Chunk {
        std::vector<Uint8> bytes;
        Mix_Chunk* chunk = nullptr;
        std::atomic<bool> done{false};
    };
    struct Voice {
        int channel;
        Mix_Chunk* temporary;
        uint32_t clip;
        bool loop;
        float volume;
        uint64_t startedFrame;
        Uint32 endsAt;  // SDL ticks
    };
    static constexpr int kMerged = -2;

    // The voice sounding on the channel, or nullptr when the channel is free.
    Voice* SoundingOn(int ch) {
        if (!owner_[ch] || !Mix_Playing(ch)) return nullptr;
        auto it = voices_.find(owner_[ch]);
        return it == voices_.end() ? nullptr : &it->second;
    }

    // For a new one-shot of the clip: kMerged when it joins the clip's newest voice, the
    // channel of the clip's oldest voice when the clip sounds kVoicesPerClip times already,
    // otherwise -1.
    int ChannelOfSameClip(uint32_t clip, float volume) {
        int count = 0;
        Voice* oldest = nullptr;
        Voice* newest = nullptr;
        for (int ch = 0; ch < kChannels; ++ch) {
            Voice* v = SoundingOn(ch);
            if (!v || v->clip != clip || v->loop) continue;
            ++count;
            // Voice ids grow with every start: the smallest is the oldest.
            if (!oldest || owner_[ch] < owner_[oldest->channel]) oldest = v;
            if (!newest || owner_[ch] > owner_[newest->channel]) newest = v;
        }
        if (newest && newest->startedFrame == frame_) {
            if (volume > newest->volume) {
                newest->volume = volume;
                Mix_Volume(newest->channel, ToMixVolume(volume));
            }
            return kMerged;
        }
        return count >= kVoicesPerClip ? oldest->channel : -1;
    }

    // A free channel, or the one whose non-looping voice ends soonest; -1 when every channel
    // holds a looping voice.
    int FreeChannel(Uint32 now) {
        int best = -1;
        Sint64 bestLeft = 0;
        for (int ch = 0; ch < kChannels; ++ch) {
            Voice* v = owner_[ch] ? SoundingOn(ch) : nullptr;
            if (!v) {
                if (!Mix_Playing(ch)) return ch;
                continue;  // sounding but not ours: leave it
            }
            if (v->loop) continue;
            Sint64 left = static_cast<Sint64>(v->endsAt) - static_cast<Sint64>(now);
            if (best < 0 || left < bestLeft) {
                best = ch;
                bestLeft = left;
            }
        }
        return best;
    }

    static int ToMixVolume(float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }

    int ChannelOf(int voice) const {
        auto it = voices_.find(voice);
        if (it == voices_.end() || owner_[it->second.channel] != voice) return -1;
        return it->second.channel;
    }

    // Forgets the voice that owned the channel (its sound ended on its own or is being replaced).
    void ReleaseChannel(int ch) {
        int old = owner_[ch];
        if (!old) return;
        owner_[ch] = 0;
        auto it = voices_.find(old);
        if (it == voices_.end()) return;
        if (it->second.temporary) Mix_FreeChunk(it->second.temporary);
        voices_.erase(it);
    }

    // The clip's chunk at the pitch; nullptr while a worker makes it or when it cannot be made.
    const Chunk* ChunkFor(const AudioClip& clip, float pitch) {
        auto key = std::make_pair(clip.id(), PitchCents(pitch));
        auto it = chunks_.find(key);
        if (it == chunks_.end()) {
            auto made = std::make_shared<Chunk>();
            made->bytes = DeviceBytes(clip.samples(), clip.sampleRate(), key.second, format_,
                                      channels_, frequency_);
            made->done = true;
            it = chunks_.emplace(key, std::move(made)).first;
        }
        Chunk& c = *it->second;
        if (!c.done || c.bytes.empty()) return nullptr;
        if (!c.chunk)
            c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
        return c.chunk ? &c : nullptr;
    }

    bool open_ = false;
    int frequency_ = AudioClip::kSampleRate;
    Uint16 format_ = AUDIO_S16SYS;
    int channels_ = 2;
    int frameBytes_ = 4;
    int nextVoice_ = 1;
    uint64_t frame_ = 0;
    std::vector<int> owner_;  // voice id per channel, 0 when free
    std::unordered_map<int, Voice> voices_;
    // Shared with the worker that may still be making one.
    std::map<std::pair<uint32_t, int>, std::shared_ptr<Chunk>> chunks_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& why) {
    auto b = std::make_unique<SdlAudioBackend>();
    if (!b->Open(why)) return nullptr;
    return b;
}

}  // namespace engine
