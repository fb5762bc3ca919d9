// The player's own settings.json and the preferences file are outside text: whatever they hold,
// reading them must never crash, hang or abort, and a refused file must say why in one line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "build_info.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "deadlanes-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    Folder() = tmpl;
    engine::MakeDirectories(tmpl + "/content");
    // The shipped defaults, so overrides are checked against the real keys, kinds and ranges.
    auto defaults = engine::ReadTextFile(DEADLANES_SOURCE_CONTENT_DIR "/settings.json");
    if (!defaults || !engine::WriteTextFileAtomic(tmpl + "/content/settings.json", *defaults))
        std::abort();
    engine::SetDataFolderOverride(tmpl + "/data");
    engine::MakeDirectories(tmpl + "/data");
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(Folder(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& root = Folder();

    // As the data folder's settings.json: accepted, or refused with one line per problem.
    if (!engine::WriteTextFileAtomic(root + "/data/settings.json", text)) std::abort();
    std::vector<std::string> errors;
    bool ok = engine::Settings::Load(root + "/content", "", &errors);
    if (ok != errors.empty()) __builtin_trap();
    for (const std::string& e : errors)
        if (e.empty() || e.find('\n') != std::string::npos) __builtin_trap();
    // Whatever was accepted reads back in range (the window size has one).
    int width = engine::Settings::GetInt("windowWidth", 1280);
    if (width < 320 || width > 7680) __builtin_trap();

    // As prefs.json: a damaged file is set aside and the store starts empty.
    if (!engine::WriteTextFileAtomic(root + "/data/prefs.json", text)) std::abort();
    engine::Prefs::Reload();
    (void)engine::Prefs::GetInt("volume", 0);
    (void)engine::Prefs::GetString("name", "");
    for (const auto& entry : std::filesystem::directory_iterator(root + "/data")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("prefs.json.damaged-", 0) == 0) std::filesystem::remove(entry.path());
    }
    return 0;
}
