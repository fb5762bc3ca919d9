#pragma once
// The app's private persistent data folder: saves, prefs.json, settings.json, logs.
// Chosen in this order: SetDataFolderOverride (the --data-dir flag), the environment variable
// DEADLANES_DATA_DIR, then SDL_GetPrefPath (on Linux ~/.local/share/deadlanes/).
#include <string>

namespace engine {

// The folder, created when missing; never ends with a separator.
std::string DataFolder();
// "" clears the override.
void SetDataFolderOverride(const std::string& path);

}  // namespace engine
