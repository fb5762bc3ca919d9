/*
 * Chooses the folder for the app's persistent data and creates it on demand. The choice is worked
 * out again at each call, so a new override applies from the next one. DataFolder logs a failure
 * and carries on, while DataFolderProblem returns the reason.
 */
#include "engine/platform/data_folder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/platform/file_io.h"
#include "engine/platform/log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

// Guards gOverride.
std::mutex gMutex;
std::string gOverride;

// "/a//" becomes "/a", but the root "/" stays.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// SDL_GetPrefPath with an empty organisation gives $XDG_DATA_HOME/deadlanes/
// (~/.local/share/deadlanes/); it needs no SDL_Init. When SDL cannot answer
// (no HOME, say) the same place is built by hand, and the working folder is the last resort.
std::string SystemPrefPath() {
    if (char* p = SDL_GetPrefPath("", "deadlanes")) {
        // Copied before SDL's buffer is freed.
        std::string path = p;
        SDL_free(p);
        return path;
    }
    // A variable set to nothing counts as unset.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return JoinPath(xdg, "deadlanes");
    if (const char* home = std::getenv("HOME"); home && *home)
        return JoinPath(JoinPath(home, ".local/share"), "deadlanes");
    return "deadlanes-data";
}

std::string ChosenFolder() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gOverride.empty()) {
            folder = gOverride;
        } else if (const char* env = std::getenv("DEADLANES_DATA_DIR"); env && *env) {
            folder = env;
        } else {
            folder = SystemPrefPath();
        }
    }
    return WithoutTrailingSeparator(folder);
}

}  // namespace

std::string DataFolder() {
    std::string folder = ChosenFolder();
    // The path is returned even after a failure, so later writes there can fail too.
    if (!MakeDirectories(folder)) Log::Error("Cannot create the data folder " + folder);
    return folder;
}

std::string DataFolderProblem() {
    const std::string folder = ChosenFolder();
    std::error_code ec;
    // With ec given, a missing folder does not throw; it fails both tests below and is created.
    const fs::file_status st = fs::status(folder, ec);
    if (fs::is_directory(st)) return "";
    if (fs::exists(st)) return folder + " is a file, not a folder";
    fs::create_directories(folder, ec);
    // The folder itself is checked, since create_directories also returns false when it already
    // existed.
    if (fs::is_directory(folder)) return "";
    return folder + " cannot be created" + (ec ? " (" + ec.message() + ")" : "");
}

void SetDataFolderOverride(const std::string& path) {
    std::lock_guard<std::mutex> lock(gMutex);
    gOverride = path;
}

}  // namespace engine
