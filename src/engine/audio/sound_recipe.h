#pragma once
// How a sound is made: one or more layers of an oscillator shaped by an envelope, a pitch slide,
// vibrato and filters, mixed and scaled so that the loudest sample sits at the recipe's volume.
// Units are physical: seconds, Hz, octaves per second.
//
// A layer may also play a line of notes ("C3 E3 G3 - . C4", one per step: "-" holds the previous
// note a step longer, "." rests, "x" strikes the layer's own frequency): each note restarts the
// envelope at the note's pitch. That is enough for a drum line, a bass line and a small melody.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class Waveform { Square, Saw, Sine, Triangle, Noise };

struct SoundLayer {
    Waveform wave = Waveform::Square;
    float frequency = 440;   // Hz at the start
    float slide = 0;         // octaves per second
    float deltaSlide = 0;    // change of slide, octaves per second per second
    float minFrequency = 0;  // the voice stops when the slide falls below this (0: never)
    float vibratoDepth = 0;  // fraction of the frequency
    float vibratoSpeed = 0;  // Hz
    float duty = 0.5f;       // square wave: fraction of the period that is high
    float dutySweep = 0;     // per second
    float arpeggio = 1;      // frequency factor applied once arpeggioTime has passed
    float arpeggioTime = 0;
    float attack = 0;         // seconds rising to full level
    float sustain = 0.1f;     // seconds at full level (plus punch, fading)
    float punch = 0;          // extra level at the start of the sustain, 0..1
    float decay = 0.2f;       // seconds falling to silence
    float decayPower = 1;     // 1 linear; larger falls faster at first
    float lowPass = 0;        // cutoff Hz (0: off)
    float lowPassSweep = 0;   // octaves per second
    float resonance = 0;      // 0..1, of the low-pass
    float highPass = 0;       // cutoff Hz (0: off)
    float highPassSweep = 0;  // octaves per second
    float bandPass = 0;       // centre Hz (0: off): a vowel-like formant
    float bandWidth = 1;      // the band's width in octaves
    float distortion = 0;     // 0..1 soft clipping drive
    float tremoloDepth = 0;   // 0..1 level wobble
    float tremoloSpeed = 0;   // Hz
    float volume = 1;
    float delay = 0;                 // seconds of silence before the layer starts
    float repeat = 0;                // seconds: the voice restarts every period (0: never)
    uint32_t seed = 1;               // noise
    std::vector<std::string> notes;  // optional line of notes
    float step = 0.25f;              // seconds per note
};

struct SoundRecipe {
    std::vector<SoundLayer> layers;
    float volume = 0.5f;  // peak level, 0..1
    float length = 0;     // seconds; 0: as long as the layers sound
    bool loop = false;  // tails past the length wrap to the start, so the clip loops without a seam
    // How the mixer treats it (audio_clip.h): the kind its variants share (empty: its own), the
    // most voices of that kind at once (0: the default), and whether it is panned and attenuated
    // by where it sounds (false for the interface, music and stings).
    std::string kind;
    int voices = 0;
    bool spatial = true;
};

// Every note and voice begins with a ramp of at least this long and ends with one, so no onset
// or cut clicks; whole clips that do not loop fade out over their last kEdgeFadeSeconds.
constexpr float kOnsetSeconds = 0.002f;
constexpr float kEdgeFadeSeconds = 0.004f;

// Frequency of a note name ("A4" = 440, "C#3", "Bb2"); 0 when it is no note.
float NoteFrequency(const std::string& note);
// Seconds the recipe sounds (its length, or the longest layer).
float RecipeLength(const SoundRecipe& recipe);
// The samples, without DC (a high-pass well under hearing), with the loudest at the volume.
std::vector<int16_t> Synthesize(const SoundRecipe& recipe, int sampleRate);

}  // namespace engine
