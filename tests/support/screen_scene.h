#pragma once
// A fixture for the campaign's screens: a fresh data folder, the game's content and a headless
// world that loads the real scene files. Scenes the screens lead to can be replaced by a stub, so
// a test sees where a screen went without running the next one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/do.h"
#include "data/save_load.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/render/sprite.h"
#include "engine/text/localization.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"

namespace deadlanes::testing {

class ScreenScene : public FreshDataFolder {
  protected:
    void SetUp() override {
        FreshDataFolder::SetUp();
        LoadAssetsOnce();
        engine::Localization::SetLanguage("en");
        engine::Input::Reset();
        engine::Random::Seed(7);
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
    }
    void TearDown() override {
        world.reset();
        engine::Input::Reset();
        FreshDataFolder::TearDown();
    }
    static void LoadAssetsOnce() {
        std::vector<std::string> errors = LoadGameAssets();
        LoadGameLayers(errors);
        for (auto& e : errors) ADD_FAILURE() << e;
    }
    // The scene stands in for a screen this test does not run.
    void Stub(const std::string& scene) {
        world->content().AddSceneText(scene, R"({"objects": [{"name": "Stub)" + scene + R"("}]})");
    }
    void Open(const std::string& scene) {
        ASSERT_TRUE(world->LoadSceneNow(scene)) << scene;
        for (auto& e : world->content().errors()) ADD_FAILURE() << e;
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1 / 60.0f);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    // Runs until the scene changes (a fade takes a fraction of a second), at most `s` seconds.
    std::string NextScene(float s = 3) {
        std::string now = world->activeScene();
        for (int i = 0; i < static_cast<int>(s * 60) && world->activeScene() == now; ++i)
            world->Frame(1 / 60.0f);
        return world->activeScene();
    }
    engine::GameObject* Obj(const std::string& path) {
        size_t slash = path.find('/');
        engine::GameObject* root = world->Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        return root->Find(path.substr(slash + 1));
    }
    template <class T>
    T* Get(const std::string& path) {
        engine::GameObject* o = Obj(path);
        EXPECT_TRUE(o) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }
    static void SaveCampaign() { SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()); }
    static void SavePlayer() { SaveLoad::SaveString("Player", DO::Player().ToJson()); }
    // The records as a new run reads them from disk.
    static CampaignModel CampaignOnDisk() {
        return CampaignModel::FromJson(SaveLoad::LoadString("Campaign").value_or("")).value();
    }
    static PlayerModel PlayerOnDisk() {
        return PlayerModel::FromJson(SaveLoad::LoadString("Player").value_or("")).value();
    }

    std::unique_ptr<engine::World> world;
};

}  // namespace deadlanes::testing
