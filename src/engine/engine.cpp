/*
 * Collects subsystem factories as they register and later runs them to fill a world.
 * InstallSystems sorts by order number first, since static initialisers in different .cpp files
 * run in no fixed sequence. The last options and the screenshot writer stay in process-wide
 * variables.
 */
#include "engine/engine.h"

#include <algorithm>
#include <vector>

#include "engine/core/world.h"

namespace engine {
namespace {
struct Entry {
    std::string name;
    int order;
    SystemFactory factory;
};
// A local static, because a registrar may run before this file's own globals are constructed.
std::vector<Entry>& Factories() {
    static std::vector<Entry> f;
    return f;
}
EngineOptions gOptions;
}  // namespace

void RegisterSystemFactory(const char* name, int order, SystemFactory factory) {
    Factories().push_back({name, order, std::move(factory)});
}

void InstallSystems(World& world, const EngineOptions& options) {
    gOptions = options;
    // A copy, so the registered list keeps its sequence and can serve another world.
    auto list = Factories();
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (Entry& e : list)
        if (auto system = e.factory(world, options)) world.AdoptSystem(std::move(system));
}

const EngineOptions& CurrentEngineOptions() {
    return gOptions;
}

namespace {
std::function<bool(const std::string&)>& ScreenshotWriter() {
    static std::function<bool(const std::string&)> w;
    return w;
}
}  // namespace

void SetScreenshotWriter(std::function<bool(const std::string& pngPath)> writer) {
    ScreenshotWriter() = std::move(writer);
}

bool WriteScreenshot(const std::string& pngPath) {
    auto& w = ScreenshotWriter();
    // Calling an empty std::function would throw, hence the test.
    return w ? w(pngPath) : false;
}

}  // namespace engine
