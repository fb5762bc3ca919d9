// Sound recipes: the shipped ones load and sound like what they are named; bad ones get clear
// messages with the file and the position.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/asset.h"
#include "support/game_content.h"

using namespace engine;

namespace {

// Checks sounds by measuring their samples, and the loader by the errors it collects. The
// ShippedSounds tests share a single load of the content folder and read the clips back from the
// global asset table, so they only look and never change it. The SoundRecipes tests build recipes
// in code or pass JSON text in, and those that load into the asset table clear it before and
// after. Stats holds the figures that Measure takes from a clip, with levels as fractions of full
// scale.
struct Stats {
    float seconds = 0;
    float peak = 0;
    float rms = 0;
    float crossingsPerSecond = 0;  // a rough measure of how bright or deep a sound is
};

// Gathers everything in one pass over the samples. An empty clip gives zeros, as both divisions
// are guarded.
Stats Measure(const AudioClip& clip) {
    Stats s;
    const auto& x = clip.samples();
    s.seconds = clip.length();
    double sum = 0;
    int crossings = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        float v = x[i] / 32768.0f;
        s.peak = std::max(s.peak, std::fabs(v));
        sum += v * v;
        // A sample of zero counts as positive, so digital silence adds no crossings. A plain tone
        // crosses twice in each cycle: 100 Hz reads as about 200 a second.
        if (i > 0 && (x[i - 1] < 0) != (x[i] < 0)) ++crossings;
    }
    s.rms = x.empty() ? 0 : static_cast<float>(std::sqrt(sum / x.size()));
    s.crossingsPerSecond = s.seconds > 0 ? crossings / s.seconds : 0;
    return s;
}

class ShippedSounds : public ::testing::Test {
  protected:
    // Runs once, before the suite's first test. The errors are stored instead of checked here, so
    // that EveryRecipeLoadsAndIsAudible can report each one as a failure of its own.
    static void SetUpTestSuite() {
        Assets::Clear();
        std::vector<std::string> errors;
        count = SoundLibrary::LoadFolder(deadlanes::testing::kContentFolder, errors);
        problems = errors;
    }
    static void TearDownTestSuite() { Assets::Clear(); }
    // Static because the test framework makes a new fixture object for each test; ordinary members
    // would lose what the suite's setup stored.
    static inline int count = 0;
    static inline std::vector<std::string> problems;
};

TEST_F(ShippedSounds, EveryRecipeLoadsAndIsAudible) {
    for (const auto& p : problems) ADD_FAILURE() << p;
    EXPECT_GE(count, 60);
    for (const Asset* a : Assets::All(AudioClip::kAssetKind)) {
        // The cast holds because the table was asked for assets of the AudioClip kind only.
        Stats s = Measure(*static_cast<const AudioClip*>(a));
        SCOPED_TRACE(a->name());
        EXPECT_GT(s.seconds, 0.02f);
        EXPECT_LT(s.seconds, 120.0f) << "a runaway tail";
        EXPECT_GT(s.peak, 0.05f) << "too quiet to hear";
    }
}

// No recipe carries an offset onto the mix, and none starts or ends with a jump (a click).
TEST_F(ShippedSounds, EverySoundIsFreeOfDcAndStartsAndEndsAtRest) {
    for (const Asset* a : Assets::All(AudioClip::kAssetKind)) {
        const auto& clip = *static_cast<const AudioClip*>(a);
        const auto& x = clip.samples();
        SCOPED_TRACE(a->name());
        // (The mean of a click a few hundredths of a second long is its low end, not an offset.)
        double sum = 0;
        for (int16_t v : x) sum += v;
        if (clip.length() >= 0.2f)
            EXPECT_LT(std::fabs(sum / static_cast<double>(x.size()) / 32768), 0.002) << "DC";
        // front() and back() are undefined on an empty vector, so a clip without samples has to be
        // skipped before them.
        if (x.empty()) continue;
        // At rest at both ends, or (a loop) its end running on into its start.
        const bool atRest = std::abs(x.front()) < 800 && std::abs(x.back()) < 800;
        // The samples are widened to int before the subtraction, so even opposite extremes do not
        // overflow. A loop that ends at 5000 and starts at 5400 is not at rest, but passes here
        // with a step of 400.
        const bool seamless = std::abs(x.back() - x.front()) < 1600;
        EXPECT_TRUE(atRest || seamless) << "first " << x.front() << ", last " << x.back();
    }
}

TEST_F(ShippedSounds, GroansAreLongerAndDeeperThanShots) {
    struct Expect {
        const char* name;
        float minSeconds, maxSeconds;
    };
    // The ranges leave room for retuning a sound. Equal bounds, as for FireCrackle, pin the length
    // to within the millisecond of slack allowed below.
    const Expect table[] = {
        {"PistolShot", 0.1f, 0.4f}, {"ShotgunShot", 0.3f, 0.9f},  {"RifleShot", 0.2f, 0.8f},
        {"SmgShot", 0.05f, 0.2f},   {"ZombieGroan1", 1.2f, 2.5f}, {"ZombieGroan4", 2.0f, 3.5f},
        {"Explosion", 1.0f, 2.0f},  {"Footstep1", 0.03f, 0.15f},  {"UiClick", 0.02f, 0.1f},
        {"Heartbeat", 0.3f, 0.5f},  {"FireCrackle", 1.2f, 1.2f},  {"DogBark", 0.3f, 0.5f},
    };
    for (const Expect& e : table) {
        const AudioClip* c = AudioClip::Find(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_GE(c->length(), e.minSeconds - 1e-3f) << e.name;
        EXPECT_LE(c->length(), e.maxSeconds + 1e-3f) << e.name;
    }
    float groan = Measure(*AudioClip::Find("ZombieGroan2")).crossingsPerSecond;
    float shot = Measure(*AudioClip::Find("RifleShot")).crossingsPerSecond;
    EXPECT_LT(groan * 3, shot) << "a groan is far deeper than a rifle's crack";
}

// Noise is the waveform where an unseeded random source would show up as two different results.
TEST(SoundRecipes, SameRecipeSameSamples) {
    SoundRecipe r;
    SoundLayer l;
    l.wave = Waveform::Noise;
    l.frequency = 900;
    l.sustain = 0.05f;
    l.decay = 0.1f;
    r.layers = {l};
    auto a = Synthesize(r, AudioClip::kSampleRate);
    auto b = Synthesize(r, AudioClip::kSampleRate);
    EXPECT_EQ(a, b);
    // The length is sustain plus decay: 0.05 + 0.1 = 0.15 s.
    EXPECT_EQ(a.size(), static_cast<size_t>(0.15f * AudioClip::kSampleRate));
}

// Square notes with no attack and no decay would start and stop by the whole level in one
// sample (the clicks of a tune's onsets); each note ramps in and out instead, and so does a slide
// that ends the voice below its lowest frequency.
TEST(SoundRecipes, NotesAndCutVoicesRampInsteadOfClicking) {
    struct Case {
        const char* name;
        const char* json;
    };
    const Case table[] = {
        {"notes", R"({"wave": "square", "frequency": 200, "attack": 0, "sustain": 0.1, "decay": 0,
                      "step": 0.2, "notes": "A3 . C4 A3", "volume": 0.8})"},
        {"a slide cut at its lowest", R"({"wave": "square", "frequency": 800, "slide": -8,
                      "minFrequency": 300, "sustain": 1, "decay": 0, "volume": 0.8})"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        SoundRecipe r;
        std::vector<std::string> errors;
        ASSERT_TRUE(SoundLibrary::ParseRecipe("t.json", c.json, r, errors)) << errors.front();
        r.volume = 0.8f;
        std::vector<int16_t> x = Synthesize(r, AudioClip::kSampleRate);
        ASSERT_GT(x.size(), 100u);
        // Each stretch of sound (between silences of 100 samples or more) rises over its first
        // 20 samples and falls over its last 20, instead of starting or stopping at full level.
        int peak = 0;
        for (int16_t v : x) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // The ramp limits below are fractions of this peak, so a floor under it keeps a nearly
        // silent result from passing on tiny numbers.
        EXPECT_GT(peak, 20000);
        // The range is half open and stops at the end of the buffer, so a stretch that begins
        // within the last 20 samples is still read within bounds.
        auto loudest = [&](size_t from, size_t to) {
            int m = 0;
            for (size_t k = from; k < to && k < x.size(); ++k)
                m = std::max(m, std::abs(static_cast<int>(x[k])));
            return m;
        };
        int stretches = 0;
        // There is no step in the loop header: the two inner loops move k on, first over the
        // quiet, then over the stretch of sound.
        for (size_t k = 0; k < x.size();) {
            while (k < x.size() && std::abs(x[k]) <= 50) ++k;
            if (k >= x.size()) break;
            const size_t begin = k;
            size_t quiet = 0, end = k;
            // A stretch closes only after 100 quiet samples in a row. A shorter dip, such as a
            // wave passing through zero, resets the count, and end stays one past the last loud
            // sample.
            for (; k < x.size() && quiet < 100; ++k) {
                if (std::abs(x[k]) > 50) {
                    quiet = 0;
                    end = k + 1;
                } else {
                    ++quiet;
                }
            }
            ++stretches;
            EXPECT_LT(loudest(begin, begin + 20), peak * 4 / 10) << "onset at " << begin;
            // The min keeps the unsigned subtraction from wrapping when a stretch ends early: with
            // end at 12 the range starts at 0, not at a huge index.
            EXPECT_LT(loudest(end - std::min<size_t>(end, 20), end), peak * 4 / 10)
                << "end at " << end;
        }
        // Without a stretch the ramp checks above would never have run.
        EXPECT_GE(stretches, 1);
        EXPECT_LT(std::abs(x.front()), 400);
        EXPECT_LT(std::abs(x.back()), 400);
    }
}

TEST(SoundRecipes, NotesAndTheirFrequencies) {
    // A4 is the reference. C4 lies nine semitones below it: 440 * 2^(-9/12) = 261.63.
    EXPECT_FLOAT_EQ(NoteFrequency("A4"), 440);
    EXPECT_NEAR(NoteFrequency("C4"), 261.63f, 0.01f);
    EXPECT_NEAR(NoteFrequency("F#3"), 185.0f, 0.01f);
    EXPECT_NEAR(NoteFrequency("Bb2"), 116.54f, 0.01f);
    // Zero stands for a name that is no note: H is not a letter of the scale here, and C lacks its
    // octave.
    EXPECT_EQ(NoteFrequency("H2"), 0);
    EXPECT_EQ(NoteFrequency("C"), 0);
    // A line of notes lasts its steps, plus the last note's tail.
    SoundRecipe r;
    SoundLayer l;
    l.notes = {"C4", "-", ".", "E4"};
    l.step = 0.25f;
    l.sustain = 0.1f;
    l.decay = 0.2f;
    r.layers = {l};
    // The "-" and "." each take up a step too, so E4 starts at 3 * 0.25 = 0.75 s and sounds for
    // 0.1 + 0.2 s more.
    EXPECT_NEAR(RecipeLength(r), 0.75f + 0.3f, 1e-5);
    r.length = 1;
    r.loop = true;
    EXPECT_EQ(Synthesize(r, 1000).size(), 1000u) << "a loop is cut to its length, its tail wraps";
}

TEST(SoundRecipes, BadRecipesNameTheFileAndPlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is matched as a part of the first error. The circle case leaves out the file
    // and place, and the broken JSON asks only for the file and line, leaving the rest of the
    // wording open.
    const Case cases[] = {
        {R"({"A": {"wave": "trumpet", "sustain": 0.1}})",
         "sounds.json: /A/wave: expected one of square"},
        {R"({"A": {"sustian": 0.1}})", "sounds.json: /A/sustian: unknown key of a sound layer"},
        {R"({"A": {"sustain": "long"}})",
         "sounds.json: /A/sustain: expected a number, got a string"},
        {R"({"A": {"duty": 3}})", "sounds.json: /A/duty: expected a number from 0 to 1, got 3"},
        {R"({"A": {"sustain": 0, "decay": 0}})", "sounds.json: /A: the sound has no length"},
        {R"({"A": {"layers": [{"notes": "C4 Q9"}]}})",
         "sounds.json: /A/layers/0/notes: 'Q9' is no note"},
        {R"({"A": {"layers": []}})",
         "sounds.json: /A/layers: expected a list of one or more layers"},
        {R"({"A": {"extends": "Nobody"}})", "sounds.json: /A/extends: no sound named 'Nobody'"},
        {R"({"A": {"extends": "B"}, "B": {"extends": "A"}})", "extend each other in a circle"},
        {R"({"A": {"sustain": 0.1,})", "sounds.json:1:"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that an "A" from an earlier one cannot be found by the check
        // that a bad recipe leaves no clip.
        Assets::Clear();
        std::vector<std::string> errors;
        SoundLibrary::LoadTexts({{"sounds.json", c.json}}, errors);
        // Stops the test here if there is no error, since errors[0] is read next.
        ASSERT_FALSE(errors.empty()) << c.json;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_EQ(AudioClip::Find("A"), nullptr) << c.json;
    }
    Assets::Clear();
}

TEST(SoundRecipes, ExtendsReplacesOnlyTheKeysGiven) {
    Assets::Clear();
    std::vector<std::string> errors;
    // The parent lies in another file of the same load, so the lookup has to reach across files.
    SoundLibrary::LoadTexts(
        {{"a.json", R"({"Base": {"sustain": 0.1, "decay": 0.1, "frequency": 300}})"},
         {"b.json", R"({"Long": {"extends": "Base", "sustain": 0.4}})"}},
        errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(AudioClip::Find("Long"), nullptr);
    // Its own sustain of 0.4 plus the inherited decay of 0.1. Base must still last 0.1 + 0.1 s,
    // which shows that the override did not write into the parent.
    EXPECT_NEAR(AudioClip::Find("Long")->length(), 0.5f, 1e-3);
    EXPECT_NEAR(AudioClip::Find("Base")->length(), 0.2f, 1e-3);
    Assets::Clear();
}

}  // namespace
