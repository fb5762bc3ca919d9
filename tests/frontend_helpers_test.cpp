// The small helpers scene content uses: related sprites and colours, preference events, the DAY
// parameter, the platform event, random audio and the frame-time read-out.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/do.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_drawer.h"
#include "engine/text/localization.h"
#include "engine/ui/localize.h"
#include "engine/ui/text.h"
#include "frontend/animator_trigger.h"
#include "frontend/build_platform_handler.h"
#include "frontend/framerate.h"
#include "frontend/localize_global_parameters.h"
#include "frontend/prefs_int_event.h"
#include "frontend/random_audio.h"
#include "frontend/related_sprite.h"

using namespace engine;
using namespace deadlanes;
namespace fs = std::filesystem;

namespace {

// Gives each test its own world and an empty data folder, and resets the process-wide preferences
// and DO data so that one test's values do not reach the next. Components hold plain sprite
// pointers, so the fixture owns the sprites for as long as a test body runs.
struct Helpers : ::testing::Test {
    World world;
    fs::path data;
    std::vector<std::unique_ptr<Sprite>> sprites;
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share this path, so whatever an earlier one left is removed before the folder is made
        // again.
        data = fs::temp_directory_path() / ("deadlanes_helpers_" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        // The override has to come before the reload, so that preferences are read from the empty
        // folder and not from the previous location.
        SetDataFolderOverride(data.string());
        Prefs::Reload();
        DO::Reset();
    }
    void TearDown() override {
        DO::Reset();
        fs::remove_all(data);
    }
    const Sprite* MakeSprite(const std::string& name) {
        // Each sprite has its own allocation, so pointers handed out earlier stay valid when the
        // vector grows.
        sprites.push_back(std::make_unique<Sprite>(name, SpriteRecipe{}));
        return sprites.back().get();
    }
    RelatedSprite* Related(const std::string& name) {
        GameObject* o = world.CreateObject(name);
        // The renderer goes on first because the tests read the RelatedSprite's spriteRenderer
        // straight after this call, before any frame has run.
        o->AddComponent<SpriteRenderer>();
        return o->AddComponent<RelatedSprite>();
    }
    // Read through the renderer: the RelatedSprite removes itself after its first frame.
    const Sprite* Shown(SpriteRenderer* r) { return r->sprite; }
};

}  // namespace

TEST_F(Helpers, RelatedSpritesFollowTheirReferencesOncePerObject) {
    const Sprite *c1 = MakeSprite("c1"), *c2 = MakeSprite("c2"), *b1 = MakeSprite("b1"),
                 *b2 = MakeSprite("b2");
    const Sprite *a1 = MakeSprite("a1"), *a2 = MakeSprite("a2");
    // Made in the order A, B, C so that A runs first and has to resolve C, then B.
    RelatedSprite* a = Related("A");
    RelatedSprite* b = Related("B");
    RelatedSprite* c = Related("C");
    RelatedSprite* d = Related("D");
    a->refSprites = b;
    // B does not copy C. It looks for C's sprite in spritesForMatching and, when found, draws its
    // own from spritesForMatched. Both of C's sprites are listed, so the match succeeds whichever
    // one C drew.
    b->refSpritesForMatching = c;
    b->spritesForMatching = {c1, c2};
    b->spritesForMatched = {b1, b2};
    c->sprites = {c1, c2};
    d->refSprites = c;
    d->sprites = {a1, a2};  // a list replaces the copied sprite
    SpriteRenderer *ra = a->spriteRenderer.get(), *rb = b->spriteRenderer.get(),
                   *rc = c->spriteRenderer.get(), *rd = d->spriteRenderer.get();
    // Seeded after the set-up and directly before the frame, so the replay below starts from the
    // same point of the random stream.
    Random::Seed(11);
    world.Frame(0.02f);
    // The draws happen once per object, in the order C, B, D (A only copies).
    Random::Seed(11);
    // The upper bound is exclusive for whole numbers: Range(0, 2) gives index 0 or 1.
    const Sprite* cPick = std::vector{c1, c2}[Random::Range(0, 2)];
    // B's sprite is a draw of its own, not the entry at the same position as C's: C showing c1 can
    // go with B showing b2.
    const Sprite* bPick = std::vector{b1, b2}[Random::Range(0, 2)];
    // The colour draws change no sprite, but they use up random numbers. A's start settles C's and
    // B's sprites, then the colours of A, B and C follow, and only then does D draw. Leaving one
    // out would shift dPick.
    Random::Range(0.0f, 1.0f);  // A's colour
    Random::Range(0.0f, 1.0f);  // B's colour
    Random::Range(0.0f, 1.0f);  // C's colour
    const Sprite* dPick = std::vector{a1, a2}[Random::Range(0, 2)];
    EXPECT_EQ(Shown(rc), cPick);
    EXPECT_EQ(Shown(rb), bPick);
    EXPECT_EQ(Shown(ra), bPick);
    EXPECT_EQ(Shown(rd), dPick);
    world.Frame(0.02f);
    EXPECT_TRUE(world.FindObjectsOfType<RelatedSprite>().empty()) << "each removes itself";
    EXPECT_EQ(Shown(rc), cPick) << "the look stays";
}

TEST_F(Helpers, ALoopOfRelatedSpritesIsReportedOnceAndEnds) {
    const Sprite* s1 = MakeSprite("s1");
    RelatedSprite* a = Related("A");
    RelatedSprite* b = Related("B");
    // A and B point at each other for sprites and for colours, so following either kind of
    // reference without a stop would never end. The two loops together may still give only one
    // message.
    a->refSprites = b;
    b->refSprites = a;
    a->refColors = b;
    b->refColors = a;
    // Only B has a list, and with a single entry the result does not depend on the random seed.
    b->sprites = {s1};
    SpriteRenderer *ra = a->spriteRenderer.get(), *rb = b->spriteRenderer.get();
    engine::LogCapture log;
    world.Frame(0.02f);  // overflowed the stack before
    const std::string& said = log.Text();
    size_t first = said.find("references lead back to this object");
    EXPECT_NE(first, std::string::npos) << said;
    // The search resumes one character after the first hit, so a second message of this kind
    // anywhere in the log fails the test.
    EXPECT_EQ(said.find("references lead back", first + 1), std::string::npos) << "once: " << said;
    EXPECT_EQ(Shown(rb), s1);
    EXPECT_EQ(Shown(ra), s1) << "A copies B once B has chosen";
    world.Frame(0.02f);
    EXPECT_TRUE(world.FindObjectsOfType<RelatedSprite>().empty());
}

// Ratios outside 0 to 1 act like the nearest end, so -1 leaves the colour alone and 3 gives opaque
// black. At 0.5, red goes from 0.8 to 0.4, while alpha goes half of the way from 0.5 to 1, which
// is 0.75.
TEST_F(Helpers, DarkRatioMovesColourToBlackAndAlphaToOpaque) {
    RelatedSprite* r = Related("R");
    const Color base{0.8f, 0.4f, 0.2f, 0.5f};
    struct Case {
        float ratio;
        Color expected;
    } cases[] = {
        {0, base},
        {-1, base},
        {1, {0, 0, 0, 1}},
        {3, {0, 0, 0, 1}},
        {0.5f, {0.4f, 0.2f, 0.1f, 0.75f}},
    };
    for (const auto& k : cases) {
        r->darkRatio = k.ratio;
        Color got = r->GetColor(base);
        EXPECT_NEAR(got.r, k.expected.r, 1e-6) << k.ratio;
        EXPECT_NEAR(got.g, k.expected.g, 1e-6) << k.ratio;
        EXPECT_NEAR(got.b, k.expected.b, 1e-6) << k.ratio;
        EXPECT_NEAR(got.a, k.expected.a, 1e-6) << k.ratio;
    }
    // A reference's colour is taken after it is darkened itself.
    RelatedSprite* other = Related("O");
    // Both ends of the gradient are white, so any random position on it gives white, and only the
    // darkening can make the result black.
    other->colors = Gradient({{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 1}}}, {});
    other->darkRatio = 1;
    r->refColors = other;
    // The loop left the ratio at 0.5. At 0 this object adds no darkening, so the black has to come
    // from the reference.
    r->darkRatio = 0;
    r->SetColor();
    EXPECT_EQ(r->gameObject()->GetComponent<SpriteRenderer>()->color, (Color{0, 0, 0, 1}));
}

TEST_F(Helpers, PrefsIntEventUnitsFireOnTheirStoredValues) {
    Prefs::SetInt("tapToAddState", 1);
    Prefs::SetInt("other", 2);
    std::vector<std::string> fired;
    GameObject* o = world.CreateObject("P");
    // Kept inactive while the units are filled in, because the component checks them once the
    // object becomes active.
    o->SetActive(false);
    auto* p = o->AddComponent<PrefsIntEvent>();
    struct U {
        // A key that was never stored reads as 0, so it fires for condition 0 and not for 1. The
        // key "other" holds 2, which does not equal its condition of 1.
        const char* key;
        int condition;
    } units[] = {{"neverStored", 0}, {"neverStored", 1}, {"tapToAddState", 1}, {"other", 1}};
    for (const auto& u : units) {
        PrefsIntEvent::Unit unit;
        unit.prefsName = u.key;
        unit.valueCondition = u.condition;
        std::string label = std::string(u.key) + "=" + std::to_string(u.condition);
        // The label is captured by value because it ends with each pass of the loop, while the
        // callbacks run after it.
        unit.callback.AddListener([&fired, label](const Arg&) { fired.push_back(label); });
        p->units.push_back(std::move(unit));
    }
    o->SetActive(true);
    EXPECT_EQ(fired, (std::vector<std::string>{"neverStored=0", "tapToAddState=1"}));
}

TEST_F(Helpers, TheDayParameterFillsTextsWhenTheSourceRegisters) {
    Localization::Clear();
    std::vector<std::string> errors;
    Localization::LoadTable("en.json", R"({"terms": {"DayTitle": "Day {DAY}"}})", errors);
    Localization::SetLanguage("en");
    DO::Campaign().day = 12;
    GameObject* label = world.CreateObject("Label");
    auto* text = label->AddComponent<ui::Text>();
    text->text = "fallback";
    label->AddComponent<Localize>()->term = "DayTitle";
    world.Frame(0.02f);
    // No parameter source is registered yet, so the placeholder stays as written.
    EXPECT_EQ(text->text, "Day {DAY}");
    GameObject* params = world.CreateObject("Params");
    auto* lgp = params->AddComponent<LocalizeGlobalParameters>();
    EXPECT_EQ(text->text, "Day 12") << "registering re-localizes every text";
    // Parameter names are case-sensitive: DAY is answered, day is not.
    EXPECT_EQ(lgp->GetParameterValue("day"), std::nullopt);
    EXPECT_TRUE(world.IsKeptAcrossScenes(params));
    // A second one goes away and the first stays the source.
    GameObject* copy = world.CreateObject("Params2");
    copy->AddComponent<LocalizeGlobalParameters>();
    world.Frame(0.02f);
    EXPECT_EQ(LocalizeGlobalParameters::instance(), lgp);
    EXPECT_EQ(Localization::parameterSourceCount(), 1u);
    // A missing term leaves the text as written.
    label->GetComponent<Localize>()->SetTerm("NoSuchTerm");
    // The text falls back to what it held before Localize first wrote to it, not to the last
    // translation.
    EXPECT_EQ(text->text, "fallback");
    lgp->SetEnabled(false);
    EXPECT_EQ(Localization::parameterSourceCount(), 0u);
    Localization::Clear();
}

TEST_F(Helpers, PlatformEventsRandomAudioAndTheFrameTime) {
    EXPECT_EQ(BuildPlatformHandler::current, BuildPlatformHandler::Standalone);
    int fired = 0;
    for (int target : {BuildPlatformHandler::Android | BuildPlatformHandler::Standalone,
                       int(BuildPlatformHandler::Android), int(BuildPlatformHandler::None)}) {
        GameObject* o = world.CreateObject("B");
        o->SetActive(false);
        auto* h = o->AddComponent<BuildPlatformHandler>();
        h->target = target;
        h->callback.AddListener([&](const Arg&) { ++fired; });
        o->SetActive(true);
    }
    EXPECT_EQ(fired, 1);

    AudioClip one("one", std::vector<int16_t>(441, 100)),
        two("two", std::vector<int16_t>(441, 100));
    GameObject* speaker = world.CreateObject("Speaker");
    auto* src = speaker->AddComponent<AudioSource>();
    // With playOnAwake off, a playing source shows that RandomAudio started it.
    src->playOnAwake = false;
    auto* ra = speaker->AddComponent<RandomAudio>();
    ra->audioSource = src;
    ra->audios = {&one, &two};
    world.Frame(0.02f);
    EXPECT_TRUE(src->clip == &one || src->clip == &two);
    EXPECT_TRUE(src->IsPlaying());

    auto* fps = world.CreateObject("Fps")->AddComponent<Framerate>();
    fps->deltaTime = 1 / 60.0f;
    EXPECT_EQ(fps->Text(), "16.7 ms (60 fps)");
    world.Frame(0.04f);
    // Each frame moves the shown time a tenth of the way to the new one: from 16.7 ms towards 40
    // ms gives about 19 ms.
    EXPECT_NEAR(fps->deltaTime, 1 / 60.0f + (0.04f - 1 / 60.0f) * 0.1f, 1e-6);
    NotifyLowMemory();
    EXPECT_TRUE(fps->lowMemory);
    EXPECT_NE(fps->Text().find(" Low Memory"), std::string::npos);
    EXPECT_EQ(Framerate::FontSize(1080), 43);

    // The read-out and its shadow sit wholly on the screen, however small the screen.
    for (auto [w, h] : {std::pair{1280, 720}, {640, 360}, {200, 30}, {64, 64}}) {
        float size = static_cast<float>(Framerate::FontSize(h));
        Vec2 text = TextDrawer::Measure(fps->Text(), size);
        engine::ViewportRect box = Framerate::ReadoutRect(w, h, text);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Here y grows upwards and the shadow falls to the right and down, so the offset counts
        // against the left-over space at the bottom and right edges only.
        EXPECT_GT(box.x, 0);
        EXPECT_GE(box.y - Framerate::kShadowOffset, 0);
        EXPECT_LE(box.x + box.width + Framerate::kShadowOffset, w);
        EXPECT_LT(box.y + box.height, h) << "below the top edge";
        // On smaller screens the box may be cut shorter than the line to stay inside, so the full
        // height is required only from 360 pixels up.
        if (h >= 360) EXPECT_FLOAT_EQ(box.height, text.y) << "a whole line fits";
    }
}

TEST_F(Helpers, AnimatorTriggerPlaysTheStateNamedLikeItsClip) {
    Assets::Clear();
    std::vector<std::string> errors;
    AnimationLibrary::LoadTexts({{"door.json", R"({
      "clips": { "Closed": { "length": 1, "loop": true, "tracks": [] },
                 "Swing": { "length": 0.5, "tracks": [] } },
      "controllers": { "Door": { "states": { "Closed": { "clip": "Closed" }, "Swing": { "clip": "Swing" } } } } })"}},
                                errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    GameObject* door = world.CreateObject("Door");
    auto* animator = door->AddComponent<Animator>();
    animator->controller = AnimatorController::Find("Door");
    auto* trigger = door->AddComponent<AnimatorTrigger>();
    trigger->animator = animator;
    // The trigger holds a clip and no state name, so it can only find the state because both are
    // called Swing.
    trigger->animationClip = Assets::Find<AnimationClip>("Swing");
    ASSERT_TRUE(trigger->animationClip);
    world.Frame(0.02f);
    EXPECT_EQ(animator->GetCurrentStateName(), "Closed");
    // The trigger does not need the other collider, and the state changes within the call, without
    // waiting for a frame.
    trigger->OnTriggerEnter(nullptr);
    EXPECT_EQ(animator->GetCurrentStateName(), "Swing");
    Assets::Clear();
}
