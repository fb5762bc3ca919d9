// Animator scenarios: transitions, cross-fades, events, rebinding and Play, driven through content
// text the way the game's animations are written.
#include <gtest/gtest.h>

#include "engine/anim/animation_library.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_library.h"
#include "engine/render/sprite_renderer.h"
#include "support/game_content.h"

using namespace engine;

namespace {

// One handler call as the tests see it. AnimProbe builds these by brace initialisation in member
// order, such as {"Grab", 0, "", o}, so moving a field silently changes what the handlers record.
// Fields a handler leaves out keep their defaults, and `at` is filled in later by Note.
struct Call {
    std::string method;
    float number = 0;
    std::string text;
    GameObject* object = nullptr;
    float at = 0;
};
// The list the running test wants its calls written to. It is global because handlers are reached
// through a component the world owns, which has no link to the fixture. While it is null, Note
// drops calls, so a test must point it at a vector that outlives the frames it runs.
std::vector<Call>* gCalls = nullptr;

// Receives the animation events of the test clips and turns each into a Call. The handlers differ
// by argument: none, a number, a string, an object or a sound, so each kind of event argument in
// the content has a handler to arrive at.
class AnimProbe : public Component {
    DL_COMPONENT(AnimProbe)
  public:
    // The strings are what a clip's "method" entry is matched against, so they have to equal the
    // names used in the JSON text. An event whose name no component offers is reported as a
    // content problem, which the receiver test further down relies on.
    static void RegisterMethods(MethodTable<AnimProbe>& m) {
        m.Add("Add", &AnimProbe::Add);
        m.Add("Say", &AnimProbe::Say);
        m.Add("Grab", &AnimProbe::Grab);
        m.Add("Stop", &AnimProbe::Stop);
        m.Add("Sound", &AnimProbe::Sound);
        m.Add("CanMove", &AnimProbe::CanMove);
        m.Add("CanWeaponKnockBack", &AnimProbe::CanWeaponKnockBack);
        m.Add("CannotWeaponKnockBack", &AnimProbe::CannotWeaponKnockBack);
    }
    void Add(float n) { Note({"Add", n}); }
    // Zombie animation events.
    void CanMove() { Note({"CanMove"}); }
    void CanWeaponKnockBack() { Note({"CanWeaponKnockBack"}); }
    void CannotWeaponKnockBack() { Note({"CannotWeaponKnockBack"}); }
    void Say(std::string s) { Note({"Say", 0, s}); }
    void Grab(GameObject* o) { Note({"Grab", 0, "", o}); }
    // A missing clip is recorded as "none" rather than dereferenced, so an unresolved sound shows
    // up as a failed comparison with "Step" and not as a crash.
    void Sound(const AudioClip* c) { Note({"Sound", 0, c ? c->name() : "none"}); }
    // Switches the animator off from inside its own event dispatch. The call is recorded first, so
    // Stop is counted even though later events of the same frame are dropped. It needs an Animator
    // on the same object, which the fixture's root has.
    void Stop() {
        Note({"Stop"});
        GetComponent<Animator>()->SetEnabled(false);
    }
    // Takes its own copy so it can stamp the world time before storing it.
    void Note(Call c) {
        c.at = gameObject()->world().time();
        if (gCalls) gCalls->push_back(c);
    }
};
// Makes the component known by name, which the template text below needs for its "type":
// "AnimProbe" entry.
DL_REGISTER_COMPONENT(AnimProbe, void)

const char* kAnimations = R"({
  "clips": {
    "Idle":   { "length": 1, "loop": true, "tracks": [
                { "path": "Arm", "property": "rotation", "keys": [[0, 0]] } ] },
    "Turned": { "length": 1, "loop": true, "tracks": [
                { "path": "Arm", "property": "rotation", "keys": [[0, 90]] },
                { "path": "Arm/Hand", "property": "positionX", "keys": [[0, 0], [1, 1]] } ] },
    "Kick":   { "length": 0.5, "tracks": [
                { "path": "KickCollider", "property": "active", "keys": [[0, true], [0.4, false]] },
                { "path": "Arm", "property": "rotation", "keys": [[0, 0], [0.5, -40]] } ],
              "events": [ { "time": 0, "method": "Say", "arg": "kick starts" },
                          { "time": 0.5, "method": "Say", "arg": "kick ends" } ] },
    "Walk":   { "length": 1, "loop": true, "tracks": [
                { "path": "Body/HeadRb", "property": "rotation", "keys": [[0, -10], [0.5, 10], [1, -10]] },
                { "path": "Body/HeadRb", "property": "color", "keys": [[0, "#ffffff"], [1, "#ff0000"]] } ],
              "events": [ { "time": 0.25, "method": "Add", "arg": 2 },
                          { "time": 0.75, "method": "Grab", "object": "Body/HeadRb" },
                          { "time": 1, "method": "Sound", "sound": "Step" } ] },
    "Halt":   { "length": 1, "events": [ { "time": 0.2, "method": "Stop" }, { "time": 0.3, "method": "Add", "arg": 9 } ] },
    "Bob":    { "length": 1, "loop": true, "tracks": [
                { "path": "Arm", "property": "offset", "keys": [[0, [0, 0]], [0.5, [0.2, -0.1]], [1, [0, 0]]] },
                { "path": "Arm", "property": "rotationOffset", "keys": [[0, 0], [0.5, 30], [1, 0]] } ] }
  },
  "controllers": {
    "Rig": {
      "parameters": { "walking": "bool", "kick": "trigger", "speed": { "type": "float", "default": 1 },
                      "mood": "int" },
      "states": { "Idle": { "clip": "Idle" }, "Walk": { "clip": "Walk", "speedParameter": "speed" },
                  "Kick": { "clip": "Kick" }, "Turned": { "clip": "Turned" }, "Halt": { "clip": "Halt" },
                  "Bob": { "clip": "Bob" } },
      "transitions": [
        { "from": "Any", "to": "Kick", "when": ["kick"] },
        { "from": "Kick", "to": "Idle", "exitTime": 1 },
        { "from": "Idle", "to": "Walk", "when": ["walking"], "duration": 0.2 },
        { "from": "Walk", "to": "Idle", "when": [["walking", "IfNot"]], "duration": 0.2 },
        { "from": "Idle", "to": "Turned", "when": [["mood", "Equals", 3]], "duration": 0.2 }
      ] } }
})";

// Builds a small rig whose object names spell out the track paths in kAnimations: Arm, Arm/Hand,
// Body/HeadRb and KickCollider, all relative to the root that carries the Animator. Renaming an
// object here without changing the clips leaves its tracks with nothing to drive. Each test gets a
// new world, and the asset registry is cleared on both sides of it.
struct AnimatorScene : ::testing::Test {
    World world;
    std::vector<Call> calls;
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;
    GameObject* head = nullptr;
    GameObject* kick = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        // Set before any component exists, so no call can be missed.
        gCalls = &calls;
        Assets::Clear();
        std::vector<std::string> errors;
        // The Walk clip names the sound "Step", and loading reports a sound it can't find as an
        // error, so the clip has to be registered before the animation text is read. Its samples
        // are silence, since the tests look only at its name.
        Assets::Add(AudioClip::kAssetKind,
                    std::make_unique<AudioClip>("Step", std::vector<int16_t>(441, 0)));
        AnimationLibrary::LoadTexts({{"rig.json", kAnimations}}, errors);
        // A load error fails the test without ending it, so all of them are printed before the
        // controller check below stops a test that can't run.
        for (auto& e : errors) ADD_FAILURE() << e;
        world.AddSystem<AnimationSystem>();
        root = world.CreateObject("Zombie");
        arm = world.CreateObject("Arm", root);
        hand = world.CreateObject("Hand", arm);
        GameObject* body = world.CreateObject("Body", root);
        head = world.CreateObject("HeadRb", body);
        // Walk has a colour track on this object, and ColourAndSpeedParameter reads the result
        // from this renderer.
        head->AddComponent<SpriteRenderer>();
        kick = world.CreateObject("KickCollider", root);
        // Switched off before the animator is added, so that off is the resting value. The trigger
        // test expects the collider to come back to it after Kick has turned it on.
        kick->SetActive(false);
        root->AddComponent<AnimProbe>();
        animator = root->AddComponent<Animator>();
        animator->controller = AnimatorController::Find("Rig");
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests may
        // use the controller without checking it.
        ASSERT_NE(animator->controller, nullptr);
    }
    void TearDown() override {
        // The members are destroyed after TearDown, and `calls` goes before `world`. With the
        // pointer null, a handler that ran while the world is torn down would not write into a
        // dead vector.
        gCalls = nullptr;
        Assets::Clear();
    }
    // Walk goes back to Idle unless "walking" is set.
    void Walk(float normalizedTime = 0) {
        animator->SetBool("walking", true);
        animator->Play("Walk", normalizedTime);
    }
    // Steps the world in equal frames. The quotient is rounded, not truncated, because a float
    // division that lands just under a whole number would otherwise lose a frame: 0.6 s at 0.05 s
    // has to be 12 frames, and the timing checks depend on exact frame counts.
    void Run(float seconds, float dt = 0.05f) {
        int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
    // The comparison adds 1 for a match and 0 otherwise.
    int Count(const std::string& method) const {
        int n = 0;
        for (auto& c : calls) n += c.method == method;
        return n;
    }
};

// The Any to Kick transition has no duration, so one frame after the trigger Kick is already the
// current state and not just the next one. The clip has an event at 0 and one at 0.5, its very
// end, where the exit transition also fires, so a count of two shows that leaving the state does
// not swallow the last event.
TEST_F(AnimatorScene, TriggerStartsAStateAndIsUsedUp) {
    Run(0.1f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    animator->SetTrigger("kick");
    Run(0.05f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Kick");
    // GetBool also reads triggers, true while one is still waiting to be used.
    EXPECT_FALSE(animator->GetBool("kick")) << "the transition consumed the trigger";
    EXPECT_TRUE(kick->activeSelf()) << "the clip switched the collider on";
    // The kick returns to Idle by its exit time and does not start again by itself.
    Run(0.6f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    EXPECT_FALSE(kick->activeSelf()) << "the default comes back once no clip drives it";
    EXPECT_EQ(Count("Say"), 2);
}

// Both transitions last 0.2 s. One frame of 0.05 s leaves the fade under way, and 0.25 s more
// carries it past its end, at which point the next state becomes the current one. The way back
// gets 0.3 s for the same reason.
TEST_F(AnimatorScene, BoolTransitionsBothWays) {
    animator->SetBool("walking", true);
    Run(0.05f);
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle")
        << "the state being left stays current while fading";
    EXPECT_EQ(animator->GetNextStateName(), "Walk");
    Run(0.25f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Walk");
    animator->SetBool("walking", false);
    Run(0.3f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
}

// Kick does not loop and its transition asks for an exit time of 1, so it must play to the end.
// Nine frames bring it to 0.45 / 0.5 = 0.9, which is not enough.
TEST_F(AnimatorScene, ExitTimeEndsAOnceClip) {
    animator->Play("Kick", 0);
    // 0.5 s clip in 0.05 s frames: the tenth frame reaches normalised time 1.
    Run(0.45f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Kick");
    Run(0.05f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
}

// Idle holds the arm at 0 degrees and Turned at 90, both with a single key, so the arm's angle
// shows the weight of the fade directly: half way through it is 45.
TEST_F(AnimatorScene, CrossFadeBlendsRotation) {
    animator->SetInt("mood", 3);
    // This frame only notices the condition and does not count towards the fade. Were it counted,
    // the next check would see 0.15 / 0.2 of the way, about 67 degrees, instead of 45.
    Run(0.05f);  // the fade starts
    ASSERT_EQ(animator->GetNextStateName(), "Turned");
    Run(0.1f);  // half of the 0.2 s fade
    EXPECT_NEAR(arm->localRotation(), 45, 0.5f);
    Run(0.1f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Turned");
    EXPECT_NEAR(arm->localRotation(), 90, 1e-3f);
    // Play cuts without a fade; CrossFade from code blends the same way.
    animator->SetInt("mood", 0);
    // "mood" has to be back at 0 by now, or Idle's own transition would start fading to Turned
    // again on the next frame.
    animator->Play("Idle");
    Run(0.05f);
    EXPECT_NEAR(arm->localRotation(), 0, 1e-3f);
    // Here the fade begins with the call itself, before a frame has run, so four frames of 0.05 s
    // are exactly half of 0.4 s.
    animator->CrossFade("Turned", 0.4f);
    Run(0.2f);
    EXPECT_NEAR(arm->localRotation(), 45, 0.5f);
}

// Sound sits at time 1, which is both the end of one pass and the start of the next. The counts
// show that an event on this seam fires once per pass and not twice. The argument checks cover a
// number, an object found by its path and a sound found by its name.
TEST_F(AnimatorScene, LoopingEventsFireOncePerPassWithTheirArguments) {
    Walk();
    Run(2.6f);
    // Add at 0.25, 1.25, 2.25; Grab at 0.75, 1.75; Sound at 1.0, 2.0.
    ASSERT_EQ(Count("Add"), 3);
    EXPECT_EQ(Count("Grab"), 2);
    EXPECT_EQ(Count("Sound"), 2);
    for (auto& c : calls) {
        if (c.method == "Add") EXPECT_EQ(c.number, 2);
        if (c.method == "Grab") EXPECT_EQ(c.object, head);
        if (c.method == "Sound") EXPECT_EQ(c.text, "Step");
    }
    // A big frame still calls each passed event once per pass.
    calls.clear();
    // The clip stands at 2.6 s, so the first frame ends at 2.85 and the second at 3.1, across the
    // loop's seam. Neither reaches the next Add at 3.25.
    world.Frame(0.25f);
    world.Frame(0.25f);  // passes 2.75 (Grab) and 3.0 (Sound)
    EXPECT_EQ(Count("Grab"), 1);
    EXPECT_EQ(Count("Sound"), 1);
}

// "walking" is set so that the rig does not turn back to Idle as soon as it reaches Walk. After
// 0.3 s of a 0.5 s fade Walk is still only the target, yet its event at 0.25 has been passed.
TEST_F(AnimatorScene, EventsFireDuringCrossFadesButNeverWhileDisabled) {
    animator->SetBool("walking", true);
    animator->CrossFade("Walk", 0.5f);
    Run(0.3f);
    EXPECT_EQ(Count("Add"), 1) << "the target clip's event at 0.25 s fires during the fade";
    animator->SetEnabled(false);
    // Compared for exact equality later, because a disabled animator should not write the rotation
    // at all, not even an almost equal one.
    float held = head->localRotation();
    Run(2.0f);
    EXPECT_EQ(Count("Add"), 1);
    EXPECT_EQ(head->localRotation(), held) << "a disabled animator holds its pose";
    animator->SetEnabled(true);
    // Walk goes on from 0.3 s to 1.3 s and so passes one more Add, at 1.25.
    Run(1.0f);
    EXPECT_EQ(Count("Add"), 2) << "it goes on where it stopped";
}

TEST_F(AnimatorScene, AHandlerThatDisablesTheAnimatorStopsTheRestOfTheEvents) {
    animator->Play("Halt", 0);
    // A single frame has to pass both events, Stop at 0.2 and Add at 0.3, so that the second is
    // already due when the first handler disables the animator. With small frames the test would
    // only show that a disabled animator does not advance.
    world.Frame(0.5f);
    EXPECT_EQ(Count("Stop"), 1);
    EXPECT_EQ(Count("Add"), 0);
}

// Tracks find their objects by path when the animator binds, and Rebind repeats that search. The
// head's rotation runs from -10 at 0 s to 10 at 0.5 s and back to -10 at 1 s, so an undriven head
// can be told from a driven one.
TEST_F(AnimatorScene, RenamedChildIsNoLongerDrivenAfterRebind) {
    Walk();
    Run(0.5f);
    EXPECT_NEAR(head->localRotation(), 10, 1e-3f);
    head->SetName("HeadRbBroken");
    animator->Rebind();
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle") << "rebinding restarts the default state";
    // Needed again because Rebind went back to Idle. At 0.25 s a driven head would stand at 0,
    // half way between -10 and 10, so a value still at 10 means no track reaches it.
    Walk();
    Run(0.25f);
    EXPECT_NEAR(head->localRotation(), 10, 1e-3f) << "keeps its last pose";
    head->SetName("HeadRb");
    animator->Rebind();
    // Starts at 0.5 and runs to 0.75, half way from 10 back to -10, which gives 0.
    Walk(0.5f);
    Run(0.25f);
    EXPECT_NEAR(head->localRotation(), 0, 1e-3f) << "driven again under its old name";
}

// Play takes effect without waiting for a frame. Without a time it leaves a state that is already
// playing alone, so 0.2 s into the 0.5 s clip the normalised time stays 0.4. With a time it
// restarts. An unknown name is logged and changes nothing.
TEST_F(AnimatorScene, PlayChangesTheCurrentStateAtOnce) {
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle")
        << "the default state before the first frame";
    animator->Play("Kick");
    EXPECT_TRUE(animator->IsInState("Kick"));
    Run(0.2f);
    animator->Play("Kick");  // already playing: goes on
    EXPECT_NEAR(animator->normalizedTime(), 0.4f, 1e-4f);
    animator->Play("Kick", 0);  // with a time: starts over
    EXPECT_NEAR(animator->normalizedTime(), 0, 1e-6f);
    // Created before the call whose message it has to catch.
    LogCapture log;
    animator->Play("Nope");
    EXPECT_TRUE(log.Contains("no state 'Nope'"));
    EXPECT_TRUE(animator->IsInState("Kick"));
}

// Walk takes its rate from the float parameter "speed". At 2, a quarter of a second covers half of
// the one second clip, and half way from #ffffff to #ff0000 green has dropped to 0.5 while red
// stays at 1.
TEST_F(AnimatorScene, ColourAndSpeedParameter) {
    Walk();
    animator->SetFloat("speed", 2);
    Run(0.25f);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    const Color c = head->GetComponent<SpriteRenderer>()->color;
    EXPECT_NEAR(c.g, 0.5f, 1e-3f);
    EXPECT_NEAR(c.r, 1, 1e-3f);
    // This is the animator's own field, not the parameter of the same name set above. At 0 it
    // freezes the clip although the parameter is still 2.
    animator->speed = 0;
    Run(1);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
}

// At 0.25 s Bob is half way to its middle keys, so the offset is (0.1, -0.05) and 15 degrees.
// Added to the pose (2, 3) and 10 degrees that gives 2.1, 2.95 and 25. The pose is set before the
// animator first runs, because offsets count from what it finds when it binds.
TEST_F(AnimatorScene, OffsetsAddToThePoseAtBinding) {
    arm->SetLocalPosition(Vec2(2, 3));
    arm->SetLocalRotation(10);  // the rest pose of this rig
    animator->Play("Bob", 0);
    Run(0.25f);
    EXPECT_NEAR(arm->localPosition().x, 2.1f, 1e-4f);
    EXPECT_NEAR(arm->localPosition().y, 2.95f, 1e-4f);
    EXPECT_NEAR(arm->localRotation(), 25, 1e-3f);
    animator->Play("Kick", 0);  // Kick drives the arm's rotation itself; the offset goes back to 0
    Run(0.05f);
    EXPECT_NEAR(arm->localPosition().x, 2, 1e-4f);
}

// A rig animated on a child sends its events to the object the animator names (the behaviour on
// the root); without that, every event nobody hears is a problem of the template that names the
// template, the object, the clip and the method.
TEST_F(AnimatorScene, EventsGoToTheNamedReceiverAndUnheardOnesAreContentProblems) {
    // AnimProbe sits on the root while the Animator sits on the child Rig, so events sent to the
    // animator's own object find no handler. The objects below Rig repeat the clips' track paths,
    // so missing targets add no problems of their own. RECEIVER is a marker, and the text is JSON
    // only once it has been replaced.
    const std::string rig = R"({ "name": "Dog", "components": [ { "type": "AnimProbe" } ],
        "children": [ { "name": "Rig",
          "components": [ { "type": "Animator", "controller": "Rig" RECEIVER } ],
          "children": [ { "name": "Arm", "children": [ { "name": "Hand" } ] },
                        { "name": "Body", "children": [ { "name": "HeadRb" } ] },
                        { "name": "KickCollider" } ] } ] })";
    // Works on a copy, so the marker is still there for the second template. The 8 is the length
    // of the word RECEIVER.
    auto withReceiver = [&](const std::string& receiver) {
        std::string text = rig;
        text.replace(text.find("RECEIVER"), 8, receiver);
        return text;
    };
    // Empties the list so that the exact count below covers this template alone.
    world.content().ClearErrors();
    ASSERT_NE(world.content().AddTemplateText("Zombies/Deaf", withReceiver("")), nullptr);
    const std::vector<std::string> problems = world.content().errors();
    struct Unheard {
        const char* method;
        int clips;  // one line per clip that calls it
    };
    // Add is expected twice because both Walk and Halt call it. Say is expected once although Kick
    // calls it twice, since there is one line per clip and method. Together that makes the six
    // problems checked after the loop.
    for (Unheard u : {Unheard{"Say", 1}, {"Add", 2}, {"Grab", 1}, {"Sound", 1}, {"Stop", 1}}) {
        int lines = 0;
        // Searching backwards from position 0 and comparing with 0 tests for a prefix, so the line
        // has to begin with the template's file and the object.
        for (auto& p : problems)
            lines += p.rfind("Zombies/Deaf.json: Dog/Rig: Animator: event '" +
                                 std::string(u.method) + "' of clip ",
                             0) == 0 &&
                     p.find("no component of Dog/Rig has a method") != std::string::npos;
        EXPECT_EQ(lines, u.clips) << u.method;
    }
    EXPECT_EQ(problems.size(), 6u);

    world.content().ClearErrors();
    GameObject* heard =
        world.content().AddTemplateText("Zombies/Heard", withReceiver(R"(, "eventReceiver": "/")"));
    ASSERT_NE(heard, nullptr);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(world.content().errors().empty()) << world.content().errors().front();
    // A copy sends to its own root.
    GameObject* copy = Instantiate(heard, Vec3(0, 0, 0), 0);
    auto* copied = copy->Find("Rig")->GetComponent<Animator>();
    // The receiver must be the copy and not the template it was made from, so "/" is resolved for
    // each instance.
    EXPECT_EQ(copied->EventReceiver(), copy);
    copied->SetBool("walking", true);
    copied->Play("Walk", 0);
    // Long enough for Add at 0.25 and Grab at 0.75, but short of the next Add at 1.25. The
    // fixture's own rig runs in the same world, yet it stays in Idle, which has no events, and
    // adds nothing to the counts.
    Run(1.1f);
    EXPECT_EQ(Count("Add"), 1);
    ASSERT_EQ(Count("Grab"), 1);
    for (auto& c : calls)
        if (c.method == "Grab") EXPECT_EQ(c.object, copy->Find("Rig/Body/HeadRb"));
}

// Each case holds one mistake, and its message has to name the file, the path inside the JSON and
// the reason. The last text lacks a closing brace, so there is no path to give and the message
// starts with the line of the file instead.
TEST(AnimationContent, BadFilesNameTheFileAndPlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"clips": {"A": {"loop": true}}})", "a.json: /clips/A: a clip needs a \"length\""},
        {R"({"clips": {"A": {"length": 1, "tracks": [{"path": "X", "property": "wobble", "keys": [[0, 1]]}]}}})",
         "a.json: /clips/A/tracks/0/property: expected one of positionX"},
        {R"({"clips": {"A": {"length": 1, "tracks": [{"path": "X", "property": "rotation", "keys": [[0.5, 1], [0.2, 3]]}]}}})",
         "a.json: /clips/A/tracks/0/keys/1: keys must be in time order"},
        {R"({"clips": {"A": {"length": 1, "tracks": [{"path": "X", "property": "color", "keys": [[0, "#zz"]]}]}}})",
         "a.json: /clips/A/tracks/0/keys/0/value: expected a colour"},
        {R"({"clips": {"A": {"length": 1, "tracks": [{"path": "X", "property": "sprite", "keys": [[0, "Ghost"]]}]}}})",
         "a.json: /clips/A/tracks/0/keys/0/value: no sprite named 'Ghost'"},
        {R"({"clips": {"A": {"length": 1, "events": [{"time": 2, "method": "M"}]}}})",
         "a.json: /clips/A/events/0/time: the event's time lies outside the clip"},
        {R"({"clips": {"A": {"length": 1, "events": [{"time": 0.5, "method": "M", "sound": "Nope"}]}}})",
         "a.json: /clips/A/events/0/sound: no sound named 'Nope'"},
        {R"({"controllers": {"C": {"states": {"S": {"clip": "Missing"}}}}})",
         "a.json: /controllers/C/states/S/clip: no clip named 'Missing'"},
        {R"({"controllers": {"C": {"states": {"S": {}}, "transitions": [{"from": "S", "to": "S"}]}}})",
         "a.json: /controllers/C/transitions/0: a transition needs conditions"},
        {R"({"controllers": {"C": {"parameters": {"b": "bool"}, "states": {"S": {}},
             "transitions": [{"from": "S", "to": "S", "when": [["b", "Greater", 1]]}]}}})",
         "a.json: /controllers/C/transitions/0/when/0: the test Greater does not fit the bool "
         "parameter 'b'"},
        {R"({"controllers": {"C": {"states": {"S": {}}, "transitions": [{"from": "T", "to": "S", "exitTime": 1}]}}})",
         "a.json: /controllers/C/transitions/0/from: no state named 'T'"},
        {R"({"controllers": {"C": {"states": {"S": {}}, "defaultState": "Q"}}})",
         "a.json: /controllers/C/defaultState: no state named 'Q'"},
        {R"({"clip": {}})", "a.json: /clip: unknown key"},
        {R"({"clips": {"A": {"length": 1}})", "a.json:1:"},
    };
    // The registry is cleared for every case, since the cases reuse the names A and C and must not
    // see what an earlier one loaded.
    for (const Case& c : cases) {
        Assets::Clear();
        std::vector<std::string> errors;
        AnimationLibrary::LoadTexts({{"a.json", c.json}}, errors);
        // Fatal, because the next line reads the first error.
        ASSERT_FALSE(errors.empty()) << c.json;
        // Only a part of the message is compared, so longer texts, such as the full list of
        // allowed properties, may follow it.
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
    Assets::Clear();
}

// Runs the game's real content where the other tests use kAnimations. It checks that the
// controllers load by name, then takes the Zombie controller through a fall, a rest and a rise on
// a bare rig of three objects.
TEST(AnimationContent, ShippedZombieFallsRestsAndGetsUp) {
    Assets::Clear();
    std::vector<std::string> errors;
    // Loads every kind of content, but only errors that mention animations fail this test.
    Assets::LoadAll(deadlanes::testing::kContentFolder, errors);
    for (auto& e : errors)
        if (e.find("animations") != std::string::npos) ADD_FAILURE() << e;
    for (const char* name : {"Zombie", "PlayerRig", "GameScene", "GameOverlay", "IncomeCounter",
                             "Heartbeat", "MeleeWeapon"})
        EXPECT_NE(AnimatorController::Find(name), nullptr) << name;
    {
        // The inner block makes the world and this list end before the assets are cleared at the
        // bottom of the test.
        std::vector<Call> calls;
        gCalls = &calls;
        World world;
        world.AddSystem<AnimationSystem>();
        GameObject* body = world.CreateObject("Body");
        GameObject* chest = world.CreateObject("ChestRb", body);
        // The standing height. The checks below compare with it: under 0.5 counts as lying, and
        // within 0.05 of 0.9 as standing again.
        chest->SetLocalPosition(Vec2(0, 0.9f));
        world.CreateObject("HeadRb", chest);
        body->AddComponent<AnimProbe>();
        auto* zombie = body->AddComponent<Animator>();
        zombie->controller = AnimatorController::Find("Zombie");
        // Uses frames of 0.02 s, so 0.5 s is 25 frames and 1.5 s is 75.
        auto run = [&](float s) {
            for (int i = 0; i < static_cast<int>(s * 50); ++i) world.Frame(0.02f);
        };
        run(0.5f);
        EXPECT_EQ(zombie->GetCurrentStateName(), "ZombieWalk");
        // Set before the trigger so that the zombie is still lying when it is checked after 1.5 s.
        // Clearing it later is what lets it get up.
        zombie->SetBool("isResting", true);
        zombie->SetTrigger("fallDownBack");
        run(1.5f);
        EXPECT_EQ(zombie->GetCurrentStateName(), "ZombieLyingBack");
        EXPECT_LT(chest->localPosition().y, 0.5f) << "lying on the ground";
        zombie->SetBool("isResting", false);
        run(1.6f);
        EXPECT_EQ(zombie->GetCurrentStateName(), "ZombieWalk");
        EXPECT_NEAR(chest->localPosition().y, 0.9f, 0.05f) << "up again";
        // Counted over the whole run, so one fall and one rise must call each of the three
        // handlers exactly once.
        int canMove = 0, knockable = 0, unknockable = 0;
        for (auto& c : calls) {
            canMove += c.method == "CanMove";
            knockable += c.method == "CanWeaponKnockBack";
            unknockable += c.method == "CannotWeaponKnockBack";
        }
        EXPECT_EQ(canMove, 1);
        EXPECT_EQ(knockable, 1);
        EXPECT_EQ(unknockable, 1);
        // The list is about to go out of scope, so the global pointer must not keep its address.
        gCalls = nullptr;
    }
    Assets::Clear();
}

}  // namespace
