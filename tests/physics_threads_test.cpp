// The step's work on worker threads: the pool runs every piece of a job once, and a step over piles
// of bodies on separate grounds gives the same bodies and the same hooks, in the same order, on any
// number of threads as on the calling thread alone, and as the physics library's own step did.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/worker_pool.h"

using namespace engine;

TEST(WorkerPool, RunsEveryPieceOnceForAnyNumberOfThreads) {
    for (int threads : {0, 1, 3}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.concurrency(), threads + 1);
        for (int count : {0, 1, 2, 7, 1000}) {
            // Many jobs in a row, as a step posts them: none may lose or repeat a piece, nor
            // run a piece of the job before.
            for (int job = 0; job < 50; ++job) {
                std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
                struct Context {
                    std::vector<std::atomic<int>>* runs;
                } context{&runs};
                pool.Run(
                    count,
                    [](int i, void* c) {
                        auto* ctx = static_cast<Context*>(c);
                        (*ctx->runs)[static_cast<size_t>(i)].fetch_add(1);
                    },
                    &context);
                int wrong = 0;
                for (auto& r : runs) wrong += r.load() != 1;
                ASSERT_EQ(wrong, 0) << threads << " threads, " << count << " pieces, job " << job;
            }
        }
    }
}

#if defined(__linux__)
// A process started under `taskset -c 0,1` may use two cores whatever the machine has: the pool's
// default must count those, or three threads would spin on two cores.
TEST(WorkerPool, CountsTheCoresTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) allowed.push_back(cpu);
    EXPECT_EQ(WorkerPool::UsableCores(), CPU_COUNT(&before));
    struct Case {
        size_t cores;
        int most;
        int threads;
    };
    for (const Case& c : {Case{1, 3, 0}, Case{2, 3, 1}, Case{2, 0, 0}}) {
        if (allowed.size() < c.cores) continue;  // a machine of one core tries what it can
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < c.cores; ++i) CPU_SET(allowed[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(WorkerPool::UsableCores(), static_cast<int>(c.cores));
        EXPECT_EQ(WorkerPool::DefaultThreads(c.most), c.threads)
            << c.cores << " cores, at most " << c.most;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}
#endif

namespace {

std::string* gHooks = nullptr;

class ThreadsHookLog : public Component {
    DL_COMPONENT(ThreadsHookLog)
  public:
    void OnCollisionEnter(const Collision& c) override { Note("+", c.collider); }
    void OnCollisionExit(const Collision& c) override { Note("-", c.collider); }
    void Note(const char* what, const Collider* other) {
        if (gHooks) *gHooks += gameObject()->name() + what + other->gameObject()->name() + " ";
    }
};
DL_REGISTER_COMPONENT(ThreadsHookLog, void)

// Four piles of boxes and hinged pairs of discs, each dropped onto a ground of its own (islands
// that share a ground are solved together; piles on different grounds at the same time), and one
// pile spread over two grounds. Once some piles have gone to sleep, a crate is dropped on each:
// it wakes its pile contact by contact (a contact whose bodies both sleep is looked at again once
// an earlier one in the same step has woken one of them).
struct PileRun {
    std::string poses;  // every body's pose at the end, bit for bit
    std::string hooks;  // the contact hooks the bodies heard, in order
    int sleeping = 0;   // bodies asleep before the late drops
};

PileRun RunPiles(int threads) {
    PhysicsSystem::SetWorkerThreads(threads);
    Layers::Reset();
    Random::Seed(11);
    World world;
    world.AddSystem<PhysicsSystem>();
    PileRun run;
    gHooks = &run.hooks;
    std::vector<GameObject*> bodies;
    auto make = [&](const std::string& name, Vec2 at, bool disc) {
        GameObject* o = world.CreateObject(name);
        o->SetLocalPosition(at);
        o->SetLocalRotation(Random::Range(-40.0f, 40.0f));
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetBodyType(BodyType::Dynamic);
        if (disc)
            o->AddComponent<CircleCollider>()->radius = 0.2f;
        else
            o->AddComponent<BoxCollider>()->size = {Random::Range(0.3f, 0.7f), 0.3f};
        o->AddComponent<ThreadsHookLog>();
        bodies.push_back(o);
        return rb;
    };
    for (int g = 0; g < 5; ++g) {
        GameObject* ground = world.CreateObject("G" + std::to_string(g));
        ground->SetLocalPosition(Vec2(g * 6.0f, g == 4 ? -0.5f : 0.0f));
        ground->AddComponent<BoxCollider>()->size = {g == 4 ? 2.5f : 4.0f, 0.2f};
    }
    for (int pile = 0; pile < 4; ++pile)
        for (int i = 0; i < 24; ++i) {
            const Vec2 at{pile * 6.0f + Random::Range(-1.5f, 1.5f), 0.5f + i * 0.35f};
            Rigidbody* rb = make("P" + std::to_string(pile) + "." + std::to_string(i), at, false);
            if (i % 6 == 5) {
                Rigidbody* disc = make(rb->gameObject()->name() + "d", at + Vec2(0.4f, 0), true);
                auto* hinge = disc->gameObject()->AddComponent<HingeJoint>();
                hinge->connectedBody = rb;
            }
        }
    // Falls across the gap between the last two grounds: one island over two of them.
    for (int i = 0; i < 6; ++i)
        make("S" + std::to_string(i), {21.0f + i * 0.45f, 3.0f + i * 0.2f}, false);
    for (int f = 0; f < 350; ++f) world.Frame(0.02f);
    for (GameObject* o : bodies) run.sleeping += o->GetComponent<Rigidbody>()->IsSleeping();
    for (int pile = 0; pile < 4; ++pile)
        make("Late" + std::to_string(pile), {pile * 6.0f, 6.0f}, false);
    for (int f = 0; f < 100; ++f) world.Frame(0.02f);
    char buf[96];
    for (GameObject* o : bodies) {
        std::snprintf(buf, sizeof buf, "%a %a %a|", o->position().x, o->position().y,
                      o->rotation());
        run.poses += buf;
    }
    gHooks = nullptr;
    PhysicsSystem::SetWorkerThreads(-1);
    Layers::Reset();
    return run;
}

uint64_t Fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(PhysicsThreads, PilesComeToRestAlikeOnAnyNumberOfThreads) {
    const PileRun alone = RunPiles(0);
    ASSERT_FALSE(alone.hooks.empty());
    EXPECT_GT(alone.sleeping, 25) << "piles should have gone to sleep before the late drops";
    EXPECT_NE(alone.hooks.find("Late"), std::string::npos) << "the late crates should have landed";
    for (int threads : {1, 3, 7}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const PileRun helped = RunPiles(threads);
        EXPECT_EQ(helped.poses, alone.poses);
        EXPECT_EQ(helped.hooks, alone.hooks);
    }
    // The same run as the physics library's own step gave it before the step was split into
    // pieces for threads (poses and hooks as printed by this test then).
    EXPECT_EQ(Fnv(alone.poses), 0x1be78ea8f31e0fd1ull) << std::hex << Fnv(alone.poses);
    EXPECT_EQ(Fnv(alone.hooks), 0x5ce9f7a0129c69b7ull) << std::hex << Fnv(alone.hooks);
}
