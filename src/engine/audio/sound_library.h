#pragma once
// Reads the sound recipes of content/sounds/*.json into AudioClips (asset kind "audio"). A clip
// is synthesised once, when first needed (audio_clip.h): ahead of time on worker threads once a
// sound device is open (SynthesizeAhead), never in a headless run that plays no samples.
//
// A file is an object of sounds by name. A sound is one layer written in place, or a list of
// "layers" with a master "volume" (0..1, default 0.5), an optional "length" and "loop":
//   { "PistolShot": { "volume": 0.6, "layers": [
//       { "wave": "noise", "frequency": 2200, "sustain": 0.02, "decay": 0.18, "lowPass": 5000,
//         "lowPassSweep": -6, "punch": 0.6 },
//       { "wave": "sine", "frequency": 160, "slide": -3, "sustain": 0.03, "decay": 0.12 } ] },
//     "PistolShotFar": { "extends": "PistolShot", "volume": 0.3 } }
// Layer keys are SoundLayer's fields (sound_recipe.h) by name; "wave" is square, saw, sine,
// triangle or noise; "notes" is a string of space-separated notes. "extends" copies another
// sound (of any file) and replaces the keys given. Unknown keys are errors, so typos show.
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/sound_recipe.h"

namespace engine {

class SoundLibrary {
  public:
    // Loads every file of the folder's sounds/ subfolder in sorted order; problems are appended as
    // "FILE: /Name/key: what was expected". Returns the number of clips added.
    static int LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors);
    // The same for texts given directly (tests): pairs of file name and JSON text.
    static int LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                         std::vector<std::string>& errors);
    // Sound will be heard: every clip loaded so far, and every clip loaded from now on, is
    // synthesised on the worker threads (the longest first) instead of on first need.
    static void SynthesizeAhead();
    // Parses one recipe from JSON text ({ ...layer or layers... }); false with errors on failure.
    static bool ParseRecipe(const std::string& file, const std::string& jsonText, SoundRecipe& out,
                            std::vector<std::string>& errors);
};

}  // namespace engine
