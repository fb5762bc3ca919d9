// One frame of 100 animated zombies: each animator drives 12 bones (four chains of three, like
// arms and legs) with a looping walk that cross-fades to a second state now and then, and fires a
// footstep event twice a cycle. Time per iteration is the time of one frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/animation_library.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/asset.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

constexpr int kBones = 12;

// "Body/Bone3/Bone4" for bone 4: chains of three under Body.
std::string BonePath(int b) {
    std::string path = "Body";
    // The loop starts at the first bone of b's chain, b - b % 3, so bone 5 gives 5 - 2 = 3 and the
    // path "Body/Bone3/Bone4/Bone5". The hierarchy built in the benchmark must keep the same
    // shape, or the tracks name bones that do not exist.
    for (int i = b - b % 3; i <= b; ++i) path += "/Bone" + std::to_string(i);
    return path;
}

// Returns one named member of the "clips" object without outer braces, so the caller joins clips
// with commas. Each rotation track starts and ends at -swing, which keeps the loop from jumping
// when it wraps at 1.2 s.
std::string ClipJson(const std::string& name, float swing) {
    std::string tracks;
    auto s = [](float v) { return std::to_string(v); };
    for (int b = 0; b < kBones; ++b) {
        if (!tracks.empty()) tracks += ",";
        std::string path = "\"" + BonePath(b) + "\"";
        tracks += "{\"path\": " + path + ", \"property\": \"rotation\", \"keys\": [[0, " +
                  s(-swing) + "], [0.3, " + s(swing) + "], [0.6, " + s(-swing) +
                  "], [0.9, 0], [1.2, " + s(-swing) + "]]}";
        // Picks bones 0, 4 and 8: one in each used chain, at the first, second and third place in
        // it.
        if (b % 4 == 0)
            tracks += ",{\"path\": " + path +
                      ", \"property\": \"positionY\", \"keys\": [[0, 0], [0.6, 0.05], [1.2, 0]]}";
    }
    return "\"" + name + "\": {\"length\": 1.2, \"loop\": true, \"tracks\": [" + tracks +
           "], \"events\": [{\"time\": 0.3, \"method\": \"Step\"}, {\"time\": 0.9, \"method\": "
           "\"Step\"}]}";
}

class Feet : public Component {
    DL_COMPONENT(Feet)
  public:
    // The name must match the "method" of the events written by ClipJson.
    static void RegisterMethods(MethodTable<Feet>& m) { m.Add("Step", &Feet::Step); }
    void Step() { ++steps; }
    int steps = 0;
};
DL_REGISTER_COMPONENT(Feet, void)

void BM_HundredAnimatorsTwelveBones(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count, so
    // each call starts from an empty asset store.
    Assets::Clear();
    std::vector<std::string> errors;
    std::string json =
        "{\"clips\": {" + ClipJson("Walk", 25) + "," + ClipJson("Shamble", 40) +
        "}, \"controllers\": {\"Zombie\": {\"parameters\": {\"slow\": \"bool\"},"
        "\"states\": {\"Walk\": {\"clip\": \"Walk\"}, \"Shamble\": {\"clip\": \"Shamble\"}},"
        "\"transitions\": [{\"from\": \"Walk\", \"to\": \"Shamble\", \"when\": [\"slow\"], "
        "\"duration\": 0.25},"
        "{\"from\": \"Shamble\", \"to\": \"Walk\", \"when\": [[\"slow\", \"IfNot\"]], "
        "\"duration\": 0.25}]}}}";
    AnimationLibrary::LoadTexts({{"bench.json", json}}, errors);
    if (!errors.empty()) {
        state.SkipWithError(errors.front().c_str());
        return;
    }
    {
        // The enclosing block destroys the world before the last Assets::Clear, so the animators
        // are gone before the controller they use.
        World world;
        world.AddSystem<AnimationSystem>();
        std::vector<Animator*> animators;
        for (int z = 0; z < 100; ++z) {
            GameObject* root = world.CreateObject("Zombie" + std::to_string(z));
            root->SetLocalPosition(Vec2(z * 0.5f, 0));
            GameObject* body = world.CreateObject("Body", root);
            GameObject* parent = body;
            for (int b = 0; b < kBones; ++b) {
                // Every third bone hangs from Body and the others from the bone before: 0, 1, 2
                // form one chain, then 3 starts the next.
                GameObject* bone =
                    world.CreateObject("Bone" + std::to_string(b), b % 3 == 0 ? body : parent);
                bone->SetLocalPosition(Vec2(0.1f, 0.2f));
                parent = bone;
            }
            root->AddComponent<Feet>();
            auto* a = root->AddComponent<Animator>();
            a->controller = AnimatorController::Find("Zombie");
            animators.push_back(a);
        }
        GameObject* probe = world.Roots().front()->Find(BonePath(5));
        long frame = 0;
        for (auto _ : state) {
            // Every 90 frames (1.5 s of game time) each third animator, 34 of the 100, gets the
            // other value: true at frame 0, false at 90, true at 180. Both transitions thus get
            // used in a long enough run.
            if (frame % 90 == 0)
                for (size_t i = 0; i < animators.size(); i += 3)
                    animators[i]->SetBool("slow", (frame / 90) % 2 == 0);
            world.Frame(1.0f / 60);
            ++frame;
        }
        // Setup never rotates a bone, so a probe still at 0 is taken to mean that the tracks did
        // not reach it, and the timing is rejected.
        if (!probe || probe->localRotation() == 0) state.SkipWithError("the bones were not driven");
    }
    Assets::Clear();
}
BENCHMARK(BM_HundredAnimatorsTwelveBones)->Unit(benchmark::kMillisecond);

}  // namespace
