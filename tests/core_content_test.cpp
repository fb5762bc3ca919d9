// Templates, scenes, events and removal as the content and the game use them.
#include <gtest/gtest.h>

#include "app/state_hash.h"
#include "engine/core/content.h"
#include "engine/core/event.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

using namespace engine;

namespace {

// Loads templates and scenes from JSON text written in the tests, then checks the objects that
// come out and how they behave in a World. Content builds objects that hold a ContentProbe and
// collects problems in errors(); the tests read the probe's fields, follow its references and fire
// its event. Methods called through an event and the removal hook report to the shared gStats, so
// a result can still be read when the component is gone. The fixture clears gStats and sets the
// layer names before each test, and the tests rely on both.
struct Stats {
    int calls = 0;
    float lastNumber = 0;
    std::string lastText;
    GameObject* lastObject = nullptr;
    int destroyed = 0;
};
// Counts add up over a whole test and over all its probes, whichever object they sit on.
Stats gStats;

// Carries many kinds of field, from plain numbers to lists of structs, so that one component can
// stand for what content may write. The names given to v() are the JSON keys, and they come back
// in problem paths such as /components/0/units/1/valueCondition.
class ContentProbe : public Component {
    DL_COMPONENT(ContentProbe)
  public:
    float speed = 1;
    int hits = 0;
    std::string title;
    Vec2 offset;
    Color tint;
    std::vector<int> numbers;
    // In a template a reference is written as a path. With a leading slash it starts at the root
    // of the file, and without one, as in Items/B, it names another template.
    Ref<GameObject> target;
    Ref<ContentProbe> buddy;
    std::vector<Ref<GameObject>> friends;
    Event onHit;
    // A list element need not be a component: a plain struct with its own Fields() is enough, and
    // its ranges are checked too.
    struct Unit {
        std::string prefsName;
        int valueCondition = 0;
        void Fields(FieldVisitor& v) {
            v("prefsName", prefsName);
            v("valueCondition", valueCondition, Between(0, 5));
        }
    };
    std::vector<Unit> units;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        // The ends belong to the range: 0 passes and -0.5 is a problem. The range test quotes
        // these bounds in its messages, so the two have to change together.
        v("speed", speed, Between(0, 100));
        v("hits", hits, Between(0, 1000));
        v("title", title);
        v("offset", offset);
        v("tint", tint);
        // The range is for the elements, not for the length of the list: [1, 20, 3] fails at
        // numbers/1.
        v("numbers", numbers, Between(1, 9));
        v("target", target);
        v("buddy", buddy);
        v("friends", friends);
        v("onHit", onHit);
        v("units", units);
    }
    // A binding in content finds its method by the string given here, so a renamed string breaks
    // the JSON below although the code still compiles. The three methods differ in what they take:
    // a number, a text or an object.
    static void RegisterMethods(MethodTable<ContentProbe>& m) {
        m.Add("Take", &ContentProbe::Take);
        m.Add("Say", &ContentProbe::Say);
        m.Add("Point", &ContentProbe::Point);
    }
    void Take(float n) {
        ++gStats.calls;
        gStats.lastNumber = n;
    }
    void Say(std::string s) {
        ++gStats.calls;
        gStats.lastText = s;
    }
    void Point(GameObject* o) {
        ++gStats.calls;
        gStats.lastObject = o;
    }
    // Counting in the hook, and not just looking for a missing object, also shows a hook that ran
    // twice.
    void OnDestroyed() override { ++gStats.destroyed; }
};
DL_REGISTER_COMPONENT(ContentProbe, void)

// Spawns copies at random places: a small scripted run for the determinism check.
class ContentSpawner : public Component {
    DL_COMPONENT(ContentSpawner)
  public:
    // A scene that uses this component has to name a template here, since OnFixedUpdate passes it
    // on as it is.
    Ref<GameObject> prefab;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        v("prefab", prefab);
    }
    // Chance decides when a copy appears, where, at what angle and how long it lives. The draws
    // come from one shared sequence, so adding or removing a draw shifts the ones after it and
    // changes the whole run.
    void OnFixedUpdate() override {
        if (Random::Range(0, 4) == 0) {
            GameObject* o = Instantiate(prefab.get(),
                                        Vec3(Random::Range(-5.0f, 5.0f), Random::Range(0.0f, 2.0f)),
                                        Random::Range(0.0f, 360.0f));
            Destroy(o, Random::Range(0.1f, 1.0f));
        }
        // The drift grows with the number of fixed steps a copy has lived through, so its position
        // also tells when it was made: 50 steps move it by (0.5, -1). The spawner itself stays
        // put.
        for (GameObject* r : gameObject()->world().Roots())
            if (r != gameObject()) r->SetPosition(r->position() + Vec3(0.01f, -0.02f));
    }
};
DL_REGISTER_COMPONENT(ContentSpawner, void)

struct ContentFixture : ::testing::Test {
    World world;
    // Layer names are global and do not belong to a World, so leftovers must go before Ground1 is
    // put at 16. The base template names that layer and would be refused without it, as Ground9 is
    // in the bad cases.
    void SetUp() override {
        gStats = Stats{};
        Layers::Reset();
        Layers::SetName(16, "Ground1");
    }
    Content& content() { return world.content(); }
};

// The base for the inheritance test. Its target lies two levels down, so a copy that kept the old
// pointer or started from the wrong root is noticed.
const char* kBase = R"({
    // Comments are allowed in content.
    "name": "Walker", "tag": "Zombie", "layer": "Ground1",
    "components": [ { "type": "ContentProbe", "speed": 2, "title": "base", "target": "/Body/Head",
                      "numbers": [1, 2, 3], "units": [ { "prefsName": "a", "valueCondition": 1 } ] } ],
    "children": [
        { "name": "Body", "position": [0, 1], "children": [ { "name": "Head", "position": [0, 0.5] } ] },
        { "name": "Hat" }
    ]
})";

}  // namespace

// Runner takes over Walker, changes and removes parts of it, and nests a second Walker as Arm
// under Body. Components are matched by type and children by name, so an entry alters the
// inherited one instead of adding another beside it.
TEST_F(ContentFixture, TemplateExtendsAndOverrides) {
    ASSERT_NE(content().AddTemplateText("Zombies/Walker", kBase), nullptr);
    // The removal takes Hat from Runner's own tree. Arm is a fresh Walker and still has one, which
    // is why /Body/Arm/Hat can be named.
    GameObject* runner = content().AddTemplateText("Zombies/Runner", R"({
        "extends": "Zombies/Walker",
        "components": [ { "type": "ContentProbe", "speed": 5 } ],
        "children": [ { "name": "Hat", "remove": true },
                      { "name": "Body", "children": [ { "name": "Arm", "extends": "Zombies/Walker",
                            "components": [ { "type": "ContentProbe", "buddy": "/", "friends": ["/Body/Arm/Hat", "/Body"] } ] } ] } ]
    })");
    // gtest evaluates the text after << when the check fails, so front() is not called on the
    // empty list of a good load.
    ASSERT_NE(runner, nullptr) << content().errors().front();
    EXPECT_TRUE(content().errors().empty());
    // The name is the last part of the template path and not the inherited Walker, while tag and
    // layer do come from the base, with Ground1 turned into its number.
    EXPECT_EQ(runner->name(), "Runner");
    EXPECT_EQ(runner->tag(), "Zombie");
    EXPECT_EQ(runner->layer(), 16);
    auto* probe = runner->GetComponent<ContentProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->speed, 5);
    EXPECT_EQ(probe->title, "base") << "fields not overridden keep the base's values";
    EXPECT_EQ(probe->numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(probe->units.size(), 1u);
    EXPECT_EQ(probe->units[0].valueCondition, 1);
    EXPECT_EQ(runner->Find("Hat"), nullptr);
    // The inherited path has to lead to Runner's own Head, not to the one in Walker.
    EXPECT_EQ(probe->target.get(), runner->Find("Body/Head"));
    // A nested template's own references point into the nested copy.
    GameObject* arm = runner->Find("Body/Arm");
    ASSERT_NE(arm, nullptr);
    auto* armProbe = arm->GetComponent<ContentProbe>();
    EXPECT_EQ(armProbe->target.get(), arm->Find("Body/Head"));
    // Values written in this file resolve in this file: "/" is the file's root, not the nested
    // copy.
    EXPECT_EQ(armProbe->buddy.get(), probe);
    // The size is asserted first because the next lines index two elements. Both paths start at
    // Runner's root: one goes down into the nested copy, the other stops at its parent.
    ASSERT_EQ(armProbe->friends.size(), 2u);
    EXPECT_EQ(armProbe->friends[0].get(), arm->Find("Hat"));
    EXPECT_EQ(armProbe->friends[1].get(), runner->Find("Body"));
    EXPECT_EQ(armProbe->speed, 2) << "the nested copy keeps its template's values";

    // Copying remaps the references once more. Heights add up through the tree: 2 for the root, 1
    // for Body and 0.5 for Head give 3.5.
    GameObject* copy = world.Instantiate(runner, Vec3(1, 2), 0);
    EXPECT_EQ(copy->name(), "Runner(Clone)");
    EXPECT_EQ(copy->GetComponent<ContentProbe>()->target.get(), copy->Find("Body/Head"));
    EXPECT_EQ(copy->Find("Body/Head")->position(), Vec3(1, 3.5f));
}

// B is added before A, so getting A first shows that LoadAll sorts by name and does not keep the
// order of adding.
TEST_F(ContentFixture, ReferencesToOtherTemplatesAndFolderOrder) {
    content().AddTemplateText("Items/B",
                              R"({ "components": [ { "type": "ContentProbe", "hits": 2 } ] })");
    content().AddTemplateText(
        "Items/A",
        R"({ "components": [ { "type": "ContentProbe", "hits": 1, "buddy": "Items/B" } ] })");
    auto items = content().LoadAll<ContentProbe>("Items/");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->gameObject()->name(), "A");
    EXPECT_EQ(items[1]->gameObject()->name(), "B");
    // A reference to another template is not a copy of it: buddy is the very component that
    // LoadAll returned.
    EXPECT_EQ(items[0]->buddy.get(), items[1]);
    // A copy keeps references that point outside the copied tree.
    GameObject* copy = world.Instantiate(items[0]->gameObject());
    EXPECT_EQ(copy->GetComponent<ContentProbe>()->buddy.get(), items[1]);
}

// Pairs a broken file with a part of the message it must give. Paths in messages count list
// entries from 0, so /components/0/speed is the speed of the first component.
TEST_F(ContentFixture, BadContentGivesOneClearLineEach) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Some numbers would go wrong silently if they were just converted: 4294967299 is 2^32 + 3 and
    // becomes layer 3 when cut to 32 bits, and 5000000000 is beyond the int limit of 2147483647.
    // 1e999 is too large even for a double. The text that extends Bad/T is itself added as Bad/T,
    // which closes the circle.
    const Case cases[] = {
        {R"({ "name": "X", )", "Bad/T.json:1:"},
        {R"({ "components": [ { "type": "NoSuchThing" } ] })",
         "/components/0: unknown component type 'NoSuchThing'"},
        {R"({ "components": [ { "type": "ContentProbe", "sped": 3 } ] })",
         "unknown field 'sped' of ContentProbe"},
        {R"({ "components": [ { "type": "ContentProbe", "speed": "fast" } ] })",
         "/components/0/speed: expected a number, got a string"},
        {R"({ "components": [ { "type": "ContentProbe", "buddy": "Items/Missing" } ] })",
         "no template 'Items/Missing'"},
        {R"({ "components": [ { "type": "ContentProbe", "target": "/Nope" } ] })",
         "no object at '/Nope'"},
        {R"({ "layer": "Ground9" })", "/layer: expected a layer number 0-31 or a layer name"},
        {R"({ "layer": 4294967299 })", "/layer: expected a layer number 0-31 or a layer name"},
        {R"({ "name": 3 })", "/name: expected a string"},
        {R"({ "components": [ { "type": "ContentProbe", "onHit": [ { "target": "/", "method": "Hit", "argAsset": { "kind": 3 } } ] } ] })",
         "/onHit/0/argAsset: unknown"},
        {R"({ "components": [ { "type": "ContentProbe", "remove": "yes" } ] })",
         "/components/0/remove: expected true or false"},
        {R"({ "children": [ { "name": "Kid", "remove": 1 } ] })",
         "/children/0/remove: expected true or false"},
        {R"({ "extends": "Bad/T" })", "goes round in a circle"},
        {R"({ "position": [1] })", "/position: expected [x, y] or [x, y, z]"},
        {R"({ "position": [1e999, 0] })", "number overflow parsing '1e999'"},
        {R"({ "components": [ { "type": "ContentProbe", "onHit": [ { "target": "/", "method": 3 } ] } ] })",
         "/onHit/0: expected"},
        {R"({ "components": [ { "type": "ContentProbe", "hits": 1e20 } ] })",
         "/hits: expected a whole number"},
        {R"({ "components": [ { "type": "ContentProbe", "hits": 5000000000 } ] })",
         "/hits: expected a whole number"},
        {R"({ "components": [ { "type": "ContentProbe", "hits": 2.5 } ] })",
         "/hits: expected a whole number"},
        {R"({ "components": [ { "type": "ContentProbe", "tint": { "r": "red" } } ] })",
         "/tint: expected a colour"},
    };
    for (const Case& c : cases) {
        // A new world starts with no errors, so a message from one case cannot satisfy the next.
        // The log capture has to exist before the template is added, because the problem is logged
        // during that call.
        World w;
        LogCapture log;
        w.content().AddTemplateText("Bad/T", c.text);
        bool found = false;
        // The expected text is a fragment and may stand in any of the collected lines.
        for (auto& e : w.content().errors()) found |= e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "for " << c.text << " got: "
                           << (w.content().errors().empty() ? "nothing"
                                                            : w.content().errors().front());
        EXPECT_TRUE(log.Contains("T.json")) << "the problem is logged with the file name";
    }
}

// A number no game could use is a problem that names the field, the value and the range; values
// on the bounds are fine, and a value that is no number at all gives one line, not two.
TEST_F(ContentFixture, NumbersOutsideTheirFieldsRangeAreProblems) {
    // The fields are pasted into a single ContentProbe, so a row holds just what differs. 1e308 is
    // far above the float limit of about 3.4e38, yet the message shows it unchanged: the range is
    // checked before the value is narrowed.
    struct Case {
        const char* fields;
        const char* expected;  // nullptr: no problem
    } cases[] = {
        {R"("speed": 0, "hits": 1000, "numbers": [1, 9], "units": [ { "valueCondition": 5 } ])",
         nullptr},
        {R"("speed": -0.5)", "/components/0/speed: -0.5 is out of range: expected 0 to 100"},
        {R"("speed": 1e9)", "/components/0/speed: 1000000000 is out of range: expected 0 to 100"},
        {R"("speed": 1e308)", "/components/0/speed: 1e+308 is out of range: expected 0 to 100"},
        {R"("hits": 1001)", "/components/0/hits: 1001 is out of range: expected 0 to 1000"},
        {R"("hits": 2.5)", "/components/0/hits: expected a whole number"},
        {R"("numbers": [1, 20, 3])",
         "/components/0/numbers/1: 20 is out of range: expected 1 to 9"},
        {R"("units": [ {}, { "valueCondition": 6 } ])",
         "/components/0/units/1/valueCondition: 6 is out of range: expected 0 to 5"},
    };
    for (const Case& c : cases) {
        // Adds the row's fields to a failure message, which would otherwise not tell which row it
        // was.
        SCOPED_TRACE(c.fields);
        World w;
        // Turns off the log lines; the problems are still collected in errors().
        w.content().SetLogProblems(false);
        w.content().AddTemplateText(
            "Bad/Numbers",
            std::string(R"({ "components": [ { "type": "ContentProbe", )") + c.fields + " } ] }");
        const auto& errors = w.content().errors();
        if (!c.expected) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            // An accepted row has no message to compare, and errors[0] below needs a list that is
            // not empty.
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("Bad/Numbers.json: ") + c.expected), std::string::npos)
            << errors[0];
    }
}

// Sender names Receiver, which comes later in the scene, so paths are resolved once the objects
// exist. A binding may leave the component out, as the first does, or name it, as the second does.
TEST_F(ContentFixture, EventsCallBindingsAndListeners) {
    content().AddSceneText("Ev", R"({ "objects": [
        { "name": "Sender", "components": [ { "type": "ContentProbe", "onHit": [
            { "target": "/Receiver", "method": "Take", "arg": 7 },
            { "target": "/Receiver", "component": "ContentProbe", "method": "Say", "arg": "hello" },
            { "target": "/Receiver", "method": "Point", "argObject": "/Sender" },
            { "target": "/Receiver", "method": "Take", "dynamic": true } ] } ] },
        { "name": "Receiver", "components": [ { "type": "ContentProbe" } ] } ] })");
    ASSERT_TRUE(world.LoadSceneNow("Ev"));
    ASSERT_TRUE(content().errors().empty()) << content().errors().front();
    auto* sender = world.Find("Sender")->GetComponent<ContentProbe>();
    int heard = 0;
    // The listener writes to a local variable by reference, so it must not be called after the
    // test body ends; it is removed below.
    int id = sender->onHit.AddListener([&](const Arg& a) { heard += static_cast<int>(a.number); });
    sender->onHit.Invoke(Arg::Number(3));
    // One Invoke runs Take(7), Say, Point and then Take with the event's own 3. Since bindings run
    // in the order they are written, lastNumber ends at 3 and not at 7.
    EXPECT_EQ(gStats.calls, 4);
    EXPECT_EQ(gStats.lastText, "hello");
    EXPECT_EQ(gStats.lastObject, world.Find("Sender"));
    EXPECT_EQ(gStats.lastNumber, 3) << "the dynamic binding passes the event's argument";
    EXPECT_EQ(heard, 3);
    sender->onHit.RemoveListener(id);
    // Fires once more without the listener; had it stayed, heard would be 6.
    sender->onHit.Invoke(Arg::Number(3));
    EXPECT_EQ(heard, 3);
}

TEST_F(ContentFixture, ScenesKeepObjectsAndLoadInTheBackgroundOrWithAFade) {
    content().AddSceneText(
        "One", R"({ "objects": [ { "name": "Music", "components": [ { "type": "ContentProbe" } ] },
                                                     { "name": "Street" } ] })");
    content().AddSceneText("Two", R"({ "objects": [ { "name": "Shop" } ] })");
    ASSERT_TRUE(world.LoadSceneNow("One"));
    // Music is marked before the next scene is asked for. Street gets no mark and shows what
    // happens to the rest.
    world.KeepAcrossScenes(world.Find("Music"));
    auto op = world.LoadSceneAsync("Two");
    // Asking for the load changes nothing at once. The old scene is still there after the first
    // frame and is swapped in the second, so a caller has to keep frames running until isDone.
    world.Frame(0.016f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(world.Find("Street"), nullptr);
    world.Frame(0.016f);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(world.activeScene(), "Two");
    EXPECT_EQ(world.Find("Street"), nullptr);
    EXPECT_NE(world.Find("Shop"), nullptr);
    EXPECT_NE(world.Find("Music"), nullptr) << "kept across the scene load";

    world.LoadSceneWithFade("One", Color::Black(), 5);
    // The limit of 100 turns a scene that never changes into a wrong count instead of an endless
    // loop.
    int framesToLoad = 0;
    while (world.activeScene() != "One" && framesToLoad < 100) {
        world.Frame(0.02f);
        ++framesToLoad;
    }
    // At speed 5 the fade takes 1 / 5 s, which is 10 frames of 0.02 s. The scene changes while the
    // overlay covers everything, hence alpha 1 right after it, and 10 more frames clear it again.
    EXPECT_EQ(framesToLoad, 10) << "speed 5 takes 0.2 s to reach black";
    EXPECT_FLOAT_EQ(world.fadeOverlay().a, 1.0f);
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_FLOAT_EQ(world.fadeOverlay().a, 0.0f);
    // Scene One brings its own Music, and the kept one neither replaces it nor is replaced by it.
    EXPECT_EQ(world.FindObjectsOfType<ContentProbe>().size(), 2u)
        << "the kept music and the new scene's";
}

TEST_F(ContentFixture, RemovalOfComponentsAndDelayedRemoval) {
    GameObject* o = world.CreateObject("O");
    auto* probe = o->AddComponent<ContentProbe>();
    // A raw pointer cannot tell whether its component still exists; the Ref turns false once it is
    // removed.
    Ref<ContentProbe> ref = probe;
    world.Destroy(probe);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    world.Frame(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->GetComponent<ContentProbe>(), nullptr);
    EXPECT_EQ(gStats.destroyed, 1);
    Ref<GameObject> obj = o;
    world.Destroy(o, 0.05f);
    // Four frames make 0.04 s, short of the delay, and the fifth reaches 0.05 s.
    for (int i = 0; i < 4; ++i) world.Frame(0.01f);
    EXPECT_TRUE(obj);
    world.Frame(0.01f);
    EXPECT_FALSE(obj) << "removed at the end of the frame in which 0.05 s had passed";
}

TEST_F(ContentFixture, SameSeedSameRun) {
    auto run = [](uint64_t seed) {
        World w;
        // Spark sits 0.1 off the centre, so the random angle of a copy shows in its child's
        // position as well.
        w.content().AddTemplateText(
            "Fx/Bit", R"({ "children": [ { "name": "Spark", "position": [0.1, 0] } ] })");
        w.content().AddSceneText(
            "S",
            R"({ "objects": [ { "name": "Spawner", "components": [ { "type": "ContentSpawner", "prefab": "Fx/Bit" } ] } ] })");
        // Random is shared and does not start anew with a World. Without this the second run would
        // go on where the first one stopped, and the same seed would not give the same run.
        Random::Seed(seed);
        w.LoadSceneNow("S");
        // 300 frames of 1/60 s are 5 s, longer than the longest life of 1 s, so copies come and go
        // within the run.
        for (int i = 0; i < 300; ++i) w.Frame(1.0f / 60);
        return deadlanes::StateHash(w);
    };
    // The third run, with another seed, guards against a hash that ignores the state: a constant
    // would pass the first check.
    uint64_t a = run(42), b = run(42), c = run(43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}
