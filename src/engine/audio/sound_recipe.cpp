/*
 * Renders a sound recipe into 16-bit mono samples by plain arithmetic. Synthesize sizes a float
 * buffer from the layers' lengths, has RenderVoice add each layer or each of its notes into it,
 * and then finishes the mix in a fixed order: fold a loop's tail, trim, remove the offset, fade
 * the end, scale to the volume. RecipeLength works out the duration without rendering, and the
 * result is trimmed to that same duration. Noise is seeded from the recipe and nothing is kept
 * between calls, so a recipe gives the same samples each time on the same build.
 */
#include "engine/audio/sound_recipe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace engine {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Noise must not disturb the game's own seeded generator, so voices carry their own.
struct XorShift {
    uint32_t s;
    // A state of 0 would stay 0 through every shift and xor, so a zero seed is swapped for a fixed
    // non-zero one.
    explicit XorShift(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    float Next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Dividing by 2^31 spreads the 32-bit state over 0..2 before the shift down: 3221225472
        // gives 1.5 - 1 = 0.5.
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
};

// One second-order filter section (the usual cookbook forms).
struct Biquad {
    enum class Type { LowPass, HighPass, BandPass };
    Type type;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs. Set leaves them alone, so a sweep can change the cutoff in
    // mid-sound without a click from a cleared filter.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(double cutoff, double q, double bandwidth, int sampleRate) {
        // Keeps the cutoff below half the sample rate, where sn would reach 0 and the division by
        // it fail. At 44.1 kHz the top is 19845 Hz, so a recipe's 22050 lands there.
        double fc = std::clamp(cutoff, 10.0, 0.45 * sampleRate);
        double w0 = kTwoPi * fc / sampleRate;
        double cs = std::cos(w0), sn = std::sin(w0);
        // The band-pass takes its width in octaves and ignores q; the other two use q and ignore
        // bandwidth. Callers pass 1 for the one that does not count.
        double alpha = type == Type::BandPass
                           ? sn * std::sinh(std::log(2.0) / 2 * bandwidth * w0 / sn)
                           : sn / (2 * q);
        double a0 = 1 + alpha;
        switch (type) {
            case Type::LowPass:
                b0 = (1 - cs) / 2;
                b1 = 1 - cs;
                b2 = (1 - cs) / 2;
                break;
            case Type::HighPass:
                b0 = (1 + cs) / 2;
                b1 = -(1 + cs);
                b2 = (1 + cs) / 2;
                break;
            case Type::BandPass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
        }
        // With all coefficients divided by a0, Run needs no division per sample.
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2 * cs / a0;
        a2 = (1 - alpha) / a0;
    }
    float Run(float x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
};

// Smooths the step of a saw or square wave at its jump (fewer harsh overtones above Nyquist).
float PolyBlep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1);
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return static_cast<float>(t * t + t + t + 1);
    }
    return 0;
}

// The sustain is passed in rather than read from the layer, because a held note has a longer one.
float VoiceLength(const SoundLayer& l, float sustain) {
    return std::max(0.0f, l.attack) + std::max(0.0f, sustain) + std::max(0.0f, l.decay);
}

// Adds one voice of the layer at baseFrequency, starting at sample start, to out.
void RenderVoice(const SoundLayer& l, float baseFrequency, float sustain, size_t start,
                 std::vector<float>& out, int sampleRate, uint32_t seed) {
    const double dt = 1.0 / sampleRate;
    const float attack = std::max(0.0f, l.attack), decay = std::max(0.0f, l.decay);
    sustain = std::max(0.0f, sustain);
    const size_t n = static_cast<size_t>(VoiceLength(l, sustain) * sampleRate);
    XorShift rng(seed);
    // One cycle of noise is these 32 values read in turn, drawn afresh whenever the phase wraps.
    // The frequency therefore sets how fast the noise changes: 100 Hz gives 3200 values a second.
    std::array<float, 32> noise;
    for (float& v : noise) v = rng.Next();

    Biquad lp{Biquad::Type::LowPass}, hp{Biquad::Type::HighPass}, bp{Biquad::Type::BandPass};
    const double q = 0.707 + std::clamp(l.resonance, 0.0f, 1.0f) * 6.0;
    if (l.lowPass > 0) lp.Set(l.lowPass, q, 1, sampleRate);
    if (l.highPass > 0) hp.Set(l.highPass, 0.707, 1, sampleRate);
    if (l.bandPass > 0) bp.Set(l.bandPass, 1, std::max(0.05f, l.bandWidth), sampleRate);
    // Dividing by tanh(drive) later keeps an input of 1 at 1, so more distortion bends the wave
    // without raising its top.
    const double drive = 1 + std::clamp(l.distortion, 0.0f, 1.0f) * 8;
    const double driveNorm = std::tanh(drive);

    const bool sliding = l.slide != 0 || l.deltaSlide != 0;
    double phase = 0, octaves = 0, repeatStart = 0;
    // Ramps at the voice's two ends, in samples; a slide below minFrequency ends the voice with
    // the same ramp instead of a cut.
    const double ramp = std::max(1.0, static_cast<double>(kOnsetSeconds) * sampleRate);
    // Starts at the full length and can be pulled in once, when the pitch falls below
    // minFrequency.
    size_t end = n;
    for (size_t i = 0; i < end && start + i < out.size(); ++i) {
        const double t = i * dt;
        if (l.repeat > 0 &&
            t - repeatStart >= l.repeat) {  // restart pitch and slide, keep the envelope
            repeatStart = t;
            octaves = 0;
        }
        // Time since the last repeat, used by deltaSlide and the arpeggio. The envelope, tremolo,
        // vibrato and sweeps use t and run on across repeats.
        const double tr = t - repeatStart;
        // Envelope.
        double env;
        // An attack or sustain of 0 makes its branch unreachable, so neither division meets a
        // zero. Punch lifts the start of the sustain and fades out over it: 0.6 starts at 1.6 and
        // is at 1.3 halfway.
        if (t < attack)
            env = t / attack;
        else if (t < attack + sustain)
            env = 1 + l.punch * (1 - (t - attack) / sustain);
        else if (decay > 0) {
            env = std::max(0.0, 1 - (t - attack - sustain) / decay);
            if (l.decayPower != 1) env = std::pow(env, l.decayPower);
        } else
            env = 0;
        if (l.tremoloDepth > 0)
            env *= 1 - l.tremoloDepth * (0.5 + 0.5 * std::sin(kTwoPi * l.tremoloSpeed * t));
        // Pitch.
        double f = baseFrequency;
        if (sliding) {
            // Pitch is summed in octaves, so a slide of -3 halves the frequency in a third of a
            // second, wherever it started.
            octaves += (l.slide + l.deltaSlide * tr) * dt;
            f *= std::exp2(octaves);
        }
        if (l.arpeggioTime > 0 && tr >= l.arpeggioTime) f *= l.arpeggio;
        // The test on end keeps this to one time; without it each later sample would push the end
        // further away and the voice would not stop early. Vibrato is applied afterwards, so its
        // dips cannot end a voice.
        if (l.minFrequency > 0 && f < l.minFrequency && end == n)
            end = std::min(n, i + static_cast<size_t>(ramp));
        // The loop keeps i below end, so the unsigned difference is at least 1. With a ramp of 100
        // samples the first and the last sample are both scaled by 0.01.
        env *= std::min({1.0, (i + 1) / ramp, (end - i) / ramp});
        if (l.vibratoDepth > 0) f *= 1 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoSpeed * t);
        // Half a cycle per sample is the highest pitch the sample rate can carry.
        const double inc = std::clamp(f * dt, 0.0, 0.5);
        phase += inc;
        if (phase >= 1) {
            phase -= std::floor(phase);
            if (l.wave == Waveform::Noise)
                for (float& v : noise) v = rng.Next();
        }
        // Oscillator.
        float s = 0;
        switch (l.wave) {
            case Waveform::Square: {
                double duty = std::clamp(l.duty + l.dutySweep * t, 0.02, 0.98);
                // A square jumps twice per cycle, up at phase 0 and down at duty. The second
                // correction shifts the phase so that duty falls on 0: with duty 0.25, phase 0.3
                // becomes 0.05.
                s = (phase < duty ? 1.0f : -1.0f) + PolyBlep(phase, inc) -
                    PolyBlep(std::fmod(phase + 1 - duty, 1.0), inc);
                break;
            }
            case Waveform::Saw:
                s = static_cast<float>(2 * phase - 1) - PolyBlep(phase, inc);
                break;
            case Waveform::Sine:
                s = static_cast<float>(std::sin(kTwoPi * phase));
                break;
            case Waveform::Triangle:
                // Runs from -1 at phase 0 to 1 at 0.5 and back; with no jump it needs no
                // smoothing.
                s = static_cast<float>(1 - 4 * std::fabs(phase - 0.5));
                break;
            case Waveform::Noise:
                s = noise[std::min<size_t>(31, static_cast<size_t>(phase * 32))];
                break;
        }
        // Filters; sweeps recompute the coefficients every 32 samples.
        if (l.lowPass > 0) {
            // Sweeps count in octaves per second from the voice's start: 5000 Hz at -6 is down to
            // 625 Hz after half a second.
            if (l.lowPassSweep != 0 && i % 32 == 0)
                lp.Set(l.lowPass * std::exp2(l.lowPassSweep * t), q, 1, sampleRate);
            s = lp.Run(s);
        }
        if (l.highPass > 0) {
            if (l.highPassSweep != 0 && i % 32 == 0)
                hp.Set(l.highPass * std::exp2(l.highPassSweep * t), 0.707, 1, sampleRate);
            s = hp.Run(s);
        }
        if (l.bandPass > 0) s = bp.Run(s) * 2;
        if (l.distortion > 0) s = static_cast<float>(std::tanh(s * drive) / driveNorm);
        // Added, not assigned, since layers and notes may overlap. The envelope comes after the
        // filters and distortion, so a fading voice keeps its distorted tone.
        out[start + i] += static_cast<float>(s * env * l.volume);
    }
}

struct NoteEvent {
    float start;      // seconds from the layer's start
    float frequency;  // 0: rest
    // How many "-" steps follow the note; each lengthens its sustain by one step.
    int holds;
};

// Each token takes one step of time, holds and rests included. With a step of 0.25 s, "C3 - . G3"
// gives C3 at 0 with one hold, a rest at 0.5 and G3 at 0.75.
std::vector<NoteEvent> ParseNotes(const SoundLayer& l) {
    std::vector<NoteEvent> events;
    for (size_t i = 0; i < l.notes.size(); ++i) {
        const std::string& n = l.notes[i];
        if (n == "-") {
            // A hold with no note before it just passes its step in silence.
            if (!events.empty()) ++events.back().holds;
            continue;
        }
        // "x" plays the layer's own frequency; "." is too short to be a note, so NoteFrequency
        // returns the 0 that marks a rest.
        float f = n == "x" ? l.frequency : NoteFrequency(n);
        events.push_back({static_cast<float>(i) * l.step, f, 0});
    }
    return events;
}

float LayerLength(const SoundLayer& l) {
    if (l.notes.empty()) return std::max(0.0f, l.delay) + VoiceLength(l, l.sustain);
    // Counts all steps, so rests at the end belong to the length. A note that rings past them
    // extends it: four steps of 0.25 s with a 0.4 s voice on the last give 0.75 + 0.4 = 1.15 s.
    float end = std::max(0.0f, l.delay) + l.notes.size() * l.step;
    for (const NoteEvent& e : ParseNotes(l))
        if (e.frequency > 0)
            end = std::max(end, l.delay + e.start + VoiceLength(l, l.sustain + e.holds * l.step));
    return end;
}

}  // namespace

// Returns 0 for anything that is not a letter, an optional # or b, and an octave, which may be
// negative. Notes are counted in semitones with A4 at 69: A4 is (4 + 1) * 12 + 9 = 69, so 440 Hz,
// and Bb2 is 36 + 10 = 46, about 116.5 Hz.
float NoteFrequency(const std::string& note) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (note.size() < 2) return 0;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (note[i] == '#')
        ++semitone, ++i;
    else if (note[i] == 'b')
        --semitone, ++i;
    if (i >= note.size()) return 0;
    int octave = 0;
    bool negative = note[i] == '-';
    if (negative) ++i;
    if (i >= note.size()) return 0;
    for (; i < note.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(note[i]))) return 0;
        octave = octave * 10 + (note[i] - '0');
    }
    if (negative) octave = -octave;
    int midi = (octave + 1) * 12 + semitone;
    return static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
}

// A length given in the recipe wins over the layers, whether it cuts them short or leaves silence
// after them.
float RecipeLength(const SoundRecipe& r) {
    if (r.length > 0) return r.length;
    float len = 0;
    for (const SoundLayer& l : r.layers) len = std::max(len, LayerLength(l));
    return len;
}

std::vector<int16_t> Synthesize(const SoundRecipe& r, int sampleRate) {
    float length = RecipeLength(r);
    float rendered = 0;
    for (const SoundLayer& l : r.layers) rendered = std::max(rendered, LayerLength(l));
    rendered = std::max(rendered, length);
    // Long enough for the longest layer even when the recipe's length is shorter, so a loop's tail
    // is there to fold. The extra sample makes up for rounding down.
    std::vector<float> mix(static_cast<size_t>(rendered * sampleRate) + 1, 0.0f);
    uint32_t layerIndex = 0;
    for (const SoundLayer& l : r.layers) {
        ++layerIndex;
        size_t start = static_cast<size_t>(std::max(0.0f, l.delay) * sampleRate);
        if (l.notes.empty()) {
            // The layer's number enters the seed, so layers sharing one seed still get different
            // noise. Notes add their own number below, and rests are counted too.
            RenderVoice(l, l.frequency, l.sustain, start, mix, sampleRate,
                        l.seed * 7919u + layerIndex);
            continue;
        }
        uint32_t noteIndex = 0;
        for (const NoteEvent& e : ParseNotes(l)) {
            ++noteIndex;
            if (e.frequency <= 0) continue;
            size_t at = start + static_cast<size_t>(e.start * sampleRate);
            RenderVoice(l, e.frequency, l.sustain + e.holds * l.step, at, mix, sampleRate,
                        l.seed * 7919u + layerIndex * 104729u + noteIndex);
        }
    }
    size_t n = static_cast<size_t>(length * sampleRate);
    // What rings past the loop point is added back onto the start, as it would sound on the next
    // turn: in a 1 s loop with 1.2 s rendered, the last 0.2 s land on the first 0.2 s. This has to
    // come before the trim.
    if (r.loop && n > 0 && n < mix.size()) {
        for (size_t i = n; i < mix.size(); ++i) mix[i % n] += mix[i];
    }
    mix.resize(n);
    // No DC: a first-order high-pass at 12 Hz (square waves off half duty, distortion and
    // punch leave an offset that would sit on the mix). A loop is run through it twice so the
    // filter is settled where the loop joins.
    {
        // About 0.9983 at 44.1 kHz; nearer to 1 would lower the cutoff.
        const float pole = 1 - 6.2831853f * 12 / static_cast<float>(sampleRate);
        float x1 = 0, y1 = 0;
        auto pass = [&](bool write) {
            for (float& v : mix) {
                const float y = v - x1 + pole * y1;
                // The input is saved before v may be overwritten, because the next sample needs
                // the unfiltered value.
                x1 = v;
                y1 = y;
                if (write) v = y;
            }
        };
        if (r.loop) pass(false);
        pass(true);
    }
    // The last sample ends at exactly 0, so a sound cut by its length does not click. A loop is
    // left alone, as a fade would be heard on each turn.
    if (!r.loop) {
        const size_t fade = std::min(n, static_cast<size_t>(kEdgeFadeSeconds * sampleRate));
        for (size_t i = 0; i < fade; ++i)
            mix[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    // The loudest sample lands at the recipe's volume: layers set the balance, volume the level.
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::fabs(v));
    // A peak of 1.5 at volume 0.6 gives a gain of 0.4, so the loudest sample becomes 0.6 * 32767,
    // about 19660. A mix that is practically silent gets 0 instead of a huge gain.
    const float gain = peak > 1e-6f ? std::clamp(r.volume, 0.0f, 1.0f) / peak : 0.0f;
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] =
            static_cast<int16_t>(std::lround(std::clamp(mix[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

}  // namespace engine
