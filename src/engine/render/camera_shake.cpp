/*
 * Keeps one static list of running shakes and sums their fading noise into a view offset. Shake
 * drops finished entries and appends a new one with its own seed; OffsetAt only reads the list, so
 * the same time gives the same offset until the list changes. Start times come from the current
 * world's unscaled clock, so OffsetAt needs times from that same clock.
 */
#include "engine/render/camera_shake.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace engine {
namespace {

struct ActiveShake {
    ShakePreset preset;
    double start;
    uint32_t seed;
};

std::vector<ActiveShake>& Shakes() {
    static std::vector<ActiveShake> s;
    return s;
}
uint32_t gNextSeed = 0x9e3779b9u;

// Smooth value noise in -1..1 from a seed and a position along it.
float Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<float>(x) / 2147483648.0f - 1.0f;
}
float Noise(uint32_t seed, float t) {
    float i = std::floor(t);
    float f = t - i;
    // Adding the same step to k gives the key of the next whole position, so neighbouring segments
    // meet in one value.
    uint32_t k = static_cast<uint32_t>(static_cast<int64_t>(i)) * 0x27d4eb2du + seed;
    float a = Hash(k), b = Hash(k + 0x27d4eb2du);
    float s = f * f * (3 - 2 * f);
    return a + (b - a) * s;
}

double Now() {
    World* w = World::Current();
    return w ? w->unscaledTime() : 0.0;
}

}  // namespace

void CameraShake::Shake(const ShakePreset& preset) {
    if (preset.strength <= 0 || preset.duration <= 0) return;
    auto& list = Shakes();
    double now = Now();
    // Forget finished shakes; keep the list short when a gun fires every frame.
    std::erase_if(list, [now](const ActiveShake& s) { return now - s.start >= s.preset.duration; });
    // New entries are appended, so the front one is the oldest; at most 16 remain after the push.
    if (list.size() >= 16) list.erase(list.begin());
    gNextSeed = gNextSeed * 1664525u + 1013904223u;
    list.push_back({preset, now, gNextSeed});
}

Vec2 CameraShake::OffsetAt(double time) {
    Vec2 sum;
    for (const ActiveShake& s : Shakes()) {
        double age = time - s.start;
        if (age < 0 || age >= s.preset.duration) continue;
        float life = static_cast<float>(age / s.preset.duration);
        float decay = (1 - life) * (1 - life);
        float t = static_cast<float>(age) * std::max(s.preset.frequency, 0.1f);
        // Strength 2 halfway through its life has decay 0.25, so amp is 2 * 0.05 * 0.25 = 0.025
        // world units.
        float amp = s.preset.strength * kUnitsPerStrength * decay;
        sum += Vec2{Noise(s.seed, t), Noise(s.seed ^ 0x5bd1e995u, t + 17.3f)} * amp;
    }
    return sum;
}

Vec2 CameraShake::CurrentOffset() {
    return OffsetAt(Now());
}

int CameraShake::activeCount() {
    double now = Now();
    int n = 0;
    for (const ActiveShake& s : Shakes())
        if (now - s.start < s.preset.duration) ++n;
    return n;
}

void CameraShake::Reset() {
    Shakes().clear();
}

}  // namespace engine
