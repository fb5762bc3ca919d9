// One-shot effects remove themselves whole once spent, sound included; a looping part keeps the
// copy for its owner, and templates and shared burst copies are left alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/world.h"
#include "engine/render/particle_bursts.h"
#include "engine/render/particle_system.h"
#include "hazards/one_shot_effect.h"
#include "support/game_content.h"
#include "support/headless_world.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

// Builds small effects in a headless world, runs it in fixed frames and checks whether the whole
// object has gone. Sparks and Sound each hang one child below a root that carries OneShotEffect,
// and Seconds moves time on. Whether a copy still exists is read through its handle, because a
// plain pointer could outlive the object.
struct OneShotEffectTest : ::testing::Test {
    std::unique_ptr<World> world;
    const AudioClip* thud = nullptr;

    void SetUp() override {
        for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
        thud = AudioClip::Find("BodyExplode");
        ASSERT_NE(thud, nullptr);
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
    }
    void TearDown() override { world.reset(); }
    // Runs whole frames of 0.02 s and drops any remainder: 0.2 s is 10 frames, 0.05 s only 2.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / 0.02f); ++i) world->Frame(0.02f);
    }
    // A quick burst of world-space sparks (0.15 s at most) on a child of `root`.
    ParticleSystem* Sparks(GameObject* root, bool loop, const std::string& stopAction) {
        GameObject* o = world->CreateObject("Sparks");
        o->SetParent(root);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->loop = loop;
        ps->duration = 0.05f;
        ps->startLifetime = MinMaxFloat(0.1f);
        ps->simulationSpace = "world";
        ps->stopAction = stopAction;
        // With no steady rate, the single burst is all that is emitted.
        ps->emission.rateOverTime = 0;
        ps->emission.bursts = {ParticleBurst{}};
        return ps;
    }
    AudioSource* Sound(GameObject* root, bool loop) {
        GameObject* o = world->CreateObject("Sound");
        o->SetParent(root);
        auto* source = o->AddComponent<AudioSource>();
        source->clip = thud;
        source->loop = loop;
        source->Play();  // the clip came after the source woke
        return source;
    }
};

}  // namespace

TEST_F(OneShotEffectTest, TheCopyGoesWholeOnlyWhenNothingBelowItShowsOrSoundsAnyMore) {
    struct Case {
        const char* name;
        bool loopingSparks, withSound, loopingSound;
        bool gone;
    } cases[] = {
        {"sparks that remove their own object", false, false, false, true},
        {"sparks and a thud", false, true, false, true},
        {"looping sparks", true, false, false, false},
        {"a looping sound", false, true, true, false},
    };
    // The sparks end by 0.15 s and the first check comes at 0.2 s, so the thud has to be sounding
    // still at that moment.
    ASSERT_GT(thud->length(), 0.3f) << "the thud must outlast the sparks";
    for (const Case& c : cases) {
        GameObject* root = world->CreateObject("Effect");
        root->AddComponent<OneShotEffect>();
        // "destroy" removes only the child that holds the sparks; the root above it is left for
        // OneShotEffect to remove.
        Sparks(root, c.loopingSparks, c.loopingSparks ? "none" : "destroy");
        if (c.withSound) Sound(root, c.loopingSound);
        const Handle h = root->handle();
        Seconds(0.2f);  // the sparks are out
        // Only a one-off thud is checked midway: plain sparks may have taken the copy with them by
        // now, and a looping sound is judged by the last check.
        if (c.withSound && !c.loopingSound)
            EXPECT_NE(world->ObjectAt(h), nullptr) << c.name << ": the thud still sounds";
        Seconds(thud->length() + 0.2f);
        EXPECT_EQ(world->ObjectAt(h) == nullptr, c.gone) << c.name;
        // The looping rows leave their copy behind, so it is destroyed here before the next row
        // starts.
        if (GameObject* left = world->ObjectAt(h)) world->Destroy(left);
        Seconds(0.02f);
    }
}

TEST_F(OneShotEffectTest, TemplatesAndSharedBurstCopiesAreLeftToTheirOwners) {
    // Templates wait under an inactive holder, as content keeps them.
    GameObject* holder = world->CreateObject("Templates");
    holder->SetActive(false);
    GameObject* effect = world->CreateObject("Spray");
    // The parent is set before the components are added, so they join an object that is already
    // inactive in the hierarchy.
    effect->SetParent(holder);
    effect->AddComponent<OneShotEffect>();
    Sparks(effect, false, "destroy");
    Seconds(1);
    ASSERT_NE(world->ObjectAt(effect->handle()), nullptr) << "an inactive template stays";
    ASSERT_TRUE(ParticleBursts::Shareable(effect));
    GameObject* copy = ParticleBursts::Play(effect, Vec3(1, 0, 0));
    ASSERT_NE(copy, nullptr);
    const Handle h = copy->handle();
    // 0.06 s is past the 0.05 s of emission but within the 0.1 s a spark lives, so the copy still
    // shows.
    Seconds(0.06f);
    EXPECT_NE(world->ObjectAt(h), nullptr) << "the shared copy is still spraying";
    // The same pointer comes back: a second hit reuses the live copy instead of making another.
    EXPECT_EQ(ParticleBursts::Play(effect, Vec3(2, 0, 0)), copy) << "and takes the next hit";
    Seconds(1);
    EXPECT_EQ(world->ObjectAt(h), nullptr) << "spent, the pool removes it";
}
