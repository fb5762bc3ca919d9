#pragma once
// Named shared assets made from content at start: sprites, sound clips, animation clips and
// controllers. Each kind has a loader that reads its content folder; fields name assets by name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Asset {
  public:
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

  private:
    std::string name_;
};

class Assets {
  public:
    using Loader =
        std::function<void(const std::string& contentFolder, std::vector<std::string>& errors)>;
    // Registers the loader of a kind (called from static initialisers of the owning subsystem).
    // Loaders run by ascending stage, then by kind name: a kind whose assets name assets of other
    // kinds (animation clips name sprites and sound clips) registers a later stage.
    static void RegisterKind(const std::string& kind, Loader loader, int stage = 0);
    // Runs every kind's loader once (again after Clear).
    static void LoadAll(const std::string& contentFolder, std::vector<std::string>& errors);
    static void Add(const std::string& kind, std::unique_ptr<Asset> asset);
    static const Asset* Find(const std::string& kind, const std::string& name);
    template <class T>
    static const T* Find(const std::string& name) {
        return static_cast<const T*>(Find(T::kAssetKind, name));
    }
    static std::vector<const Asset*> All(const std::string& kind);
    static bool Loaded();
    // The content folder of the last LoadAll since the last Clear ("" when there was none).
    static const std::string& LoadedFolder();
    static void Clear();
};

}  // namespace engine
