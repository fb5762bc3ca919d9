/*
 * Keeps one table of layer names and collision masks for the whole process. The masks stay
 * symmetric: bit b of masks[a] always equals bit a of masks[b], so either order of a pair gives
 * the same answer. Loading resets the table, then applies names before collisions, because the
 * collision lists refer to layers by name. Bad entries are reported and skipped, so a failed load
 * can still leave the good ones in force.
 */
#include "engine/core/layers.h"

#include <nlohmann/json.hpp>

#include "engine/platform/json_util.h"

namespace engine {
namespace {
struct LayerTable {
    std::string names[Layers::kCount];
    uint32_t masks[Layers::kCount];
    uint64_t revision = 1;
    LayerTable() { Reset(); }
    void Reset() {
        for (auto& n : names) n.clear();
        names[0] = "Default";
        for (auto& m : masks) m = 0xffffffffu;
        // Raised, not set back to 1, so that anyone who remembers an earlier number notices the
        // reset.
        ++revision;
    }
};
LayerTable& T() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static LayerTable t;
    return t;
}
const std::string kEmpty;
}  // namespace

int Layers::NameToLayer(const std::string& name) {
    // Unnamed layers hold an empty string, so without this check an empty name would match the
    // first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (T().names[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    // The result is a reference, so the out-of-range case needs a string that outlives the call.
    return layer >= 0 && layer < kCount ? T().names[layer] : kEmpty;
}

void Layers::SetName(int layer, const std::string& name) {
    if (layer >= 0 && layer < kCount) T().names[layer] = name;
}

bool Layers::Collides(int a, int b) {
    // Also keeps the shift below 32, past which it would be undefined.
    if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
    return (T().masks[a] >> b) & 1u;
}

void Layers::SetCollides(int a, int b, bool collide) {
    if (a < 0 || a >= kCount || b < 0 || b >= kCount) return;
    if (collide) {
        // Both directions are written to keep the masks symmetric: for layers 3 and 5, bit 5 of
        // masks[3] and bit 3 of masks[5].
        T().masks[a] |= 1u << b;
        T().masks[b] |= 1u << a;
    } else {
        T().masks[a] &= ~(1u << b);
        T().masks[b] &= ~(1u << a);
    }
    ++T().revision;
}

uint32_t Layers::CollisionMask(int layer) {
    return layer >= 0 && layer < kCount ? T().masks[layer] : 0;
}

uint64_t Layers::revision() {
    return T().revision;
}

void Layers::Reset() {
    T().Reset();
}

bool Layers::Load(const std::string& contentFolder, std::vector<std::string>& errors) {
    std::string file = contentFolder + "/layers.json";
    nlohmann::ordered_json doc;
    // When the file can't be loaded, the table in use stays as it was.
    if (!LoadJsonFile(file, doc, errors)) return false;
    Reset();
    // The caller's list may already hold errors; only those added from here on make the result
    // false.
    size_t before = errors.size();
    if (doc.contains("names")) {
        if (!doc["names"].is_object()) {
            errors.push_back(file + ": /names: expected an object of layer numbers to names");
        } else {
            for (auto& [key, value] : doc["names"].items()) {
                int layer = -1;
                try {
                    // stoi throws on text that is no number or is too large; layer then stays -1
                    // and is reported below.
                    layer = std::stoi(key);
                } catch (...) {
                }
                if (layer < 0 || layer >= kCount || !value.is_string()) {
                    errors.push_back(file + ": /names/" + key +
                                     ": expected a layer number 0-31 with a name");
                    continue;
                }
                SetName(layer, value.get<std::string>());
            }
        }
    }
    if (doc.contains("collisions")) {
        if (!doc["collisions"].is_object()) {
            errors.push_back(file + ": /collisions: expected an object of layer names to lists");
        } else {
            uint32_t allowed[kCount];
            // A layer without a list keeps all bits set, so it allows every other.
            for (auto& a : allowed) a = 0xffffffffu;
            for (auto& [key, value] : doc["collisions"].items()) {
                int layer = NameToLayer(key);
                if (layer < 0 || !value.is_array()) {
                    std::string known;
                    for (int n = 0; n < kCount; ++n)
                        if (!LayerToName(n).empty())
                            known += (known.empty() ? "" : ", ") + LayerToName(n);
                    errors.push_back(
                        file + ": /collisions/" + key +
                        (layer < 0
                             ? ": '" + key + "' is not a layer name (known: " + known + ")"
                             : ": expected a list of layer names, got " + JsonTypeName(value)));
                    continue;
                }
                // Having a list means starting from nothing, so an empty list makes the layer
                // collide with no other.
                allowed[layer] = 0;
                for (auto& other : value) {
                    int o = other.is_string() ? NameToLayer(other.get<std::string>()) : -1;
                    if (o < 0) {
                        errors.push_back(file + ": /collisions/" + key + ": unknown layer " +
                                         other.dump());
                        continue;
                    }
                    allowed[layer] |= 1u << o;
                }
            }
            // Merges the one-sided lists. If layer 16 lists only 3, and 0 and 3 have no lists, 16
            // and 3 collide, but 16 and 0 don't: 0 allows 16, yet bit 0 of allowed[16] is clear.
            for (int a = 0; a < kCount; ++a) {
                T().masks[a] = 0;
                for (int b = 0; b < kCount; ++b)
                    if (((allowed[a] >> b) & 1u) && ((allowed[b] >> a) & 1u))
                        T().masks[a] |= 1u << b;
            }
            // The masks were written directly, not through SetCollides, so the revision has to be
            // raised here.
            ++T().revision;
        }
    }
    return errors.size() == before;
}

}  // namespace engine
