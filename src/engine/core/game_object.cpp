/*
 * Keeps a tree of objects whose world matrices are worked out on demand: a transform setter marks
 * the object and everything below it stale, and the next worldMatrix() call rebuilds it, parents
 * first. World z is a plain sum kept beside the matrix, so worldZ_ may be read only after
 * worldMatrix() on the same object. Active flags work the other way, being pushed down at once,
 * with the objects that flipped reported to the world in one call. Objects and parents hold plain
 * pointers, while components are handed to the world to own.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() = default;

uint64_t GameObject::layerEntries_[32] = {};

void GameObject::SetLayer(int layer) {
    layer = std::clamp(layer, 0, 31);
    // Counts arrivals only: setting the layer an object already has adds nothing. The clamp comes
    // first, so 40 is counted as 31.
    if (layer != layer_) ++layerEntries_[layer];
    layer_ = layer;
}

bool GameObject::keptAcrossScenes() const {
    return world_->IsKeptAcrossScenes(this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (isTemplate_) return;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    std::vector<GameObject*> changed;
    UpdateActiveInHierarchy(parentActive, changed);
    // One flag serves the whole list: a subtree can only flip the way its top did, since a child
    // under an inactive parent was already inactive. The list is empty when an inactive parent
    // hides the change.
    if (!changed.empty()) world_->OnActiveChanged(changed, changed.front()->activeInHierarchy_);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>& changed) {
    bool now = parentActive && activeSelf_ && !isTemplate_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        changed.push_back(this);
    }
    for (GameObject* c : children_) c->UpdateActiveInHierarchy(now, changed);
}

void GameObject::MarkTransformDirtyNow() {
    worldDirty_ = true;
    // The new stamp is unread, so further moves can return early in MarkTransformDirty until
    // someone reads a stamp here or below.
    stampRead_ = false;
    stamp_ = world_->NextTransformStamp();
    for (GameObject* c : children_) c->MarkTransformDirty();
}

void GameObject::UpdateWorldMatrix() const {
    // The sine and cosine of the local rotation are kept: a limb carried by its parent, or
    // moved without turning, needs none.
    if (!(localRotation_ == sinCosOf_)) {
        // sinCosOf_ starts as NaN, which equals nothing, so the first call gets here even for a
        // rotation of 0.
        float r = localRotation_ * kDeg2Rad;
        cos_ = std::cos(r);
        sin_ = std::sin(r);
        sinCosOf_ = localRotation_;
    }
    Mat2D local = Mat2D::TRS(localPosition_.xy(), sin_, cos_, localScale_.xy());
    if (parent_) {
        // This must come before the next line, as it also refreshes the parent's worldZ_. With the
        // parent at z 2 and a local z of 0.5 the sum is 2.5; scale plays no part.
        world_matrix_ = parent_->worldMatrix() * local;
        worldZ_ = parent_->worldZ_ + localPosition_.z;
    } else {
        world_matrix_ = local;
        worldZ_ = localPosition_.z;
    }
    worldDirty_ = false;
}

void GameObject::SetPosition(Vec3 p) {
    if (!parent_) {
        SetLocalPosition(p);
        return;
    }
    Vec2 local = parent_->worldMatrix().Inverse().Apply(p.xy());
    parent_->worldMatrix();
    SetLocalPosition(Vec3(local, p.z - parent_->worldZ_));
}

void GameObject::SetPosition(Vec2 p) {
    // The world z as position() gives it, without working out this object's own matrix, which
    // the move makes stale at once (the physics writes back every moving limb each step).
    float z = localPosition_.z;
    if (parent_) {
        parent_->worldMatrix();  // brings its world z up to date
        z = parent_->worldZ_ + localPosition_.z;
    }
    SetPosition(Vec3(p, z));
}

float GameObject::rotation() const {
    Vec2 x = worldMatrix().XAxis();
    return NormalizeAngle360(std::atan2(x.y, x.x) * kRad2Deg);
}

// Going through SetRight undoes the parents' transform and this object's own mirroring, so that
// rotation() gives the angle back.
void GameObject::SetRotation(float degrees) {
    Vec2 dir{std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)};
    SetRight(dir);
}

void GameObject::SetRight(Vec2 dir) {
    // Without a direction atan2 would still answer 0 and turn the object. The limit is on the
    // squared length, so it means a length under 1e-6.
    if (dir.SqrLength() < 1e-12f) return;
    // The local x axis before scaling must map onto dir: u = A^-1 dir, flipped when our own
    // x scale is negative.
    Vec2 u = dir;
    if (parent_) u = parent_->worldMatrix().Inverse().ApplyVector(dir);
    // With no parent, x scale -1 and dir (1, 0), u becomes (-1, 0): half a turn, which the
    // negative scale mirrors back to the right.
    if (localScale_.x < 0) u = -u;
    SetLocalRotation(std::atan2(u.y, u.x) * kRad2Deg);
}

Vec2 GameObject::right() const {
    return worldMatrix().XAxis().Normalized();
}
Vec2 GameObject::up() const {
    return worldMatrix().YAxis().Normalized();
}

Vec2 GameObject::lossyScale() const {
    const Mat2D& m = worldMatrix();
    float sx = m.XAxis().Length(), sy = m.YAxis().Length();
    // Lengths carry no sign, and a mirrored matrix doesn't tell which axis was flipped, so x takes
    // it: a local scale of (2, -3) on a root reads as (-2, 3).
    if (m.Determinant() < 0) sx = -sx;
    return {sx, sy};
}

Vec2 GameObject::TransformDirection(Vec2 local) const {
    return worldMatrix().ApplyVector(local).Normalized();
}

void GameObject::MarkStampRead() const {
    // The parents learn that a stamp below them was read (those above a read one know already).
    for (const GameObject* o = this; o && !o->stampRead_; o = o->parent_) o->stampRead_ = true;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // Copied while the old parent is still attached; after the switch this matrix could no longer
    // be worked out.
    Mat2D oldWorld = worldMatrix();
    Vec3 oldPos = position();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else {
        world_->OnRootChanged(this, false);
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    else
        world_->OnRootChanged(this, true);
    if (worldPositionStays) {
        // Chosen so that the new parent's matrix times local gives oldWorld again.
        Mat2D local = parent_ ? parent_->worldMatrix().Inverse() * oldWorld : oldWorld;
        float sx = local.XAxis().Length(), sy = local.YAxis().Length();
        if (local.Determinant() < 0) {
            // Keep a reflection in x, as facing is done with a negative x scale.
            sx = -sx;
        }
        float angle = std::atan2(local.b, local.a) * kRad2Deg;
        // With a negative x scale the x axis points backwards, so it is negated before the angle
        // is taken. For an x axis of (-2, 0) in a mirrored matrix this gives scale -2 and angle 0,
        // not 180.
        if (sx < 0) angle = std::atan2(-local.b, -local.a) * kRad2Deg;
        localPosition_ =
            Vec3(local.Translation(), oldPos.z - (parent_ ? parent_->position().z : 0));
        localRotation_ = angle;
        localScale_ = Vec3(sx, sy, localScale_.z);
    }
    // The fields were written directly, so one marking covers them all. It also clears the read
    // marks throughout this subtree, which matters because the new parents were never told of
    // them. It can't return early, as worldMatrix() above left the object clean.
    MarkTransformDirty();
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    if (isTemplate_ || (parent_ && parent_->isTemplate_)) return;
    std::vector<GameObject*> changed;
    UpdateActiveInHierarchy(parentActive, changed);
    if (!changed.empty()) world_->OnActiveChanged(changed, changed.front()->activeInHierarchy_);
}

int GameObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The object is already out of the list, so index counts among the others: moving A to 2 in A
    // B C gives B C A, and 9 would do the same.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

GameObject* GameObject::FindDeep(std::string_view name) {
    if (name_ == name) return this;
    for (GameObject* c : children_)
        if (GameObject* f = c->FindDeep(name)) return f;
    return nullptr;
}

// Takes the first child that matches each part and never goes back to try a second one of the same
// name. Empty parts are skipped, so "a//b" equals "a/b" and an empty path gives this object.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (GameObject* c : cur->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

std::string GameObject::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
    const ComponentClass* cls = ComponentRegistry::Find(typeName);
    if (!cls || !cls->create) return nullptr;
    return AttachComponent(cls->create());
}

// c must not be null. The owner is set before the world takes the component over, and the world's
// attach call comes last, when the component can already be found in components_.
Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    world_->AdoptComponent(std::move(c));
    components_.push_back(raw);
    world_->OnComponentAttached(raw);
    return raw;
}

}  // namespace engine
