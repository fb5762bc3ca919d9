#pragma once
// Reads content/animations/*.json: animation clips (asset kind "animclip") and animator
// controllers (kind "animator"). Loaded after sprites and sounds, which clips name.
//
// A file holds "clips" and "controllers", each an object by name:
//   { "clips": {
//       "ZombieWalk": { "length": 1.2, "loop": true,
//         "tracks": [
//           { "path": "Body/LeftThighRb", "property": "rotation", "keys": [[0, 20], [0.6, -20],
//           [1.2, 20]] }, { "path": "KickCollider", "property": "active", "keys": [[0, false],
//           [0.1, true], [0.3, false]] }, { "path": "Body/HeadRb", "property": "color", "keys":
//           [[0, "#ffffff"], [0.1, "#ff8080"]] }, { "path": "Body/HeadRb", "property": "sprite",
//           "keys": [[0, "ZombieHead"], [0.6, "ZombieHeadOpen"]] }, { "path": "", "property":
//           "position", "keys": [[0, [0, 0]], [0.6, [0, 0.05]], [1.2, [0, 0]]],
//             "interpolation": "constant" } ],
//         "events": [ { "time": 0.3, "method": "PlayRandomFootStepAudio" },
//                     { "time": 0.9, "method": "PlayAudio", "sound": "Footstep2" },
//                     { "time": 1.0, "method": "SetStoryState", "arg": 101 },
//                     { "time": 1.1, "method": "Grab", "object": "Body/HeadRb" } ] } },
//     "controllers": {
//       "Zombie": {
//         "parameters": { "speed": { "type": "float", "default": 1 }, "isTouchPlayer": "bool",
//         "vomit": "trigger" }, "defaultState": "Walk", "states": { "Walk": { "clip": "ZombieWalk",
//         "speedParameter": "speed" },
//                     "Bite": { "clip": "ZombieBite", "speed": 1.2 } },
//         "transitions": [
//           { "from": "Walk", "to": "Bite", "when": ["isTouchPlayer"], "duration": 0.1 },
//           { "from": "Bite", "to": "Walk", "when": [["isTouchPlayer", "IfNot"]], "exitTime": 1,
//           "duration": 0.2 }, { "from": "Any", "to": "Vomit", "when": ["vomit"], "duration": 0.05,
//           "canTransitionToSelf": false } ] } } }
// Properties: positionX, positionY, position ([x, y] values), rotation, scaleX, scaleY, scale,
// active, color (colour values), alpha, sprite (sprite names or null), and offsetX, offsetY,
// offset, rotationOffset, which add to the pose the object had when the animator bound it. Keys are
// [time, value] or
// {"time", "value", "constant"}; "interpolation": "constant" makes every key of a track hold.
// Conditions: "param" (If), ["param", "IfNot"], ["param", "Greater" | "Less" | "Equals" |
// "NotEqual", number]. "from": "Any" is a transition from any state. Every problem is reported
// as "FILE: /clips/Name/tracks/2/keys: what was expected".
#include <string>
#include <utility>
#include <vector>

namespace engine {

class AnimationLibrary {
  public:
    // Loads every file of the folder's animations/ subfolder in sorted order. Returns the number of
    // clips and controllers added.
    static int LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors);
    // The same for texts given directly (tests): pairs of file name and JSON text.
    static int LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                         std::vector<std::string>& errors);
};

}  // namespace engine
