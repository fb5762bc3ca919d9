// The street's sound under a day: the beds fade in either side of the view and follow it, groans
// come from off screen, the wave events play their stings, and none of it draws on the game's
// seeded random (a day must play the same with sound or without).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "frontend/day_ambience.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Wires up a small street by hand, a tagged camera and a root with three child sources, then steps
// the world in fixed sixtieths of a second and reads the sources' state instead of any mixed
// sound. The one test carries its state forward: two seconds of play, a camera move, three more
// seconds, then the stings, so the later checks rest on the frames already run. Tone makes clips
// of one constant sample value.
AudioClip Tone(const char* name, float seconds) {
    return AudioClip(
        name, std::vector<int16_t>(static_cast<size_t>(seconds * AudioClip::kSampleRate), 500));
}

TEST(DayAmbienceTest, BedsFadeInBesideTheViewGroansComeFromOffScreenAndStingsPlay) {
    // The clips are declared before the world, so they are destroyed after it; the sources hold
    // plain pointers to them.
    AudioClip bedL = Tone("BedL", 2), bedR = Tone("BedR", 2), groan = Tone("Groan", 1.5f),
              start = Tone("Start", 0.5f), cleared = Tone("Cleared", 0.5f);
    World world;
    world.AddSystem<AudioSystem>(false);
    GameObject* camObject = world.CreateObject("Main Camera");
    camObject->SetTag("MainCamera");
    camObject->SetPosition(Vec3{12, 0, -10});
    Camera* camera = camObject->AddComponent<Camera>();

    GameObject* root = world.CreateObject("StreetAmbience");
    auto* sting = root->AddComponent<AudioSource>();
    sting->playOnAwake = false;
    // Each child starts with playOnAwake off, so a bed or groan heard later was started by other
    // code and not by its own source waking.
    auto child = [&](const char* name, const AudioClip* clip) {
        GameObject* o = world.CreateObject(name);
        o->SetParent(root);
        auto* s = o->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        return s;
    };
    AudioSource* left = child("BedLeft", &bedL);
    AudioSource* right = child("BedRight", &bedR);
    AudioSource* groans = child("Groan", nullptr);
    auto* ambience = root->AddComponent<DayAmbience>();
    ambience->bedLeft = left;
    ambience->bedRight = right;
    ambience->bedVolume = 0.6f;
    ambience->fadeSeconds = 4;
    ambience->groanSource = groans;
    ambience->groans = {&groan};
    ambience->groanMinSeconds = 1;
    ambience->groanMaxSeconds = 2;
    ambience->stingSource = sting;
    ambience->waveStartSting = &start;
    ambience->waveClearedSting = &cleared;

    Random::Seed(7);
    // Takes the first value that seed 7 gives, to compare with the draw at the end of the test.
    const float expected = [] {
        Random::Seed(7);
        return Random::Value();
    }();
    // Rewinds the generator after that draw. One draw by the ambience in the frames below would
    // shift the sequence, and the last check would see a later value.
    Random::Seed(7);

    const float halfWidth = camera->halfExtents().x;
    bool groaned = false;
    for (int frame = 0; frame < 120; ++frame) {  // two seconds
        world.Frame(1.0f / 60);
        if (groans->IsPlaying()) {
            groaned = true;
            EXPECT_GT(std::fabs(groans->gameObject()->position().x - 12), halfWidth)
                << "a distant groan sounds off screen";
        }
    }
    EXPECT_TRUE(groaned) << "a groan within groanMaxSeconds";
    EXPECT_TRUE(left->IsPlaying());
    EXPECT_TRUE(right->IsPlaying());
    // 120 frames of 1/60 s are 2 s of a 4 s fade, so the volume is half of 0.6. The tolerance of
    // 0.02 is worth about eight frames.
    EXPECT_NEAR(left->volume, 0.3f, 0.02f) << "half way through the fade";
    EXPECT_NEAR(left->gameObject()->position().x, 12 - halfWidth, 1e-3f);
    EXPECT_NEAR(right->gameObject()->position().x, 12 + halfWidth, 1e-3f);
    EXPECT_NE(left->time(), right->time()) << "the beds do not line up into one";
    // The ears stand where the camera looks.
    EXPECT_TRUE(AudioListener::ears().placed);
    EXPECT_NEAR(AudioListener::ears().x, 12, 1e-4f);
    EXPECT_NEAR(AudioListener::ears().halfWidth, halfWidth, 1e-4f);

    camObject->SetPosition(Vec3{20, 0, -10});
    // Three more seconds make five in all, past the 4 s fade, so the volume has to rest at its
    // full 0.6.
    for (int frame = 0; frame < 180; ++frame) world.Frame(1.0f / 60);
    EXPECT_NEAR(left->volume, 0.6f, 1e-4f) << "the fade is done";
    EXPECT_NEAR(right->gameObject()->position().x, 20 + halfWidth, 1e-3f) << "follows the view";

    const size_t before = sting->oneShotCount();
    ambience->WaveStart();
    ambience->WaveCleared();
    EXPECT_EQ(sting->oneShotCount(), before + 2);
    EXPECT_EQ(Random::Value(), expected) << "the game's random was not drawn on";
    // The ears are reached through static calls and not through this world, so a default placement
    // is put back for whatever runs next in the process.
    AudioListener::Place({});
}

}  // namespace
