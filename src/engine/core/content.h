#pragma once
// Content: object trees (templates and scenes) read from JSON files under the content folder.
//
// An object:  { "name": "M686", "extends": "Items/WeaponBase", "tag": "Player", "layer": "Ground1",
//               "active": true, "position": [x, y(, z)], "rotation": deg, "scale": [x, y(, z)],
//               "components": [ { "type": "Weapon", "damage": 30, ... } ],
//               "children": [ { ...object... } ] }
// "extends" starts the object as a copy of another template (whose own references already point
// into the copy); the definition's values then override it: top-level values replace the copy's,
// components are matched by type (in order of occurrence), children without "extends" by name,
// and an entry with "remove": true removes the matched one. A child may extend a template too.
// References: "/" is the file's root, "/Body/Head" a path from it (in scenes the first segment is a
// root object's name); any other string names a template by resource path ("Items/M686").
// Every value resolves in the file it is written in.
// Assets (sprites, clips, ...) are named by their asset name.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

class World;

class Content final : public SceneSource {
  public:
    explicit Content(World& world);
    ~Content();

    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& folder() const override { return folder_; }

    // The template at "Items/M686" (file Items/M686.json), loaded once; nullptr when missing or
    // malformed (the problems are logged and kept in errors()).
    GameObject* LoadTemplate(const std::string& resourcePath);
    // The same, without a log line when the file does not exist (the caller reports it).
    GameObject* LoadTemplateQuietly(const std::string& resourcePath);
    // Every template of a folder ("Items/"), in sorted file-name order.
    std::vector<GameObject*> LoadFolder(const std::string& folder);
    template <class T>
    std::vector<T*> LoadAll(const std::string& folder) {
        std::vector<T*> out;
        for (GameObject* o : LoadFolder(folder))
            if (T* t = o->GetComponent<T>()) out.push_back(t);
        return out;
    }
    // Registers a template from text instead of a file (tests).
    GameObject* AddTemplateText(const std::string& resourcePath, const std::string& jsonText);
    // Builds the scene's root objects with hooks suspended; false when missing or malformed.
    bool BuildScene(const std::string& name, std::vector<GameObject*>& roots) override;
    bool HasScene(const std::string& name) const override;
    void AddSceneText(const std::string& name, const std::string& jsonText);
    std::vector<std::string> SceneNames() const;

    // Loads every template and scene and returns every problem found.
    std::vector<std::string> CheckAll();
    const std::vector<std::string>& errors() const { return errors_; }
    // Whether each problem is also logged as it is found (on by default; a caller that prints
    // errors() itself turns it off, so that no problem is printed twice).
    void SetLogProblems(bool on) { logProblems_ = on; }
    void ClearErrors() { errors_.clear(); }
    void AddError(const std::string& e);
    // Forgets loaded templates (their objects are removed).
    void Clear();

    // Objects nest at most this deep in one file (the game's deepest tree has 8 levels), and
    // at most this many templates build on one another through "extends".
    static constexpr int kMaxObjectDepth = 64;
    static constexpr size_t kMaxExtendsChain = 64;

  private:
    struct Impl;
    World& world_;
    std::string folder_;
    std::vector<std::string> errors_;
    int quietMissing_ = 0;
    bool logProblems_ = true;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
