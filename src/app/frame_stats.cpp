/*
 * Measures how long a run's frames take and explains the worst of them. Each recorded frame goes
 * into a histogram of 0.05 ms steps, from which percentiles and over-limit counts are read later,
 * so memory does not grow with the run's length. A frame slow enough for the bounded slowest list
 * also gets a snapshot of the world's time split, its drawing figures and the game's state.
 * Recording has to follow the world's frame, because the snapshot reads the world's last-frame
 * figures. The JSON and text reports break the snapshots down with the same helpers and change
 * nothing.
 */
#include "app/frame_stats.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "campaign/campaign_game.h"
#include "engine/core/component_class.h"
#include "engine/core/game_object.h"
#include "engine/render/render_system.h"

namespace deadlanes {

namespace {

// "engine::PhysicsSystem" -> "PhysicsSystem".
std::string SystemName(const engine::System& system) {
    const char* mangled = typeid(system).name();
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If it fails, the
    // mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Counts the object itself plus its descendants, by recursion: a root with two children, one of
// which has a child of its own, gives 4. The pointer must not be null.
size_t CountTree(const engine::GameObject* o) {
    size_t n = 1;
    for (const engine::GameObject* c : o->children()) n += CountTree(c);
    return n;
}

// Built while the frame is being recorded, since the wave, the zombie list and the object tree
// will have moved on by the time a report is printed. It walks the whole object tree, so Record
// calls it just for frames that enter the slowest list.
std::string Context(engine::World& world) {
    size_t objects = 0;
    for (engine::GameObject* root : world.Roots()) objects += CountTree(root);
    char buf[200];
    if (CampaignGame* game = CampaignGame::Instance()) {
        // The playground's waves never end, so it has no total to show.
        std::string where = game->isPlayground
                                ? "playground, wave " + std::to_string(game->waveCount)
                                : "day " + std::to_string(game->day) + ", wave " +
                                      std::to_string(game->waveCount) + "/" +
                                      std::to_string(game->waveTotal);
        std::snprintf(buf, sizeof buf, "%s, %zu live zombies, %zu objects", where.c_str(),
                      game->zombies.size(), objects);
    } else
        std::snprintf(buf, sizeof buf, "scene %s, %zu objects", world.activeScene().c_str(),
                      objects);
    return buf;
}

double Round2(double v) {
    return std::round(v * 100) / 100;
}

// The split's parts over 0.05 ms, largest first, as (name, ms).
std::vector<std::pair<std::string, double>> Parts(const SlowFrame& f,
                                                  const std::vector<std::string>& systemNames) {
    // Before small entries are dropped, the parts add up to the whole frame. With ms 40, worldMs
    // 30 and 28 ms in the named parts, outsideWorld is 10 and unaccounted is 2. Instantiate and
    // hook times are not among the parts; the reports show them separately.
    const engine::FrameSplit& s = f.split;
    std::vector<std::pair<std::string, double>> parts = {
        {"starts", s.starts},          {"fixedHooks", s.fixedHooks}, {"update", s.update},
        {"schedules", s.schedules},    {"lateUpdate", s.lateUpdate}, {"removals", s.removals},
        {"sceneChange", s.sceneChange}};
    // Times and names are matched by index. A system without a recorded name shows as, for
    // example, system3.
    for (size_t i = 0; i < s.systemMs.size(); ++i)
        parts.emplace_back(i < systemNames.size() ? systemNames[i] : "system" + std::to_string(i),
                           s.systemMs[i]);
    // Summed before the two derived entries are appended, or they would count themselves.
    double inside = 0;
    for (auto& p : parts) inside += p.second;
    parts.emplace_back("outsideWorld", f.ms - f.worldMs);
    parts.emplace_back("unaccounted", f.worldMs - inside);
    // The absolute value keeps a clearly negative remainder visible, which means the parts
    // measured more than the total; it sorts to the end.
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](auto& p) { return std::fabs(p.second) < 0.05; }),
                parts.end());
    std::stable_sort(parts.begin(), parts.end(),
                     [](auto& a, auto& b) { return a.second > b.second; });
    return parts;
}

// The n costliest component classes. The class pointers are followed here, at report time, so the
// classes must outlive the recorded frames.
std::vector<std::pair<std::string, double>> TopHooks(const engine::FrameSplit& s, size_t n) {
    std::vector<std::pair<std::string, double>> hooks;
    for (auto& [cls, ms] : s.hookMs) hooks.emplace_back(cls ? cls->name : "?", ms);
    std::sort(hooks.begin(), hooks.end(), [](auto& a, auto& b) { return a.second > b.second; });
    if (hooks.size() > n) hooks.resize(n);
    return hooks;
}

}  // namespace

size_t SlowFramesFromEnvironment() {
    const char* text = std::getenv("DEADLANES_SLOW_FRAMES");
    if (!text || !*text) return 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // The whole text must be a number: "10x" stops at the x and is rejected, as are 0 and
    // negatives. Large values are capped, so 5000 gives a list of 1000.
    if (end && *end == '\0' && n > 0) return static_cast<size_t>(std::min(n, 1000L));
    std::fprintf(stderr,
                 "DEADLANES_SLOW_FRAMES: expected a whole number of 1 or more, got '%s'; no "
                 "slow-frame list is printed (unset it, or give e.g. DEADLANES_SLOW_FRAMES=10)\n",
                 text);
    return 0;
}

FrameStats::FrameStats(size_t keepSlowest) : keep_(keepSlowest) {}

void FrameStats::Record(engine::World& world, double frameMs, double worldMs) {
    ++frames_;
    slowestMs_ = std::max(slowestMs_, frameMs);
    // A 16.72 ms frame lands in bucket 334, which covers 16.70 to 16.75. Zero or negative times go
    // to bucket 0, since casting a negative double to size_t is undefined, and long frames are
    // clamped into the last bucket.
    size_t bucket = frameMs <= 0 ? 0 : static_cast<size_t>(frameMs / kStepMs);
    ++histogram_[std::min(bucket, kBuckets)];

    // With nothing to keep, the histogram is still filled. This test must come before the next
    // one: an empty list would match a keep_ of 0, and back() on an empty vector is undefined.
    if (keep_ == 0) return;
    // Once the list is full, a frame has to beat its last entry. Most of the snapshot's cost is
    // avoided this way, and on a tie the earlier frame stays.
    if (slowest_.size() == keep_ && frameMs <= slowest_.back().ms) return;
    SlowFrame f;
    f.frame = world.frameCount();
    f.gameSeconds = world.time();
    f.ms = frameMs;
    f.worldMs = worldMs;
    f.split = world.lastFrameSplit();
    f.context = Context(world);
    // Drawing figures are copied just for the window backend. Otherwise drawn stays false and both
    // reports leave the drawing section out.
    if (auto* rs = world.GetSystem<engine::RenderSystem>();
        rs && rs->backend() == engine::RenderBackend::Window) {
        f.drawn = true;
        f.render = rs->lastStats();
    }
    // The list is sorted by falling time, so the comparison is reversed: this finds the first
    // entry shorter than the new frame. A new 30 ms frame in 40, 30, 20 goes after the existing
    // 30.
    auto at = std::upper_bound(slowest_.begin(), slowest_.end(), frameMs,
                               [](double ms, const SlowFrame& s) { return ms > s.ms; });
    slowest_.insert(at, std::move(f));
    // The list holds one entry too many for a moment; the shortest is dropped.
    if (slowest_.size() > keep_) slowest_.pop_back();
    // The names are kept as strings, so reports need no world. They are rebuilt when the number of
    // systems changes rather than for each kept frame.
    if (systemNames_.size() != world.systems().size()) {
        systemNames_.clear();
        for (auto& s : world.systems()) systemNames_.push_back(SystemName(*s));
    }
}

double FrameStats::Percentile(double fraction) const {
    if (frames_ == 0) return 0;
    // The rank of the wanted frame, counted from the fastest: half of 5 frames is 2.5, so the
    // third. The clamp keeps the rank between the first and last frame for fractions outside 0 to
    // 1.
    long want = static_cast<long>(std::ceil(fraction * static_cast<double>(frames_)));
    want = std::clamp(want, 1L, frames_);
    long seen = 0;
    for (size_t i = 0; i < kBuckets; ++i) {
        seen += histogram_[i];
        // The answer is the bucket's upper edge, 16.75 for bucket 334, but not more than the
        // slowest frame seen, so a percentile cannot exceed the maximum.
        if (seen >= want) return std::min(static_cast<double>(i + 1) * kStepMs, slowestMs_);
    }
    // The rank lies in the overflow bucket, which has no upper edge.
    return slowestMs_;
}

long FrameStats::FramesOver(double ms) const {
    long n = 0;
    size_t first = static_cast<size_t>(ms / kStepMs);  // buckets wholly over ms
    // For 100 ms the sum starts at bucket 2000. It includes the overflow bucket, hence <= here
    // where Percentile has <.
    for (size_t i = first; i <= kBuckets; ++i) n += histogram_[i];
    return n;
}

nlohmann::ordered_json FrameStats::ToJson() const {
    nlohmann::ordered_json j;
    j["frames"] = frames_;
    j["medianMs"] = Round2(Percentile(0.5));
    j["p99Ms"] = Round2(Percentile(0.99));
    j["p999Ms"] = Round2(Percentile(0.999));
    j["slowestMs"] = Round2(slowestMs_);
    j["over33Ms"] = FramesOver(33.35);
    j["over100Ms"] = FramesOver(100);
    auto list = nlohmann::ordered_json::array();
    for (const SlowFrame& f : slowest_) {
        nlohmann::ordered_json e;
        e["frame"] = f.frame;
        e["gameSeconds"] = Round2(f.gameSeconds);
        e["ms"] = Round2(f.ms);
        e["context"] = f.context;
        e["fixedSteps"] = f.split.fixedSteps;
        e["instantiated"] = f.split.instantiated;
        e["instantiateMs"] = Round2(f.split.instantiate);
        e["objectsCreated"] = f.split.objectsCreated;
        e["objectsRemoved"] = f.split.objectsRemoved;
        auto parts = nlohmann::ordered_json::object();
        // The ordered JSON object keeps insertion order, so the largest part stays first.
        for (auto& [name, ms] : Parts(f, systemNames_)) parts[name] = Round2(ms);
        e["split"] = parts;
        if (f.drawn) {
            const engine::CanvasStats& r = f.render;
            e["drawing"] = {{"prepareMs", Round2(r.prepareMs)},
                            {"orderMs", Round2(r.orderMs)},
                            {"spritesMs", Round2(r.spritesMs)},
                            {"spritesMade", r.spritesMade},
                            {"layersMs", Round2(r.layersMs)},
                            {"camerasMs", Round2(r.camerasMs)},
                            {"overlaysMs", Round2(r.overlaysMs)},
                            {"presentMs", Round2(r.presentMs)},
                            {"drawCalls", r.drawCalls},
                            {"quads", r.quads},
                            {"layers", r.layers},
                            {"layersRedrawn", r.layersRedrawn},
                            {"layersAddedTo", r.layersAddedTo}};
        }
        // Without hook timings the key is left out rather than written as an empty object.
        if (!f.split.hookMs.empty()) {
            auto hooks = nlohmann::ordered_json::object();
            for (auto& [name, ms] : TopHooks(f.split, 6)) hooks[name] = Round2(ms);
            e["hooks"] = hooks;
        }
        list.push_back(e);
    }
    j["slowest"] = list;
    return j;
}

// Formats piece by piece into one buffer; snprintf cuts a piece that is too long instead of
// overrunning it.
std::string FrameStats::Report() const {
    std::ostringstream out;
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "frame times over %ld frames: median %.2f ms, 99%% %.2f ms, 99.9%% %.2f ms, "
                  "slowest %.1f ms; %ld over 33 ms, %ld over 100 ms\n",
                  frames_, Percentile(0.5), Percentile(0.99), Percentile(0.999), slowestMs_,
                  FramesOver(33.35), FramesOver(100));
    out << buf;
    for (const SlowFrame& f : slowest_) {
        std::snprintf(buf, sizeof buf,
                      "  frame %ld at %.2f s: %.1f ms (%s; %d fixed steps, %d copies %.1f ms, "
                      "%d objects made, %d removed)\n",
                      f.frame, f.gameSeconds, f.ms, f.context.c_str(), f.split.fixedSteps,
                      f.split.instantiated, f.split.instantiate, f.split.objectsCreated,
                      f.split.objectsRemoved);
        out << buf << "    ";
        for (auto& [name, ms] : Parts(f, systemNames_)) {
            std::snprintf(buf, sizeof buf, "%s %.1f  ", name.c_str(), ms);
            out << buf;
        }
        out << "\n";
        if (f.drawn) {
            const engine::CanvasStats& r = f.render;
            std::snprintf(buf, sizeof buf,
                          "    drawing: prepare %.1f  order %.1f  sprites %.1f (%d made)  layers "
                          "%.1f (%d, %d redrawn, %d added to)  cameras %.1f (%d calls, %d quads)  "
                          "overlays %.1f  present %.1f\n",
                          r.prepareMs, r.orderMs, r.spritesMs, r.spritesMade, r.layersMs, r.layers,
                          r.layersRedrawn, r.layersAddedTo, r.camerasMs, r.drawCalls, r.quads,
                          r.overlaysMs, r.presentMs);
            out << buf;
        }
        auto hooks = TopHooks(f.split, 6);
        if (!hooks.empty()) {
            out << "    hooks: ";
            for (auto& [name, ms] : hooks) {
                std::snprintf(buf, sizeof buf, "%s %.1f  ", name.c_str(), ms);
                out << buf;
            }
            out << "\n";
        }
    }
    return out.str();
}

bool FrameStats::AddToSummary(const std::string& path) const {
    nlohmann::ordered_json summary;
    {
        std::ifstream in(path);
        if (!in) return false;
        // With exceptions off, bad JSON yields a discarded value. That is not an object, so the
        // check below returns false and the file is left as it was.
        summary = nlohmann::ordered_json::parse(in, nullptr, false);
    }
    if (!summary.is_object()) return false;
    // Assignment replaces members of the same name and leaves the summary's other members in
    // place.
    summary["p99FrameMs"] = Round2(Percentile(0.99));
    summary["frameTimes"] = ToJson();
    std::ofstream out(path, std::ios::trunc);
    out << summary.dump() << "\n";
    return static_cast<bool>(out);
}

}  // namespace deadlanes
