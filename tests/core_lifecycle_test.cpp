// The lifecycle order is a written contract: a recorder component notes every hook it receives.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/content.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

using namespace engine;

namespace {
// Checks when and in what order a World calls the hooks of its components, by having them write
// into one shared list. The fixture points gTrace at its own list for the length of a test. A
// recorder adds its label and the hook's name, as in a.Update, and Joined() returns the notes and
// empties the list, so a check sees what happened since the last one. The tests change objects,
// run frames of a chosen length and compare the text. Two tests without the fixture cover which
// World is current and what Time answers when there is none.
std::vector<std::string>* gTrace = nullptr;

// A hook does little more than leave a note, so a call that is missing, doubled or out of place
// changes the joined text.
class HookRecorder : public Component {
    DL_COMPONENT(HookRecorder)
  public:
    // On an active object, Created and Enabled run inside AddComponent, before the caller has the
    // pointer and could set label, so the name has to be waiting here. The value is kept from test
    // to test until another is set.
    static inline std::string nextLabel = "r";  // label of the next recorder made in code
    // Read when the component is built. A label from content replaces it before the first hook
    // runs.
    std::string label = nextLabel;
    int count = 0;
    Ref<GameObject> other;
    Ref<HookRecorder> peer;
    bool spawnOnUpdate = false;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        v("label", label);
        v("count", count);
        v("other", other);
        v("peer", peer);
        v("spawnOnUpdate", spawnOnUpdate);
    }
    // Scheduled calls find their method by these strings.
    static void RegisterMethods(MethodTable<HookRecorder>& m) {
        m.Add("Ping", &HookRecorder::Ping);
        m.Add("Add", &HookRecorder::Add);
    }
    void Ping() { Note("Ping"); }
    // Adds to count instead of setting it, so a call that came twice would show.
    void Add(float n) {
        count += static_cast<int>(n);
        Note("Add");
    }
    void Note(const std::string& what) {
        if (gTrace) gTrace->push_back(label + "." + what);
    }
    void OnCreated() override { Note("Created"); }
    void OnEnabled() override { Note("Enabled"); }
    void OnDisabled() override { Note("Disabled"); }
    void OnStarted() override { Note("Started"); }
    void OnFixedUpdate() override { Note("Fixed"); }
    void OnUpdate() override {
        Note("Update");
        if (spawnOnUpdate) {
            // The flag goes down first so that a single object is spawned. nextLabel has to be set
            // before AddComponent, which notes s.Created at once.
            spawnOnUpdate = false;
            GameObject* o = gameObject()->world().CreateObject("Spawned");
            nextLabel = "s";
            o->AddComponent<HookRecorder>();
        }
    }
    void OnLateUpdate() override { Note("Late"); }
    void OnDestroyed() override { Note("Destroyed"); }
};
DL_REGISTER_COMPONENT(HookRecorder, void)

// Makes a copy of another template as soon as it is created.
class Spawner : public Component {
    DL_COMPONENT(Spawner)
  public:
    Ref<GameObject> prefab;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        v("prefab", prefab);
    }
    // Instantiate runs the hooks of the new object before it returns, so this starts a second copy
    // in the middle of the first. An empty prefab makes none.
    void OnCreated() override {
        if (GameObject* p = prefab.get()) gameObject()->world().Instantiate(p);
    }
};
DL_REGISTER_COMPONENT(Spawner, void)

// Step hooks found through the class that declares them: one only a base has, one a class adds
// without registering itself, and a component with none at all.
class OnlyUpdates : public Component {
    DL_COMPONENT(OnlyUpdates)
  public:
    std::string label;
    void OnUpdate() override {
        if (gTrace) gTrace->push_back(label + ".Update");
    }
};
DL_REGISTER_COMPONENT(OnlyUpdates, void)

class InheritsUpdate : public OnlyUpdates {
    DL_COMPONENT(InheritsUpdate)
};
// The second argument names the registered base class. This class adds no hook and gets OnUpdate
// from OnlyUpdates.
DL_REGISTER_COMPONENT(InheritsUpdate, OnlyUpdates)

class Hookless : public Component {
    DL_COMPONENT(Hookless)
};
DL_REGISTER_COMPONENT(Hookless, void)

// Not registered: it answers GetClass() with Hookless's class but has hooks of its own.
class UnregisteredWithHooks : public Hookless {
  public:
    std::string label;
    // Finding hooks through GetClass() alone would lead to Hookless, which has none, and these two
    // would not be called.
    void OnFixedUpdate() override {
        if (gTrace) gTrace->push_back(label + ".Fixed");
    }
    void OnLateUpdate() override {
        if (gTrace) gTrace->push_back(label + ".Late");
    }
};

struct Traced : ::testing::Test {
    std::vector<std::string> trace;
    World world;
    void SetUp() override { gTrace = &trace; }
    // Runs before the members are destroyed. world goes before trace, and a hook called while the
    // world is taken down finds null here and notes nothing.
    void TearDown() override { gTrace = nullptr; }
    // Puts one space between notes and gives an empty string when there are none. Since it also
    // empties the list, a test calls it and drops the result to get rid of notes it does not want.
    std::string Joined() {
        std::string s;
        for (auto& t : trace) s += (s.empty() ? "" : " ") + t;
        trace.clear();
        return s;
    }
};
}  // namespace

TEST_F(Traced, HookOrderAcrossALifetime) {
    GameObject* o = world.CreateObject("A");
    HookRecorder::nextLabel = "a";
    auto* r = o->AddComponent<HookRecorder>();
    // Both hooks come from AddComponent itself; Started waits for the first frame.
    EXPECT_EQ(Joined(), "a.Created a.Enabled");
    world.Frame(0.02f);
    // One fixed step of 0.02 s fits in a 0.02 s frame.
    EXPECT_EQ(Joined(), "a.Started a.Fixed a.Update a.Late");
    r->spawnOnUpdate = true;
    world.Frame(0.01f);  // no fixed step; the spawned object waits for the next pass
    // The new object is made during a.Update, so its first two hooks stand before a.Late. It has
    // not started yet and gets no Late in this frame.
    EXPECT_EQ(Joined(), "a.Update s.Created s.Enabled a.Late");
    // The 0.01 s left from the frame before and this 0.01 s make up one fixed step of 0.02 s.
    world.Frame(0.01f);
    EXPECT_EQ(Joined(), "s.Started a.Fixed s.Fixed a.Update s.Update a.Late s.Late");
    world.Destroy(o);
    EXPECT_TRUE(world.ObjectAt(o->handle()) != nullptr)
        << "still answers until the end of the frame";
    // The handle is taken while the object exists, since o must not be used after the next frame.
    Handle h = o->handle();
    // A frame of no length still removes what was destroyed.
    world.Frame(0.0f);
    EXPECT_EQ(world.ObjectAt(h), nullptr);
    // Looks for the pair alone, because the same frame may note other hooks before it.
    EXPECT_NE(Joined().find("a.Disabled a.Destroyed"), std::string::npos);
}

TEST_F(Traced, InactiveObjectsAreCreatedOnFirstActivation) {
    GameObject* parent = world.CreateObject("P");
    GameObject* child = world.CreateObject("C", parent);
    parent->SetActive(false);
    auto* r = child->AddComponent<HookRecorder>();
    // No hook has run under the inactive parent, so the label is still in time for the first one.
    r->label = "c";
    EXPECT_EQ(Joined(), "");
    world.Frame(0.02f);
    EXPECT_EQ(Joined(), "");
    parent->SetActive(true);
    EXPECT_EQ(Joined(), "c.Created c.Enabled");
    // What counts is whether the component is on and its object active. The first change ends
    // that; hiding the parent and switching the component on again while hidden alter nothing, so
    // one Disabled is noted.
    r->SetEnabled(false);
    parent->SetActive(false);
    r->SetEnabled(true);
    EXPECT_EQ(Joined(), "c.Disabled");
    // A second activation brings Enabled but not Created, which comes once in a component's life.
    parent->SetActive(true);
    EXPECT_EQ(Joined(), "c.Enabled");
    world.Frame(0.02f);
    EXPECT_EQ(Joined(), "c.Started c.Fixed c.Update c.Late");
}

TEST_F(Traced, ScheduledCallsByName) {
    GameObject* o = world.CreateObject("A");
    auto* r = o->AddComponent<HookRecorder>();
    r->label = "a";
    world.Frame(0.02f);
    Joined();
    r->Invoke("Add", 0.05f, Arg::Number(2));
    r->InvokeRepeating("Ping", 0.03f, 0.03f);
    EXPECT_TRUE(r->IsInvoking("Ping"));
    // Counts in the trace without emptying it, unlike Joined().
    auto pings = [&] {
        int n = 0;
        for (auto& t : trace) n += t == "a.Ping";
        return n;
    };
    // Ping is due at 0.03, 0.06 and 0.09 s, and 0.12 lies outside, which makes three. Add is due
    // once, at 0.05 s, and adds 2.
    for (int i = 0; i < 10; ++i) world.Frame(0.01f);  // 0.1 s
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(pings(), 3);
    r->CancelInvoke("Ping");
    EXPECT_FALSE(r->IsInvoking("Ping"));
    world.SetTimeScale(0);
    r->Invoke("Add", 0.01f, Arg::Number(1));
    // The earlier frames left a.Fixed in the trace, which would fail the loop below.
    trace.clear();
    for (int i = 0; i < 10; ++i) world.Frame(0.01f);
    EXPECT_EQ(r->count, 2) << "time scale 0 pauses scaled schedules";
    for (auto& t : trace) EXPECT_NE(t, "a.Fixed") << "and fixed steps";
    world.SetTimeScale(1);
    // The call was held back, not lost: it still had 0.01 s to wait, and this frame covers that.
    world.Frame(0.02f);
    EXPECT_EQ(r->count, 3);
}

TEST_F(Traced, CopiesRemapInternalReferences) {
    // peer names the object Arm although the field wants a HookRecorder; the path then leads to
    // that component on the object.
    const char* text = R"({
        "name": "Zed",
        "components": [ { "type": "HookRecorder", "label": "root", "other": "/Arm/Hand", "peer": "/Arm" } ],
        "children": [ { "name": "Arm", "components": [ { "type": "HookRecorder", "label": "arm", "count": 5 } ],
                        "children": [ { "name": "Hand" } ] } ]
    })";
    GameObject* tmpl = world.content().AddTemplateText("Test/Zed", text);
    ASSERT_NE(tmpl, nullptr) << world.content().errors().front();
    EXPECT_EQ(Joined(), "") << "templates never run hooks";
    GameObject* copy = world.Instantiate(tmpl, Vec3(3, 4, 0), 0);
    EXPECT_EQ(copy->name(), "Zed(Clone)");
    EXPECT_EQ(copy->position(), Vec3(3, 4, 0));
    auto* r = copy->GetComponent<HookRecorder>();
    ASSERT_NE(r, nullptr);
    // The template's Hand exists as well, so a reference that was not remapped would look valid;
    // comparing with the copy's own Hand tells them apart.
    EXPECT_EQ(r->other.get(), copy->Find("Arm/Hand"));
    EXPECT_EQ(r->peer.get(), copy->Find("Arm")->GetComponent<HookRecorder>());
    EXPECT_EQ(r->peer->count, 5);
    // A parent comes before its child, and Enabled follows Created directly for each. The labels
    // show that the fields are filled in before the first hook.
    EXPECT_EQ(Joined(), "root.Created root.Enabled arm.Created arm.Enabled");
}

TEST_F(Traced, CopyOfAComponentIsFoundEvenWhenItsHooksMakeCopies) {
    GameObject* dust = world.content().AddTemplateText("Test/Dust", R"({
        "name": "Dust", "components": [ { "type": "HookRecorder", "label": "d" } ] })");
    GameObject* tmpl = world.content().AddTemplateText("Test/Spawn", R"({
        "name": "Spawn", "components": [ { "type": "HookRecorder", "label": "s" }, { "type": "Spawner" } ] })");
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(tmpl, nullptr);
    // Dust lies outside the tree that is copied, so the copy has to keep pointing at this same
    // template.
    tmpl->GetComponent<Spawner>()->prefab = dust;
    // Given a component, Instantiate copies the whole object and returns the matching component of
    // the copy. OnCreated makes a Dust copy in the meantime, so taking the newest object would
    // give the wrong one.
    Spawner* copy = world.Instantiate(tmpl->GetComponent<Spawner>(), Vec3(1, 2, 0), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject()->name(), "Spawn(Clone)");
    EXPECT_EQ(copy->prefab.get(), dust);
    EXPECT_NE(world.Find("Dust(Clone)"), nullptr);
    auto* recorder = world.Instantiate(tmpl->GetComponent<HookRecorder>(), Vec3(), 0);
    ASSERT_NE(recorder, nullptr);
    // The Dust copy has a HookRecorder too, labelled d, so s shows that the one from the Spawn
    // copy came back.
    EXPECT_EQ(recorder->label, "s");
    EXPECT_NE(recorder->gameObject(), copy->gameObject());
}

TEST_F(Traced, InactiveTemplateCopiesWaitForActivation) {
    GameObject* tmpl = world.content().AddTemplateText("Test/Sleeper", R"({
        "active": false, "components": [ { "type": "HookRecorder", "label": "t" } ],
        "children": [ { "name": "Child", "components": [ { "type": "HookRecorder", "label": "k", "enabled": false } ] } ] })");
    ASSERT_NE(tmpl, nullptr);
    GameObject* copy = world.Instantiate(tmpl, Vec3(), 0);
    world.Frame(0.02f);
    EXPECT_EQ(Joined(), "") << "an inactive copy runs no hooks";
    // Created needs an active object; Enabled also needs the component's own switch, which is off
    // for k.
    copy->SetActive(true);
    EXPECT_EQ(Joined(), "t.Created t.Enabled k.Created")
        << "a disabled component is created but not enabled";
    world.Frame(0.02f);
    // While disabled, k gets neither Started nor any of the step hooks.
    EXPECT_EQ(Joined(), "t.Started t.Fixed t.Update t.Late");
    copy->Find("Child")->GetComponent<HookRecorder>()->SetEnabled(true);
    EXPECT_EQ(Joined(), "k.Enabled");
}

TEST_F(Traced, ActiveAndEnabledCascades) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B", a);
    GameObject* c = world.CreateObject("C", b);
    HookRecorder::nextLabel = "b";
    b->AddComponent<HookRecorder>();
    HookRecorder::nextLabel = "c";
    c->AddComponent<HookRecorder>();
    Joined();
    // The steps build on each other. c is switched off first, so switching a off reaches b alone;
    // c switched on under the inactive a notes nothing, and then both come back together with a.
    struct Step {
        GameObject* object;
        bool active;
        const char* trace;
    };
    // Each change cascades down the tree, and only changes of the effective state call hooks.
    for (Step s : {Step{c, false, "c.Disabled"}, Step{a, false, "b.Disabled"}, Step{c, true, ""},
                   Step{a, true, "b.Enabled c.Enabled"}, Step{b, false, "b.Disabled c.Disabled"},
                   Step{b, true, "b.Enabled c.Enabled"}}) {
        s.object->SetActive(s.active);
        EXPECT_EQ(Joined(), s.trace) << s.object->name() << " -> " << s.active;
    }
    EXPECT_TRUE(c->activeInHierarchy());
    // Moving a child under an inactive parent disables it; back out, it is enabled again.
    GameObject* off = world.CreateObject("Off");
    off->SetActive(false);
    c->SetParent(off);
    EXPECT_EQ(Joined(), "c.Disabled");
    // Without a parent c is a root, and the inactive Off no longer counts for it.
    c->SetParent(nullptr);
    EXPECT_EQ(Joined(), "c.Enabled");
}

TEST_F(Traced, StepHooksRunForEveryClassThatHasThemInCreationOrderAfterRemovals) {
    // Enough short-lived components between the ones that stay for the lists to be squeezed.
    std::vector<GameObject*> doomed;
    // One call leaves 100 objects with three components each. Three calls put 900 short-lived
    // components before and between those that stay.
    auto filler = [&] {
        for (int i = 0; i < 100; ++i) {
            GameObject* o = world.CreateObject("Filler");
            o->AddComponent<Hookless>();
            o->AddComponent<OnlyUpdates>()->label = "x";
            o->AddComponent<UnregisteredWithHooks>()->label = "x";
            doomed.push_back(o);
        }
    };
    filler();
    GameObject* o = world.CreateObject("O");
    o->AddComponent<UnregisteredWithHooks>()->label = "u";
    filler();
    o->AddComponent<Hookless>();
    o->AddComponent<InheritsUpdate>()->label = "i";
    HookRecorder::nextLabel = "r";
    o->AddComponent<HookRecorder>();
    filler();
    o->AddComponent<OnlyUpdates>()->label = "b";
    // Destroy waits for the end of the frame, so the fillers still run in the next one. Its notes
    // are dropped and the frame after it is compared.
    for (GameObject* d : doomed) world.Destroy(d);
    world.Frame(0.02f);
    Joined();
    world.Frame(0.02f);
    // Within one kind of hook the order is that of creation: u, i, r, b. i has its Update through
    // the base class, and u has Fixed and Late although it is not registered.
    EXPECT_EQ(Joined(), "u.Fixed r.Fixed i.Update r.Update b.Update u.Late r.Late");
    // Made after the squeeze, they join the end of each list.
    GameObject* late = world.CreateObject("Late");
    late->AddComponent<UnregisteredWithHooks>()->label = "v";
    late->AddComponent<OnlyUpdates>()->label = "w";
    world.Frame(0.02f);
    // Drops the notes of the frame in which the new components start.
    Joined();
    world.Frame(0.02f);
    EXPECT_EQ(Joined(),
              "u.Fixed r.Fixed v.Fixed i.Update r.Update b.Update w.Update u.Late r.Late v.Late");
}

// A world made while another was current hands the current place back when it goes, but never to
// one that went before it (a test that replaces its world keeps the new one longer than the old).
TEST(CurrentWorld, AfterTheWorldsGoTheCurrentOneIsOneThatIsStillThere) {
    // A world left over from another test would stand behind outer and upset the result.
    ASSERT_EQ(World::Current(), nullptr);
    World outer;
    // The pointers let the test end first before second, which two local worlds could not do, as
    // locals go in reverse order.
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    EXPECT_EQ(World::Current(), second.get());
    // first is not the current world, so its end changes nothing yet.
    first.reset();
    EXPECT_EQ(World::Current(), second.get());
    // second took over from first, which no longer exists, so the place has to go further back, to
    // outer.
    second.reset();
    EXPECT_EQ(World::Current(), &outer) << "not the world that went first";
}

// Without a world there is nothing to keep a scale in: the 0 is dropped and reading gives 1, with
// the clock and the frame count at 0.
TEST(TimeWithoutAWorld, ReadsStartValuesAndIgnoresANewScale) {
    ASSERT_EQ(World::Current(), nullptr) << "no world is left current between tests";
    Time::SetTimeScale(0);  // a pause pressed while no scene is loaded
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::time(), 0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_FALSE(Time::inFixedStep());
    // The new world becomes current, and from here Time reads from it.
    World world;
    EXPECT_FLOAT_EQ(Time::timeScale(), 1) << "the next world is not left paused";
    world.Frame(0.02f);
    EXPECT_GT(Time::time(), 0);
}
