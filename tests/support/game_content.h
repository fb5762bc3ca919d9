#pragma once
// The game's content folder in the source tree, and the assets and layers the tests and
// benchmarks make from it. The assets (sprites, sounds, animations, terms) take a while to make,
// so they are made once and kept, and made again only after something cleared them or made
// another folder's.
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/layers.h"
#include "engine/text/localization.h"

namespace deadlanes::testing {

inline const std::string kContentFolder = std::string(DEADLANES_SOURCE_DIR) + "/content";

// The problems met making them (empty when there were none, or when they were in place).
inline std::vector<std::string> LoadGameAssets() {
    std::vector<std::string> errors;
    if (engine::Assets::LoadedFolder() != kContentFolder) {
        engine::Assets::Clear();
        engine::Assets::LoadAll(kContentFolder, errors);
    } else if (engine::Localization::languages().empty()) {
        // The terms load with the assets but are cleared on their own.
        engine::Localization::LoadFolder(kContentFolder, errors);
    }
    return errors;
}

// The layer names and the collision matrix of content/layers.json; false with the problems in
// `errors` when they do not load.
inline bool LoadGameLayers(std::vector<std::string>& errors) {
    return engine::Layers::Load(kContentFolder, errors);
}

}  // namespace deadlanes::testing
