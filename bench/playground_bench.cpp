// The playground's settings panel in the real scene: its first opening (the set-up of every
// control from the record, a tile for every catalogue entry, a row for every zombie kind and the
// restart of the waves) and one change of the equipment, which dresses and arms the character
// anew.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/do.h"
#include "data/save_load.h"
#include "engine/core/content.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "playground/playground_setting.h"
#include "support/game_content.h"
#include "support/headless_world.h"

using namespace engine;
using namespace deadlanes;
namespace fs = std::filesystem;

namespace {

using deadlanes::testing::kContentFolder;

struct Playground {
    fs::path data;
    std::unique_ptr<World> world;
    Playground() {
        static bool loaded = false;
        if (!loaded) {
            std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
            deadlanes::testing::LoadGameLayers(errors);
            loaded = true;
        }
        data = fs::temp_directory_path() / "deadlanes_bench_playground";
        fs::remove_all(data);
        fs::create_directories(data);
        SetDataFolderOverride(data.string());
        Settings::Reset();
        Prefs::Reload();
        SaveLoad::Reset();
        DO::Reset();
        DO::Player().reachedDay = 10;  // every kind has its slider
        Input::Reset();
        Random::Seed(1);
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
        world->LoadSceneNow("PlaygroundGame");
        for (int i = 0; i < 3; ++i) world->Frame(1 / 60.0f);
    }
    ~Playground() {
        world.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
};

double Ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A new panel from its template, set up and opened: what the first press of the Menu key costs.
void BM_PlaygroundFirstOpen(benchmark::State& state) {
    Playground pg;
    GameObject* panelTemplate = pg.world->content().LoadTemplate("Ui/PlaygroundPanel");
    size_t tiles = 0, kinds = 0;
    for (auto _ : state) {
        GameObject* copy = pg.world->Instantiate(panelTemplate);
        auto* panel = copy->GetComponent<PlaygroundSetting>();
        auto t0 = std::chrono::steady_clock::now();
        panel->Init();
        panel->SettingCheck();
        panel->Open();
        state.SetIterationTime(Ms(t0) / 1000);
        tiles = panel->itemList->childCount();
        kinds = panel->zombieList->childCount();
        panel->Close();
        pg.world->Destroy(copy);
        pg.world->Frame(1 / 60.0f);
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["kinds"] = static_cast<double>(kinds);
}
BENCHMARK(BM_PlaygroundFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// One change of the primary weapon through the chooser's handler: the record, the slot's
// picture, and the character dressed and armed anew.
void BM_PlaygroundEquipChange(benchmark::State& state) {
    Playground pg;
    PlaygroundSetting* panel = PlaygroundSetting::Instance();
    const char* guns[] = {"M686", "MAC11"};
    int i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        panel->ChangePlayerPrimaryWeapon(guns[i++ % 2]);
        state.SetIterationTime(Ms(t0) / 1000);
        pg.world->Frame(1 / 60.0f);  // the old rig goes at the end of the frame
    }
}
BENCHMARK(BM_PlaygroundEquipChange)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
