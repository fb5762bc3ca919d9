// Where a slow frame's time went: the world's split names the phase, the component class and the
// copies made; the run's frame statistics keep the spread and the slowest frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/frame_stats.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Sleeps in its frame hook and, once, copies a small tree (a root with two children).
class SlowUpdater : public Component {
    DL_COMPONENT(SlowUpdater)
  public:
    Ref<GameObject> copyOnce;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        v("copyOnce", copyOnce);
    }
    void OnUpdate() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (GameObject* t = copyOnce.get()) {
            copyOnce = {};
            Destroy(Instantiate(t, Vec3{}, 0));
        }
    }
};
DL_REGISTER_COMPONENT(SlowUpdater, void)

TEST(FrameSplit, NamesThePhaseTheClassAndTheCopiesOfAFrame) {
    World world;
    GameObject* tree = world.CreateObject("Tree");
    world.CreateObject("A", tree);
    world.CreateObject("B", tree);
    tree->SetActive(false);
    auto* slow = world.CreateObject("Slow")->AddComponent<SlowUpdater>();
    slow->copyOnce = tree;
    world.Frame(1 / 60.f);  // objects made before the first frame count there

    world.SetHookTiming(true);
    slow->copyOnce = tree;
    world.Frame(1 / 60.f);
    const FrameSplit& s = world.lastFrameSplit();
    EXPECT_GE(s.update, 3.0);
    EXPECT_EQ(s.instantiated, 1);
    EXPECT_EQ(s.objectsCreated, 3);
    EXPECT_EQ(s.objectsRemoved, 3);  // the copy goes at the end of the same frame
    EXPECT_EQ(s.fixedSteps, 1);
    ASSERT_EQ(s.systemMs.size(), world.systems().size());
    bool named = false;
    for (auto& [cls, ms] : s.hookMs)
        if (cls && cls->name == "SlowUpdater") named = ms >= 3.0;
    EXPECT_TRUE(named);

    world.SetHookTiming(false);
    world.Frame(1 / 60.f);
    EXPECT_TRUE(world.lastFrameSplit().hookMs.empty());
    EXPECT_EQ(world.lastFrameSplit().instantiated, 0);
}

// A frame that took long advances the game by the most one frame may: the next one does not run
// the physics of all the time that passed.
TEST(FrameSplit, ASlowFrameRunsNoMoreStepsThanTheMostOneFrameAdvances) {
    World world;
    world.SetMaxFrameTime(0.1f);
    world.Frame(0.5f);
    EXPECT_EQ(world.lastFrameSplit().fixedSteps, 5);
    EXPECT_NEAR(world.time(), 0.1f, 1e-5f);
    world.Frame(0.02f);
    EXPECT_EQ(world.lastFrameSplit().fixedSteps, 1);
    world.SetMaxFrameTime(0);  // never less than one step
    world.Frame(0.5f);
    EXPECT_EQ(world.lastFrameSplit().fixedSteps, 1);
}

TEST(FrameStats, SpreadAndSlowestFramesOfARun) {
    World world;
    deadlanes::FrameStats stats(2);
    // 97 smooth frames, a stutter, a freeze, and one just under the stutter mark.
    for (int i = 0; i < 97; ++i) stats.Record(world, 5.0, 4.0);
    stats.Record(world, 40.0, 39.0);
    stats.Record(world, 33.0, 32.0);
    stats.Record(world, 120.0, 118.0);

    EXPECT_EQ(stats.frames(), 100);
    EXPECT_NEAR(stats.Percentile(0.5), 5.0, 0.06);
    EXPECT_NEAR(stats.Percentile(0.98), 33.0, 0.06);
    EXPECT_NEAR(stats.Percentile(0.99), 40.0, 0.06);
    EXPECT_DOUBLE_EQ(stats.Percentile(1.0), 120.0);
    EXPECT_EQ(stats.FramesOver(33.35), 2);
    EXPECT_EQ(stats.FramesOver(100), 1);
    ASSERT_EQ(stats.slowest().size(), 2u);
    EXPECT_DOUBLE_EQ(stats.slowest()[0].ms, 120.0);
    EXPECT_DOUBLE_EQ(stats.slowest()[1].ms, 40.0);
    EXPECT_NE(stats.Report().find("2 over 33 ms, 1 over 100 ms"), std::string::npos);

    // The summary a run wrote keeps what it had and gains the frame times.
    std::string path = ::testing::TempDir() + "frame_stats_summary.json";
    { std::ofstream(path) << R"({"result":"finished","slowestFrameMs":120})"; }
    ASSERT_TRUE(stats.AddToSummary(path));
    auto j = nlohmann::json::parse(std::ifstream(path));
    EXPECT_EQ(j["result"], "finished");
    EXPECT_NEAR(j["p99FrameMs"].get<double>(), 40.0, 0.06);
    EXPECT_EQ(j["frameTimes"]["over100Ms"], 1);
    EXPECT_EQ(j["frameTimes"]["slowest"].size(), 2u);
    EXPECT_DOUBLE_EQ(j["frameTimes"]["slowest"][0]["ms"].get<double>(), 120.0);

    { std::ofstream(path) << "not json"; }
    EXPECT_FALSE(stats.AddToSummary(path));
    std::remove(path.c_str());
    EXPECT_FALSE(stats.AddToSummary(path));
}

}  // namespace

TEST(FrameStats, SlowFrameListLengthFromTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        size_t listed;
    } cases[] = {{nullptr, 0}, {"", 0},   {"12", 12}, {"5000", 1000},
                 {"0", 0},     {"-3", 0}, {"abc", 0}, {"5x", 0}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("DEADLANES_SLOW_FRAMES", c.value, 1);
        else
            unsetenv("DEADLANES_SLOW_FRAMES");
        testing::internal::CaptureStderr();
        size_t listed = deadlanes::SlowFramesFromEnvironment();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(listed, c.listed) << (c.value ? c.value : "(unset)");
        bool bad = c.value && *c.value && c.listed == 0;
        EXPECT_EQ(said.find("DEADLANES_SLOW_FRAMES: expected a whole number") != std::string::npos,
                  bad)
            << (c.value ? c.value : "(unset)") << ": " << said;
    }
    unsetenv("DEADLANES_SLOW_FRAMES");
}
