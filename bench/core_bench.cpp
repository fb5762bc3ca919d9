// Cost of the object model: copying a ragdoll-sized template, and a frame over many components.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/content.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class BenchLimb : public Component {
    DL_COMPONENT(BenchLimb)
  public:
    float health = 100, damageRatio = 1;
    // The template text fills this with a path from its root, such as "/Limb3/Blood", and the list
    // below likewise.
    Ref<GameObject> blood;
    std::vector<Ref<BenchLimb>> children;
    int updates = 0;
    // The names passed here are the keys the template's JSON uses; renaming one means changing
    // RagdollTemplate too.
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        v("health", health);
        v("damageRatio", damageRatio);
        v("blood", blood);
        v("children", children);
    }
    void OnUpdate() override { ++updates; }
    void OnFixedUpdate() override { health -= 0.001f; }
};
DL_REGISTER_COMPONENT(BenchLimb, void)

// A root with 11 limbs of two objects each (limb and its blood overlay), like a zombie.
std::string RagdollTemplate() {
    // Each pass adds one limb with its Blood child. With the root that makes 1 + 11 * 2 = 23
    // objects, and 1 + 11 = 12 BenchLimb components, the numbers both benchmarks put in their
    // labels.
    std::string children;
    for (int i = 0; i < 11; ++i) {
        if (i) children += ",";
        children += R"({ "name": "Limb)" + std::to_string(i) +
                    R"(", "position": [0.1, 0.2], "rotation": 10,
            "components": [ { "type": "BenchLimb", "blood": "/Limb)" +
                    std::to_string(i) + R"(/Blood" } ],
            "children": [ { "name": "Blood" } ] })";
    }
    return R"({ "name": "Zed", "components": [ { "type": "BenchLimb", "children": ["/Limb0", "/Limb1", "/Limb2"] } ],
                "children": [ )" +
           children + "] }";
}

void BM_InstantiateRagdoll(benchmark::State& state) {
    World world;
    GameObject* tmpl = world.content().AddTemplateText("Bench/Zed", RagdollTemplate());
    for (auto _ : state) {
        GameObject* copy = world.Instantiate(tmpl, Vec3(1, 2), 0);
        benchmark::DoNotOptimize(copy);
        world.Destroy(copy);
        // The zero-length frame is part of the measured iteration: it lets the world finish with
        // the destroyed copy while no game time passes, so the result covers a copy's whole life
        // and not just its creation.
        world.Frame(0);
    }
    state.SetLabel("23 objects, 12 components per copy");
}
BENCHMARK(BM_InstantiateRagdoll)->Unit(benchmark::kMicrosecond);

void BM_FrameOverRagdolls(benchmark::State& state) {
    World world;
    GameObject* tmpl = world.content().AddTemplateText("Bench/Zed", RagdollTemplate());
    for (int i = 0; i < state.range(0); ++i)
        world.Instantiate(tmpl, Vec3(static_cast<float>(i), 0), 0);
    // One frame runs before timing, so work done only on the copies' first frame stays out of the
    // result.
    world.Frame(1.0f / 60);
    for (auto _ : state) world.Frame(1.0f / 60);
    // 12 components per copy: 20 copies give 240, and 300 give 3600.
    state.SetLabel(std::to_string(state.range(0) * 12) + " components");
}
BENCHMARK(BM_FrameOverRagdolls)->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WorldPositionOfDeepChild(benchmark::State& state) {
    World world;
    GameObject* o = world.CreateObject("R");
    // Each new object becomes the parent of the next, so o ends as the tenth "C", with ten
    // ancestors above it.
    for (int i = 0; i < 10; ++i) o = world.CreateObject("C", o);
    float x = 0;
    for (auto _ : state) {
        // Turning the direct parent before every read makes o's cached place stale; without it the
        // loop would time only repeated reads of an unchanged position.
        o->parent()->SetLocalRotation(x += 0.1f);  // dirties the chain below
        benchmark::DoNotOptimize(o->position());
    }
}
BENCHMARK(BM_WorldPositionOfDeepChild);

}  // namespace
