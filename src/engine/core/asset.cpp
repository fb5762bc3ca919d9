/*
 * Keeps the loaders and the loaded assets in one process-wide store. Loaders are registered first,
 * then LoadAll runs them in key order, and Find and All read what was handed to Add.
 */
#include "engine/core/asset.h"

#include <map>

namespace engine {
namespace {
struct Store {
    std::map<std::pair<int, std::string>, Assets::Loader> loaders;  // by stage, then kind
    std::map<std::string, std::map<std::string, std::unique_ptr<Asset>>> byKind;
    bool loaded = false;
    std::string folder;  // of the last LoadAll
};
// Built on the first call, so a static initialiser elsewhere can register a loader whatever the
// initialisation order.
Store& S() {
    static Store s;
    return s;
}
}  // namespace

void Assets::RegisterKind(const std::string& kind, Loader loader, int stage) {
    S().loaders[{stage, kind}] = std::move(loader);
}

void Assets::LoadAll(const std::string& contentFolder, std::vector<std::string>& errors) {
    for (auto& [kind, loader] : S().loaders) loader(contentFolder, errors);
    S().loaded = true;
    S().folder = contentFolder;
}

void Assets::Add(const std::string& kind, std::unique_ptr<Asset> asset) {
    // The asset needs its name before this. A second one of the same kind and name destroys the
    // first, so pointers to that one dangle.
    auto& slot = S().byKind[kind][asset->name()];
    slot = std::move(asset);
}

const Asset* Assets::Find(const std::string& kind, const std::string& name) {
    auto k = S().byKind.find(kind);
    if (k == S().byKind.end()) return nullptr;
    auto it = k->second.find(name);
    return it == k->second.end() ? nullptr : it->second.get();
}

std::vector<const Asset*> Assets::All(const std::string& kind) {
    std::vector<const Asset*> out;
    auto k = S().byKind.find(kind);
    if (k != S().byKind.end())
        for (auto& [name, a] : k->second) out.push_back(a.get());
    return out;
}

bool Assets::Loaded() {
    return S().loaded;
}

const std::string& Assets::LoadedFolder() {
    return S().folder;
}

void Assets::Clear() {
    // Loaders stay registered, so LoadAll can run again.
    S().byKind.clear();
    S().loaded = false;
    S().folder.clear();
}

}  // namespace engine
