// The interface's costs: one layout and pointer pass over the demo screen, a whole frame of it
// drawn offscreen, rich-text layout and number formats.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "build_info.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/data_folder.h"
#include "engine/render/render_system.h"
#include "engine/text/number_format.h"
#include "engine/text/rich_text.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_layout.h"
#include "support/game_content.h"

using namespace engine;

namespace {

using deadlanes::testing::kContentFolder;

// Builds the UI demo scene ready for timing. The content folder and the data folder override are
// set before the systems are installed and the scene loads, and the data folder points into the
// system's temp directory. The caller picks the render backend, so one setup serves both the
// undrawn and the drawn benchmark.
struct DemoWorld {
    World world;
    explicit DemoWorld(RenderBackend backend) {
        deadlanes::testing::LoadGameAssets();
        SetDataFolderOverride(
            (std::filesystem::temp_directory_path() / "deadlanes_ui_bench").string());
        EngineOptions o;
        o.headless = true;
        o.render = backend;
        o.contentFolder = kContentFolder;
        world.content().SetFolder(kContentFolder);
        InstallSystems(world, o);
        world.LoadSceneNow("UiDemo");
        // Three frames, 0.05 s of game time, run here so that first-frame work stays out of the
        // timed loops.
        for (int i = 0; i < 3; ++i) world.Frame(1 / 60.0f);
    }
};

void BM_UiDemoLayoutAndPointers(benchmark::State& state) {
    DemoWorld demo(RenderBackend::None);
    // Fetched after the demo world is built and used unchecked, so the constructor must have left
    // a current event system.
    ui::EventSystem* es = ui::EventSystem::current();
    size_t elements = 0;
    for (auto _ : state) {
        es->layout().Update(demo.world, 1280, 720);
        es->ProcessPointer(-1, {300, 500}, false);
        // Overwritten on each pass, so the counter reports the last pass's element count, not a
        // sum.
        elements = es->layout().elements().size();
    }
    state.counters["graphics"] = static_cast<double>(elements);
}
BENCHMARK(BM_UiDemoLayoutAndPointers)->Unit(benchmark::kMicrosecond);

void BM_UiDemoFrameOffscreen(benchmark::State& state) {
    DemoWorld demo(RenderBackend::Offscreen);
    for (auto _ : state) {
        // World update and drawing are both inside the timed loop, so the result is their sum.
        demo.world.Frame(1 / 60.0f);
        RenderSystem::Current()->DrawFrame();
    }
}
BENCHMARK(BM_UiDemoFrameOffscreen)->Unit(benchmark::kMillisecond);

void BM_RichTextLayout(benchmark::State& state) {
    const std::string text =
        "<size=30><color=#AAA>M686 revolver</color></size>\nA heavy six-shot revolver. Slow, loud "
        "and reliable.\n\n"
        "<color=#777>Type:</color> Weapon\n<color=#777>Weight:</color> "
        "1.2KG\n<color=#777>Damage:</color> 30 - 45\n"
        "<color=#777>Rate of fire:</color> 120\n<color=#777>Penetration:</color> 2";
    for (auto _ : state) {
        // Parsing is timed together with the layout.
        RichText r = ParseRichText(text, 22, Color::White());
        benchmark::DoNotOptimize(ui::LayoutText(r, 1.5f, false, 600));
    }
}
BENCHMARK(BM_RichTextLayout)->Unit(benchmark::kMicrosecond);

void BM_FormatNumber(benchmark::State& state) {
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumber(v, "n0"));
        benchmark::DoNotOptimize(FormatNumber(0.756, "P0"));
        // Changes the first input each time (1234567.891, then 1234568.891); the percentage stays
        // constant. One iteration covers both formats.
        v += 1;
    }
}
BENCHMARK(BM_FormatNumber);

}  // namespace
