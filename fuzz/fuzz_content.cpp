// Content files from outside (mods, damaged installs): the template and scene loader must report
// every problem as a line and never crash or hang, whatever the text. The first byte picks
// whether the rest is read as a template, a scene, or a template another one extends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace {
struct Quiet {
    Quiet() {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        engine::Log::SetSink(nullptr);
        engine::Layers::Reset();
        engine::Layers::SetName(16, "Ground1");
    }
} gQuiet;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    engine::Log::SetConsoleLevel(static_cast<engine::LogLevel>(99));  // nothing on the console
    const uint8_t mode = data[0] % 3;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    engine::World world;
    engine::Content& content = world.content();
    content.SetFolder("/nonexistent-content");
    switch (mode) {
        case 0:
            if (engine::GameObject* t = content.AddTemplateText("Fuzz/T", text))
                world.Instantiate(t, engine::Vec3(1, 2), 30);
            break;
        case 1:
            content.AddSceneText("Fuzz", text);
            world.LoadSceneNow("Fuzz");
            world.Frame(0.02f);
            break;
        default:
            content.AddTemplateText("Fuzz/Base", text);
            content.AddTemplateText(
                "Fuzz/T",
                R"({ "extends": "Fuzz/Base", "name": "X", "children": [ { "name": "A", "extends": "Fuzz/Base" } ] })");
            break;
    }
    return 0;
}
