#pragma once
// Reads the sprite recipes of content/sprites/*.json into the asset store (kind "sprite").
//
// A file is an object of sprites by name, plus an optional "palette" of named colours that any
// file may use as "@name":
//   { "palette": { "skin": "#8fb07a" },
//     "ZombieHead": { "shape": "roundedRectangle", "size": [0.42, 0.5], "pivot": [0.5, 0.15],
//                     "fill": "@skin", "outline": "#26301f", "outlineWidth": 0.025,
//                     "cornerRadius": 0.4, "gradient": { "to": "#6d8c5c", "direction": "vertical"
//                     }, "marks": [ { "shape": "circle", "center": [0.7, 0.62], "size": [0.16,
//                     0.12],
//                                  "fill": "#f4f0d8" } ] },
//     "ZombieHeadPale": { "extends": "ZombieHead", "fill": "#b9c4a5" } }
// Shapes: rectangle, roundedRectangle, circle, capsule, polygon ("points": [[x, y], ...] as
// fractions of the box). "extends" copies another sprite (of any file) and overrides its keys.
#include <string>
#include <vector>

namespace engine {

class SpriteLibrary {
  public:
    // Loads every file of the folder's sprites/ subfolder in sorted order; problems are appended
    // as "FILE: /Name/key: what was expected". Returns the number of sprites added.
    static int LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors);
    // The same for texts given directly (tests): pairs of file name and JSON text.
    static int LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                         std::vector<std::string>& errors);
};

}  // namespace engine
