#pragma once
// An object of the world: name, tag, layer, active flag, a transform in a tree, components.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class Component;
class World;

class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Handle handle() const { return handle_; }
    World& world() const { return *world_; }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // How many times an object was moved onto a layer with SetLayer, over all worlds (a cache
    // of what is on a layer knows from it whether it may be stale).
    static uint64_t LayerEntries(int layer) { return layerEntries_[layer & 31]; }
    void SetLayer(int layer);

    // Active flags: activeSelf is this object's own; activeInHierarchy also needs every parent.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // Template objects (loaded from content) never run hooks; copies of them do.
    bool IsTemplate() const { return isTemplate_; }
    // Objects marked by World::KeepAcrossScenes survive scene loads.
    bool keptAcrossScenes() const;

    // Transform, local to the parent. Rotation is degrees about z.
    Vec3 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        MarkTransformDirty();
    }
    void SetLocalPosition(Vec2 p) { SetLocalPosition(Vec3(p, localPosition_.z)); }
    void SetLocalRotation(float degrees) {
        localRotation_ = degrees;
        MarkTransformDirty();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        MarkTransformDirty();
    }
    void SetLocalScale(Vec2 s) { SetLocalScale(Vec3(s, localScale_.z)); }

    // World transform: a 2D affine matrix that may include a reflection (negative scale faces
    // an object the other way).
    // The transform reads and writes below are inline up to their common case (a clean matrix,
    // a stamp read before, an object dirty already): the physics reads and writes every limb
    // each step.
    const Mat2D& worldMatrix() const {
        if (worldDirty_) UpdateWorldMatrix();
        return world_matrix_;
    }
    Vec3 position() const {
        const Mat2D& m = worldMatrix();
        return {m.tx, m.ty, worldZ_};
    }
    void SetPosition(Vec3 p);
    void SetPosition(Vec2 p);  // keeps the world z
    // World rotation: the angle of the object's mirrored-or-not x axis.
    float rotation() const;
    void SetRotation(float degrees);
    Vec2 right() const;  // unit world x axis
    Vec2 up() const;     // unit world y axis
    // Turns the object so that its x axis points along dir (nothing when dir is zero).
    void SetRight(Vec2 dir);
    Vec2 lossyScale() const;
    Vec2 TransformPoint(Vec2 local) const { return worldMatrix().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return worldMatrix().Inverse().Apply(world); }
    Vec2 TransformDirection(Vec2 local) const;
    // Increases whenever this object's or a parent's transform changes.
    uint64_t transformStamp() const {
        if (!stampRead_) MarkStampRead();
        return stamp_;
    }

    // Tree.
    GameObject* parent() const { return parent_; }
    // Keeps the world position, rotation and scale unless worldPositionStays is false.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    int siblingIndex() const;
    void SetSiblingIndex(int index);
    // Child by path ("Body/PutbackPos"), direct children first; nullptr when absent.
    GameObject* Find(std::string_view path) const;
    // The first object of that name at any depth below, depth first, this object included.
    GameObject* FindDeep(std::string_view name);
    bool IsChildOf(const GameObject* ancestor) const;  // true also for the object itself
    GameObject* root();
    // Path from the root ("Root/Body/Head").
    std::string Path() const;

    // Components.
    const std::vector<Component*>& components() const { return components_; }
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    Component* AddComponentByName(const std::string& typeName);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

  private:
    friend class World;
    friend class ContentBuilder;
    GameObject(World* world, std::string name);
    void MarkTransformDirty() {
        // Already dirty, and no stamp here or below read since: everything below is dirty too
        // (an object's matrix is worked out only after its parents') and unread. Marking it
        // again would tell nobody anything.
        if (worldDirty_ && !stampRead_) return;
        MarkTransformDirtyNow();
    }
    void MarkTransformDirtyNow();
    void UpdateWorldMatrix() const;
    void MarkStampRead() const;
    void UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>& changed);
    Component* AttachComponent(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    // What a transform change or a world matrix touches comes first, to share cache lines.
    World* world_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    uint64_t stamp_ = 1;
    mutable Mat2D world_matrix_;
    mutable float worldZ_ = 0;
    mutable bool worldDirty_ = true;
    // The stamp of this object or of one below it was read since this one was last marked.
    mutable bool stampRead_ = false;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    Vec3 localPosition_;
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    mutable float sinCosOf_ = std::numeric_limits<float>::quiet_NaN();  // cos_, sin_ are of it
    mutable float cos_ = 1, sin_ = 0;
    int layer_ = 0;
    static uint64_t layerEntries_[32];
    bool destroyed_ = false;  // marked for removal at the end of the frame
    int sceneId_ = 0;
    Handle handle_;
    std::vector<Component*> components_;
    std::string name_;
    std::string tag_ = "Untagged";
};

}  // namespace engine

#include "engine/core/game_object_inl.h"
