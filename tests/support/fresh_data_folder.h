#pragma once
// A test fixture whose data folder is a new empty temporary folder: the save store, the records,
// the preferences and the settings all start from nothing and are forgotten afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/do.h"
#include "data/save_load.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"

namespace deadlanes::testing {

class FreshDataFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        engine::SetDataFolderOverride(dir_);
        Forget();
    }
    void TearDown() override {
        Forget();
        engine::SetDataFolderOverride("");
        engine::Prefs::Reload();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // What a new run of the game starts with: only what is on disk.
    static void Forget() {
        engine::Settings::Reset();
        engine::Prefs::Reload();
        SaveLoad::Reset();
        DO::Reset();
    }
    std::string dir_;
};

}  // namespace deadlanes::testing
