#pragma once
// The app's private persistent data folder: saves, prefs.json, settings.json, logs.
// Chosen in this order: SetDataFolderOverride (the --data-dir flag), the environment variable
// DEADLANES_DATA_DIR, then SDL_GetPrefPath (on Linux ~/.local/share/deadlanes/).
#include <string>

namespace engine {

// The folder, created when missing; never ends with a separator.
std::string DataFolder();
// What keeps the chosen folder from serving as the data folder ("/x is a file, not a folder",
// "/x cannot be created: Permission denied"), or "" when it is a folder or could be created.
// A start checks this once, so that a bad --data-dir stops the run at once.
std::string DataFolderProblem();
// "" clears the override.
void SetDataFolderOverride(const std::string& path);

}  // namespace engine
