/*
 * Owns one world's game objects and components, runs their life-cycle hooks and drives the frame.
 * Both kinds sit in slot tables and are named by a handle of slot index and generation, so a
 * handle to something removed resolves to null. A component passes through created, enabled and
 * started, with flags on it that keep a step from repeating. Destroy and the scene requests only
 * queue work, which Frame carries out after rendering, removals before scene changes. Copies and
 * scene builds run with hooks suspended; ActivateTree then wakes the finished tree, so its hooks
 * find references and placement already settled.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <chrono>
#include <typeinfo>
#include <unordered_map>
#include <variant>

#include "engine/core/asset.h"
#include "engine/core/curve.h"
#include "engine/core/event.h"
#include "engine/platform/log.h"

namespace engine {
namespace {
// A handle doesn't say which world issued it, so the free functions below look it up in this one.
// A world must therefore be current while its own handles are being resolved.
World* gCurrent = nullptr;
// Every world alive, so that a world that goes hands its place in the line of current worlds to
// the one it came after (the next current world is never one that has gone).
std::vector<World*>& LiveWorlds() {
    // Built on the first call, so a world constructed during static initialisation elsewhere still
    // finds a usable list.
    static std::vector<World*> live;
    return live;
}

using Clock = std::chrono::steady_clock;
// The steady clock never runs backwards, so a change of the system time cannot produce a negative
// duration.
double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
}  // namespace

// ---------------------------------------------------------------- handles

GameObject* ResolveObject(Handle h) {
    World* w = World::Current();
    return w ? w->ObjectAt(h) : nullptr;
}

Component* ResolveComponent(Handle h) {
    World* w = World::Current();
    return w ? w->ComponentAt(h) : nullptr;
}

World* World::Current() {
    return gCurrent;
}
// previousCurrent_ stays as the constructor set it: when this world goes, the place passes to the
// world that was current at its construction, not to the one replaced here.
void World::MakeCurrent() {
    gCurrent = this;
}

// The scene source is made in the initialiser list, before the body runs, so at that moment this
// world is neither current nor in the list of live worlds.
World::World() : content_(MakeSceneSource(*this)) {
    static uint64_t nextId = 0;
    id_ = ++nextId;
    previousCurrent_ = gCurrent;
    gCurrent = this;
    LiveWorlds().push_back(this);
}

World::~World() {
    // Removal hooks may use the free functions, which act on the current world, so this one is
    // made current for the whole teardown.
    World* saved = gCurrent;
    gCurrent = this;
    // Removal hooks run while the systems still exist, so they can let go of their resources.
    std::vector<GameObject*> roots = roots_;
    // Walks a copy because DestroyNow takes each root out of roots_. Templates are left for the
    // second pass.
    for (GameObject* r : roots)
        if (r && !r->isTemplate_) DestroyNow(r, false);
    // Copied afresh: besides the templates, it picks up roots that removal hooks created during
    // the first pass.
    roots = roots_;
    for (GameObject* r : roots)
        if (r) DestroyNow(r, false);
    content_.reset();
    systems_.clear();
    auto& live = LiveWorlds();
    std::erase(live, this);
    // Takes this world out of the chain. With worlds A, B and C made in that order, removing B
    // makes C point back to A, so C's end later hands over to A.
    for (World* w : live)
        if (w->previousCurrent_ == this) w->previousCurrent_ = previousCurrent_;
    gCurrent = saved == this ? previousCurrent_ : saved;
}

// Generation 0 marks the null handle. Removal raises the slot's generation, so if slot 5 is at
// generation 3, its object's handle {5, 3} stops matching once the slot moves on to 4, even after
// a new object has taken the slot.
GameObject* World::ObjectAt(Handle h) const {
    if (h.generation == 0 || h.index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[h.index];
    return s.generation == h.generation ? s.object.get() : nullptr;
}

Component* World::ComponentAt(Handle h) const {
    if (h.generation == 0 || h.index >= componentSlots_.size()) return nullptr;
    const ComponentSlot& s = componentSlots_[h.index];
    return s.generation == h.generation ? s.component.get() : nullptr;
}

// ---------------------------------------------------------------- objects

GameObject* World::NewObject(std::string name) {
    // The slot freed last is reused first, so slot order says nothing about age.
    uint32_t index;
    if (!freeObjects_.empty()) {
        index = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    // Taken only after the table has grown, since emplace_back can move the slots. The objects are
    // held by pointer and keep their addresses.
    ObjectSlot& slot = objects_[index];
    slot.object.reset(new GameObject(this, std::move(name)));
    GameObject* o = slot.object.get();
    o->handle_ = Handle{index, slot.generation};
    o->sceneId_ = sceneId_;
    o->activeInHierarchy_ = true;
    // An object starts as a root even when it is about to get a parent; CreateObject and CopyTree
    // call SetParent afterwards.
    roots_.push_back(o);
    ++split_.objectsCreated;
    return o;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    GameObject* o = NewObject(std::move(name));
    if (parent) {
        o->SetParent(parent, false);
    }
    return o;
}

// Removal keeps the order of the other roots, while an object that becomes a root again goes to
// the end.
void World::OnRootChanged(GameObject* o, bool isRoot) {
    if (isRoot) {
        roots_.push_back(o);
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
    }
}

// Returns a copy without templates, so the caller may create or destroy objects while walking it.
std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    for (GameObject* r : roots_)
        if (!r->isTemplate_) out.push_back(r);
    return out;
}

// Takes ownership and lists the component, but runs no hooks and touches neither object_ nor the
// object's own component list. The caller has to set those, as CopyTree does.
void World::AdoptComponent(std::unique_ptr<Component> c) {
    uint32_t index;
    if (!freeComponents_.empty()) {
        index = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        index = static_cast<uint32_t>(componentSlots_.size());
        componentSlots_.emplace_back();
    }
    ComponentSlot& slot = componentSlots_[index];
    c->handle_ = Handle{index, slot.generation};
    // Remembering its place lets Unlist blank the entry without searching the list.
    c->listIndex_ = static_cast<uint32_t>(components_.size());
    components_.push_back(c.get());
    // A class derived from a registered one without registering itself may add hooks of its
    // own: it gets every hook.
    Component& added = *c;
    const ComponentClass& cls = added.GetClass();
    added.stepHooks_ =
        typeid(added) == cls.type ? cls.stepHooks : static_cast<uint8_t>(kAllStepHooks);
    // Bit k stands for list k, which Frame runs as 0 for OnFixedUpdate, 1 for OnUpdate and 2 for
    // OnLateUpdate. A value of 5 has bits 0 and 2 set and enters the fixed and late lists only.
    for (int k = 0; k < 3; ++k)
        if (added.stepHooks_ & (1 << k)) {
            added.hookIndex_[k] = static_cast<uint32_t>(hooked_[k].size());
            hooked_[k].push_back(&added);
        }
    slot.component = std::move(c);
}

// Entries are blanked, not erased, so that a ForEachRunnable pass in progress keeps its positions
// when a hook removes components. CompactLists closes the holes later. The component must still
// exist here, because its stored indices are read.
void World::Unlist(Component* c) {
    components_[c->listIndex_] = nullptr;
    ++componentHoles_;
    for (int k = 0; k < 3; ++k)
        if (c->stepHooks_ & (1 << k)) {
            hooked_[k][c->hookIndex_[k]] = nullptr;
            ++hookedHoles_[k];
        }
}

void World::OnComponentAttached(Component* c) {
    GameObject* o = c->object_;
    // Nothing is lost by returning early: created_ stays false, and OnActiveChanged runs the
    // missed hooks when the object is activated.
    if (hooksSuspended_ > 0 || o->isTemplate_) return;
    if (!o->activeInHierarchy_) return;
    RunCreated(c);
    // OnCreated may have switched off the component or its object, so both are looked at again
    // after it.
    if (c->enabled_ && o->activeInHierarchy_) EnterEnabled(c);
}

void World::RunCreated(Component* c) {
    if (c->created_) return;
    // Set before the hook, so that an activation caused from inside OnCreated does not run it a
    // second time.
    c->created_ = true;
    c->OnCreated();
}

void World::EnterEnabled(Component* c) {
    if (c->enabledState_) return;
    c->enabledState_ = true;
    c->OnEnabled();
    // OnStarted is not run here but waits for RunPendingStarts. startQueued_ keeps a component
    // that is switched off and on again from being queued twice, and started_ limits OnStarted to
    // once in its life. The queue holds handles, so a component removed in the meantime is simply
    // skipped.
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.push_back(c->handle_);
    }
}

// enabledState_ records which hook ran last, not what is wanted, so OnEnabled and OnDisabled
// strictly alternate however often this is called.
void World::LeaveEnabled(Component* c) {
    if (!c->enabledState_) return;
    c->enabledState_ = false;
    c->OnDisabled();
}

void World::OnActiveChanged(const std::vector<GameObject*>& changed, bool nowActive) {
    if (hooksSuspended_ > 0) return;
    for (GameObject* o : changed) {
        auto comps = o->components_;  // hooks may add components
        for (Component* c : comps) {
            if (nowActive) {
                // A hook of an earlier component may have switched the object off again; the rest
                // then wait for the next activation.
                if (!o->activeInHierarchy_) break;
                RunCreated(c);
                if (c->enabled_ && o->activeInHierarchy_) EnterEnabled(c);
            } else {
                LeaveEnabled(c);
            }
        }
    }
}

void World::OnEnabledChanged(Component* c) {
    GameObject* o = c->object_;
    if (hooksSuspended_ > 0 || o->isTemplate_) return;
    // Enabling a component on an inactive object matches neither branch: its hooks come with the
    // object's activation, which reads enabled_ again.
    if (c->enabled_ && o->activeInHierarchy_) {
        RunCreated(c);
        EnterEnabled(c);
    } else if (!c->enabled_) {
        LeaveEnabled(c);
    }
}

// Gathers the active part of the tree in pre-order before any hook runs, so objects added by hooks
// are not in the list. An inactive object is skipped with everything below it.
void World::ActivateTree(GameObject* root) {
    if (!root || !root->activeInHierarchy_ || root->isTemplate_) return;
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy_) continue;
        order.push_back(o);
        // Pushed in reverse so that the first child is popped first: a root with children A and B,
        // where A has a child A1, gives root, A, A1, B.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    OnActiveChanged(order, true);
}

// ---------------------------------------------------------------- copies

namespace {
// The index fills the upper 32 bits and the generation sits below it: {2, 5} becomes 2 *
// 4294967296 + 5 = 8589934597.
uint64_t HandleKey(Handle h) {
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
}

using FieldValue = std::variant<bool, int, float, std::string, Vec2, Vec3, Color, AnimationCurve,
                                Gradient, std::vector<EventBinding>, Handle, const Asset*, size_t>;

// Records every field value of a component in visiting order.
class Recorder final : public FieldVisitor {
  public:
    // Names are not stored: a value is known only by its place and type. Fields must therefore
    // visit the same members in the same order on the original and on the copy; on a type that
    // does not match, std::get in Player throws.
    std::vector<FieldValue> values;
    void Visit(const char*, bool& v) override { values.emplace_back(v); }
    void Visit(const char*, int& v) override { values.emplace_back(v); }
    void Visit(const char*, float& v) override { values.emplace_back(v); }
    void Visit(const char*, std::string& v) override { values.emplace_back(v); }
    void Visit(const char*, Vec2& v) override { values.emplace_back(v); }
    void Visit(const char*, Vec3& v) override { values.emplace_back(v); }
    void Visit(const char*, Color& v) override { values.emplace_back(v); }
    void Visit(const char*, AnimationCurve& v) override { values.emplace_back(v); }
    void Visit(const char*, Gradient& v) override { values.emplace_back(v); }
    void Visit(const char*, Event& v) override { values.emplace_back(v.bindings()); }
    void VisitRef(const char*, Handle& h, const RefType&) override { values.emplace_back(h); }
    void VisitAsset(const char*, const Asset*& a, const char*) override { values.emplace_back(a); }
    size_t BeginList(const char*, size_t size) override {
        // The element count goes in ahead of the elements, and Player::BeginList hands it back for
        // the copy's list.
        values.emplace_back(size);
        return size;
    }
    void EndList() override {}
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
};

// Plays recorded values into another instance of the same class, remapping references.
class Player final : public FieldVisitor {
  public:
    // Keeps references only, so the recorded values and both maps must outlive the player. It
    // reads front to back once, and a new one is needed for each component.
    Player(const std::vector<FieldValue>& v, const std::unordered_map<uint64_t, Handle>& objects,
           const std::unordered_map<uint64_t, Handle>& comps)
        : values_(v), objects_(objects), comps_(comps) {}
    void Visit(const char*, bool& v) override { v = std::get<bool>(values_[i_++]); }
    void Visit(const char*, int& v) override { v = std::get<int>(values_[i_++]); }
    void Visit(const char*, float& v) override { v = std::get<float>(values_[i_++]); }
    void Visit(const char*, std::string& v) override { v = std::get<std::string>(values_[i_++]); }
    void Visit(const char*, Vec2& v) override { v = std::get<Vec2>(values_[i_++]); }
    void Visit(const char*, Vec3& v) override { v = std::get<Vec3>(values_[i_++]); }
    void Visit(const char*, Color& v) override { v = std::get<Color>(values_[i_++]); }
    void Visit(const char*, AnimationCurve& v) override {
        v = std::get<AnimationCurve>(values_[i_++]);
    }
    void Visit(const char*, Gradient& v) override { v = std::get<Gradient>(values_[i_++]); }
    void Visit(const char*, Event& v) override {
        v.bindings() = std::get<std::vector<EventBinding>>(values_[i_++]);
        // The bindings arrive with the original's handles. Targets and object arguments inside the
        // copied tree are switched to their copies, so a copied button calls its own panel and not
        // the original's.
        for (EventBinding& b : v.bindings()) {
            b.target = Remap(objects_, b.target);
            if (b.arg.type == Arg::Type::Object) b.arg.object = Remap(objects_, b.arg.object);
        }
    }
    void VisitRef(const char*, Handle& h, const RefType& t) override {
        Handle src = std::get<Handle>(values_[i_++]);
        // Objects and components have separate slot tables, so the same index and generation can
        // occur in both. The reference type has to choose the map.
        h = Remap(t.isObject ? objects_ : comps_, src);
    }
    void VisitAsset(const char*, const Asset*& a, const char*) override {
        // The pointer itself is copied, so the original and the copy share the asset.
        a = std::get<const Asset*>(values_[i_++]);
    }
    size_t BeginList(const char*, size_t) override { return std::get<size_t>(values_[i_++]); }
    void EndList() override {}
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}

  private:
    // A handle that is not in the map, such as one to an object outside the copied tree, is kept
    // as it is, so the copy refers to the same thing as the original.
    static Handle Remap(const std::unordered_map<uint64_t, Handle>& m, Handle h) {
        auto it = m.find(HandleKey(h));
        return it == m.end() ? h : it->second;
    }
    const std::vector<FieldValue>& values_;
    const std::unordered_map<uint64_t, Handle>& objects_;
    const std::unordered_map<uint64_t, Handle>& comps_;
    size_t i_ = 0;
};
}  // namespace

// Times the outermost Instantiate of a frame's split (copies made by the copy's hooks are in it).
struct World::InstantiateTimer {
    // Each copy is counted but only the outermost one is timed: if a copy's OnCreated makes one
    // more, instantiated rises by 2 while the time is added once, with the inner copy's share
    // included.
    explicit InstantiateTimer(World& w) : world(w), start(Clock::now()) {
        ++world.instantiateDepth_;
        ++world.split_.instantiated;
    }
    ~InstantiateTimer() {
        if (--world.instantiateDepth_ == 0) world.split_.instantiate += MsSince(start);
    }
    World& world;
    Clock::time_point start;
};

// Works in three passes: objects and components, then active flags, then field values. Its callers
// suspend the hooks around it, because until the last pass the new components hold only their
// class's starting values.
GameObject* World::CopyTree(GameObject* original, GameObject* parent) {
    std::unordered_map<uint64_t, Handle> objectMap, compMap;
    std::vector<std::pair<Component*, Component*>> pairs;  // original -> copy
    // Structure first, so that references anywhere in the tree can be remapped.
    std::function<GameObject*(GameObject*, GameObject*)> copyNode = [&](GameObject* src,
                                                                        GameObject* dstParent) {
        GameObject* o = NewObject(src->name_);
        o->tag_ = src->tag_;
        o->layer_ = src->layer_;
        o->activeSelf_ = src->activeSelf_;
        o->localPosition_ = src->localPosition_;
        o->localRotation_ = src->localRotation_;
        o->localScale_ = src->localScale_;
        if (dstParent) o->SetParent(dstParent, false);
        objectMap[HandleKey(src->handle_)] = o->handle_;
        for (Component* c : src->components_) {
            const ComponentClass& cls = c->GetClass();
            // Left out of compMap too, so a reference to such a component goes on naming the
            // original's. MatchingComponent skips the same classes when it counts.
            if (!cls.create) continue;
            std::unique_ptr<Component> copy = cls.create();
            Component* raw = copy.get();
            // Owner, tables and component list are filled in directly. OnComponentAttached is not
            // called on this path, so the hooks are left to ActivateTree.
            raw->object_ = o;
            AdoptComponent(std::move(copy));
            o->components_.push_back(raw);
            compMap[HandleKey(c->handle_)] = raw->handle_;
            pairs.emplace_back(c, raw);
        }
        for (GameObject* child : src->children_) copyNode(child, o);
        return o;
    };
    GameObject* root = copyNode(original, parent);
    // New objects start active; settle the flags of the whole copy from its own and its parent's.
    std::vector<GameObject*> changed;
    root->activeInHierarchy_ = !root->activeInHierarchy_;
    root->UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true, changed);
    // Comes after the whole structure, since a field near the root may refer to a child that is
    // copied later; by now the maps hold both ends of such a reference.
    for (auto& [src, dst] : pairs) {
        Recorder rec;
        src->Fields(rec);
        Player play(rec.values, objectMap, compMap);
        dst->Fields(play);
    }
    return root;
}

Component* World::MatchingComponent(Component* original, GameObject* copy) const {
    // A copy lists its object's components in the original's order (classes that cannot be
    // made are left out); components added later by hooks come after them.
    if (!original || !copy) return nullptr;
    // Counts only what CopyTree copies. If the original lists A, X and B, and X's class has no
    // create, B gets index 1 and is looked up as the copy's second component.
    size_t index = 0;
    for (Component* c : original->object_->components_) {
        if (c == original) break;
        if (c->GetClass().create) ++index;
    }
    if (index >= copy->components_.size()) return nullptr;
    Component* match = copy->components_[index];
    // The class is compared as well, so null comes back when the copy's list has changed and
    // another class now stands at that place.
    return &match->GetClass() == &original->GetClass() ? match : nullptr;
}

GameObject* World::Instantiate(GameObject* original, Vec3 position, float rotation,
                               GameObject* parent) {
    // Leaves before the timer starts, so a null original is not counted as a copy.
    if (!original) return nullptr;
    InstantiateTimer timer(*this);
    SuspendHooks();
    GameObject* copy = CopyTree(original, nullptr);
    copy->name_ = original->name_ + "(Clone)";
    if (parent) copy->SetParent(parent, false);
    // Set after the parent and before any hook runs, so OnCreated already finds the copy where the
    // caller asked for it.
    copy->SetPosition(position);
    copy->SetRotation(rotation);
    // Hooks must be back on before ActivateTree, because OnActiveChanged does nothing while they
    // are suspended. Suspension is a count: inside an outer suspension, such as a scene build, the
    // activation here has no effect and the copy is left to a later ActivateTree from above it.
    ResumeHooks();
    ActivateTree(copy);
    return copy;
}

GameObject* World::Instantiate(GameObject* original, GameObject* parent, bool worldPositionStays) {
    if (!original) return nullptr;
    InstantiateTimer timer(*this);
    SuspendHooks();
    GameObject* copy = CopyTree(original, nullptr);
    copy->name_ = original->name_ + "(Clone)";
    if (parent) {
        if (worldPositionStays) {
            // Read from the original and set again once the copy has its parent. Only position and
            // rotation are carried over this way, not scale. Without a parent, worldPositionStays
            // makes no difference.
            Vec3 p = original->position();
            float r = original->rotation();
            copy->SetParent(parent, false);
            copy->SetPosition(p);
            copy->SetRotation(r);
        } else {
            copy->SetParent(parent, false);
        }
    }
    ResumeHooks();
    ActivateTree(copy);
    return copy;
}

// Needs a current world, as do the other free Instantiate and Destroy functions; unlike the
// Resolve functions they do not test for one.
GameObject* Instantiate(GameObject* original, Vec3 position, float rotation, GameObject* parent) {
    return World::Current()->Instantiate(original, position, rotation, parent);
}
GameObject* Instantiate(GameObject* original, GameObject* parent, bool worldPositionStays) {
    return World::Current()->Instantiate(original, parent, worldPositionStays);
}

// ---------------------------------------------------------------- removal

void World::Destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay > 0) {
        // Counted in scaled time, so a pause holds it back. The object is not marked yet, and it
        // may be destroyed earlier or listed twice: the entry keeps a handle, which then finds
        // nothing.
        timedDestroys_.push_back({object->handle_, true, time_ + delay});
        return;
    }
    // A second request in the same frame is dropped. Only the object itself is marked here, its
    // children not before DestroyNow, and its hooks go on running until SweepDestroyed.
    if (object->destroyed_) return;
    object->destroyed_ = true;
    pendingDestroyObjects_.push_back(object->handle_);
}

void World::Destroy(Component* component, float delay) {
    if (!component) return;
    if (delay > 0) {
        timedDestroys_.push_back({component->handle_, false, time_ + delay});
        return;
    }
    if (component->destroyQueued_) return;
    component->destroyQueued_ = true;
    pendingDestroyComponents_.push_back(component->handle_);
}

void Destroy(GameObject* object, float delay) {
    World::Current()->Destroy(object, delay);
}
void Destroy(Component* component, float delay) {
    World::Current()->Destroy(component, delay);
}

void World::DestroyImmediate(GameObject* object) {
    // The removal hooks run inside this call, and pointers to the object, its children and their
    // components are invalid when it returns.
    if (object) DestroyNow(object, false);
}

void World::DestroyComponentImmediate(Component* component) {
    if (component) DestroyComponentNow(component);
}

// Does not activate the copy. For a scene build, DoLoadScene does that once all its roots are
// there.
GameObject* World::CopyForContent(GameObject* original, GameObject* parent) {
    SuspendHooks();
    GameObject* copy = CopyTree(original, parent);
    ResumeHooks();
    return copy;
}

// Works in separate passes over the whole tree: every OnDisabled, then every OnDestroyed, then the
// unlinking, then the freeing. A removal hook can thus still reach the other objects of its tree.
// With fromParent set, the parent's child list and roots_ are left alone.
void World::DestroyNow(GameObject* o, bool fromParent) {
    // Collect the subtree in pre-order.
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{o};
    while (!stack.empty()) {
        GameObject* n = stack.back();
        stack.pop_back();
        tree.push_back(n);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
    }
    for (GameObject* n : tree) {
        n->destroyed_ = true;
        // Copied, because a hook may change the object's component list during the walk.
        auto comps = n->components_;
        for (Component* c : comps) LeaveEnabled(c);
    }
    for (GameObject* n : tree) {
        auto comps = n->components_;
        for (Component* c : comps)
            if (c->created_) {
                // A component whose OnCreated never ran gets no OnDestroyed either. The flag is
                // cleared first, so the hook cannot run twice.
                c->created_ = false;
                c->OnDestroyed();
            }
    }
    if (!fromParent) {
        if (o->parent_) {
            auto& sib = o->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        } else {
            roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
        }
        o->parent_ = nullptr;
    }
    // Must come before the freeing, while the handles still resolve and destroyed_ can be read.
    // Handles that no longer resolve are dropped along with them.
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [&](Handle h) {
                                   GameObject* k = ObjectAt(h);
                                   return !k || k->destroyed_;
                               }),
                kept_.end());
    // Free in reverse so children go before their parents.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* n = *it;
        for (Component* c : n->components_) {
            // Reads the component's stored list positions, so it has to come before the component
            // is freed.
            Unlist(c);
            ComponentSlot& slot = componentSlots_[c->handle_.index];
            // Raised before the component is deleted, so its handle resolves to null even for code
            // that runs in its destructor.
            ++slot.generation;
            freeComponents_.push_back(c->handle_.index);
            slot.component.reset();
        }
        n->components_.clear();
        n->children_.clear();
        ObjectSlot& slot = objects_[n->handle_.index];
        ++split_.objectsRemoved;
        ++slot.generation;
        freeObjects_.push_back(n->handle_.index);
        slot.object.reset();
    }
}

// Follows the same order as DestroyNow for a single component: disabled, destroyed, unlinked,
// freed. The owning object stays.
void World::DestroyComponentNow(Component* c) {
    LeaveEnabled(c);
    if (c->created_) {
        c->created_ = false;
        c->OnDestroyed();
    }
    GameObject* o = c->object_;
    auto& list = o->components_;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    Unlist(c);
    ComponentSlot& slot = componentSlots_[c->handle_.index];
    ++slot.generation;
    freeComponents_.push_back(c->handle_.index);
    slot.component.reset();
}

void World::SweepDestroyed() {
    // Timed removals that are due join the pending ones.
    for (size_t i = 0; i < timedDestroys_.size();) {
        // The small margin absorbs rounding, so an entry due exactly now does not slip to the next
        // frame. Erasing moves the next entry to i, so i does not advance. A due entry joins the
        // pending lists and is removed in this same sweep.
        if (timedDestroys_[i].due <= time_ + 1e-6) {
            TimedDestroy t = timedDestroys_[i];
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<long>(i));
            if (t.isObject)
                Destroy(ObjectAt(t.h));
            else
                Destroy(ComponentAt(t.h));
        } else {
            ++i;
        }
    }
    // Removal hooks may destroy more, which the next round picks up. After 8 rounds the rest stays
    // queued for the next frame, so hooks that keep destroying new things cannot hang this one.
    for (int round = 0;
         round < 8 && (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty());
         ++round) {
        auto comps = std::move(pendingDestroyComponents_);
        pendingDestroyComponents_.clear();
        for (Handle h : comps)
            if (Component* c = ComponentAt(h)) DestroyComponentNow(c);
        auto objs = std::move(pendingDestroyObjects_);
        pendingDestroyObjects_.clear();
        for (Handle h : objs)
            if (GameObject* o = ObjectAt(h)) {
                // A child whose parent goes too is freed with the parent.
                bool parentGoing = false;
                // Checks all ancestors, not just the parent. If P and its grandchild G are both
                // marked, G is skipped here and goes with P, whichever was queued first.
                for (GameObject* p = o->parent_; p; p = p->parent_)
                    if (p->destroyed_) parentGoing = true;
                if (!parentGoing) DestroyNow(o, false);
            }
    }
    // Squeezing moves entries, which would upset a ForEachRunnable walk; in Frame this point lies
    // after the last hook pass.
    CompactLists();
}

void World::CompactLists() {
    // Each creation-order list is squeezed once a quarter of it is holes.
    if (componentHoles_ > 64 && componentHoles_ * 4 > components_.size()) {
        std::vector<Component*> compact;
        compact.reserve(components_.size() - componentHoles_);
        for (Component* c : components_)
            if (c) {
                // Unlist blanks by this index, so it must follow the entry to its new place.
                c->listIndex_ = static_cast<uint32_t>(compact.size());
                compact.push_back(c);
            }
        components_ = std::move(compact);
        componentHoles_ = 0;
    }
    for (int k = 0; k < 3; ++k) {
        std::vector<Component*>& list = hooked_[k];
        if (hookedHoles_[k] <= 64 || hookedHoles_[k] * 4 <= list.size()) continue;
        // Squeezed in place: the write position never passes the read position, so no entry is
        // overwritten before it has been read.
        size_t kept = 0;
        for (Component* c : list)
            if (c) {
                c->hookIndex_[k] = static_cast<uint32_t>(kept);
                list[kept++] = c;
            }
        list.resize(kept);
        hookedHoles_[k] = 0;
    }
}

void World::KeepAcrossScenes(GameObject* object) {
    if (!object) return;
    // Scenes are cleared root by root, so keeping a child means keeping its whole tree. The mark
    // belongs to today's root: if that is later put under another parent, it no longer counts,
    // because IsKeptAcrossScenes goes by the topmost object.
    GameObject* r = object->root();
    if (!IsKeptAcrossScenes(r)) kept_.push_back(r->handle_);
}

bool World::IsKeptAcrossScenes(const GameObject* object) const {
    if (!object) return false;
    const GameObject* r = object;
    while (r->parent_) r = r->parent_;
    for (Handle h : kept_)
        if (h == r->handle_) return true;
    return false;
}

// ---------------------------------------------------------------- finding

GameObject* World::Find(const std::string& name) const {
    // A path ("Canvas/Panel") starts at a root; a plain name matches any active object.
    if (name.find('/') != std::string::npos) {
        // "Canvas/Panel/Title" is split into "Canvas" and "Panel/Title", and the rest is searched
        // below each active root called "Canvas" until one gives an active match.
        size_t slash = name.find('/');
        std::string first = name.substr(0, slash);
        for (GameObject* r : roots_)
            if (!r->isTemplate_ && r->name_ == first && r->activeInHierarchy_)
                if (GameObject* o = r->Find(name.substr(slash + 1)); o && o->activeInHierarchy_)
                    return o;
        return nullptr;
    }
    // Searches in slot order. Slots are reused, so among objects of the same name the match need
    // not be the oldest.
    for (const ObjectSlot& s : objects_)
        if (s.object && !s.object->isTemplate_ && s.object->activeInHierarchy_ &&
            s.object->name_ == name)
            return s.object.get();
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    for (const ObjectSlot& s : objects_)
        if (s.object && !s.object->isTemplate_ && s.object->activeInHierarchy_ &&
            s.object->tag_ == tag)
            return s.object.get();
    return nullptr;
}

// The result is in slot order, which is not creation order once slots have been reused.
std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const ObjectSlot& s : objects_)
        if (s.object && !s.object->isTemplate_ && s.object->activeInHierarchy_ &&
            s.object->tag_ == tag)
            out.push_back(s.object.get());
    return out;
}

// ---------------------------------------------------------------- schedules

void World::Schedule(Component* c, const std::string& method, float delay, float repeat,
                     const Arg& arg) {
    if (!c) return;
    ScheduledCall call;
    call.component = c->handle_;
    call.method = method;
    call.arg = arg;
    // A negative delay counts as 0. The call still waits for the next RunDueSchedules and never
    // runs from inside Schedule.
    call.due = static_cast<double>(time()) + std::max(0.0f, delay);
    call.repeat = repeat;
    // The number identifies the call while the list changes around it, and it settles the order of
    // calls due at the same time.
    call.seq = ++scheduleSeq_;
    schedules_.push_back(std::move(call));
}

// A null method cancels everything scheduled for the component.
void World::CancelSchedule(const Component* c, const std::string* method) {
    if (!c) return;
    schedules_.erase(std::remove_if(schedules_.begin(), schedules_.end(),
                                    [&](const ScheduledCall& s) {
                                        return s.component == c->handle_ &&
                                               (!method || s.method == *method);
                                    }),
                     schedules_.end());
}

bool World::IsScheduled(const Component* c, const std::string* method) const {
    if (!c) return false;
    for (const ScheduledCall& s : schedules_)
        if (s.component == c->handle_ && (!method || s.method == *method)) return true;
    return false;
}

void World::RunDueSchedules() {
    // The due calls are noted first and looked up again by number, because each call may add or
    // cancel schedules and so move the list. What a call adds waits for the next pass. Sorting by
    // time and then number runs calls 4 and 7, both due at 1.0, in that order.
    std::vector<std::pair<double, uint64_t>> due;
    for (const ScheduledCall& s : schedules_)
        if (s.due <= time_ + 1e-6) due.emplace_back(s.due, s.seq);
    if (due.empty()) return;
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        const uint64_t seq = entry.second;
        auto it = std::find_if(schedules_.begin(), schedules_.end(),
                               [seq](const ScheduledCall& s) { return s.seq == seq; });
        if (it == schedules_.end()) continue;  // cancelled by an earlier call
        ScheduledCall call = *it;
        Component* c = ComponentAt(call.component);
        // The list is updated before the call, so the method can cancel its own repeat. The next
        // time counts from the old due time, not from now: due 1.0 with repeat 0.5, run at 1.02,
        // is next due at 1.5 and does not drift. A call runs at most once per pass, and repeats
        // are at least a millisecond apart.
        if (!c || call.repeat <= 0)
            schedules_.erase(it);
        else
            it->due += std::max(call.repeat, 1e-3f);
        if (!c) continue;
        bool called = false;
        TimeHook(c, [&](Component* target) { called = CallMethod(target, call.method, call.arg); });
        // When the name is unknown no method has run, so c still exists and can be named.
        // Cancelling keeps a repeating call from logging the same error each time.
        if (!called) {
            Log::Error("Scheduled call: " + c->GetClass().name + " has no method '" + call.method +
                       "'");
            CancelSchedule(c, &call.method);
        }
    }
}

// ---------------------------------------------------------------- frame

void World::RunPendingStarts() {
    // An OnStarted may create components that want a start too; they get it in the same frame, up
    // to 16 rounds deep. Any left after that wait for the next frame.
    for (int round = 0; round < 16 && !pendingStarts_.empty(); ++round) {
        auto list = std::move(pendingStarts_);
        pendingStarts_.clear();
        for (Handle h : list) {
            Component* c = ComponentAt(h);
            if (!c) continue;
            // Cleared even when the start is passed over, so that a component disabled before its
            // start can be queued again by EnterEnabled.
            c->startQueued_ = false;
            if (c->started_ || !c->enabledState_) continue;
            c->started_ = true;
            TimeHook(c, [](Component* target) { target->OnStarted(); });
        }
    }
}

template <class F>
void World::TimeHook(Component* c, F&& f) {
    // With timing off, the clock is not read at all. With it on, components of one class share one
    // total.
    if (!hookTiming_) {
        f(c);
        return;
    }
    const ComponentClass* cls = &c->GetClass();  // before the hook: it may remove c
    auto start = Clock::now();
    f(c);
    hookMs_[cls] += MsSince(start);
}

template <class F>
void World::ForEachRunnable(int hook, F&& f) {
    // Components added by a hook wait for the next pass.
    const std::vector<Component*>& list = hooked_[hook];
    // Walks by index up to the starting size, since a hook that adds components may make the list
    // reallocate. Blanked entries are null, and a component enabled but not yet started is passed
    // over until its OnStarted has run.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c && c->enabledState_ && c->started_) TimeHook(c, f);
    }
}

void World::Frame(float dt) {
    World* saved = gCurrent;
    gCurrent = this;
    unscaledDeltaTime_ = dt;
    unscaledTime_ += dt;
    ++frameCount_;
    // The cap applies before the scale, and unscaled time is not capped. With a cap of 0.1 and a
    // scale of 0.5, a frame of 0.3 s advances game time by 0.05 s.
    deltaTime_ = std::min(dt, maxFrameTime_) * timeScale_;
    time_ += deltaTime_;
    split_.systemMs.assign(systems_.size(), 0.0);
    // Runs one phase of every system, adding each one's time to its total.
    // One clock read per system: each one's end is the next one's start.
    auto systemsPhase = [this](auto&& phase) {
        auto start = Clock::now();
        for (size_t i = 0; i < systems_.size(); ++i) {
            phase(*systems_[i]);
            const auto end = Clock::now();
            // A system added during the frame runs but has no entry here, since the list was sized
            // when the frame began.
            if (i < split_.systemMs.size())
                split_.systemMs[i] +=
                    std::chrono::duration<double, std::milli>(end - start).count();
            start = end;
        }
    };
    auto timed = [](double& into, auto&& work) {
        auto start = Clock::now();
        work();
        into += MsSince(start);
    };

    systemsPhase([this](System& s) { s.PollInput(*this); });
    timed(split_.starts, [this] { RunPendingStarts(); });

    accumulator_ += deltaTime_;
    int steps = 0;
    // Runs as many whole steps as the gathered time holds: with a step of 0.02, a gathered 0.05
    // gives 2 steps and carries 0.01 to the next frame. The margin keeps rounding from putting off
    // a step that is just due.
    while (accumulator_ >= fixedDeltaTime_ - 1e-7 && steps < 12) {
        accumulator_ -= fixedDeltaTime_;
        ++steps;
        inFixedStep_ = true;
        fixedTime_ += fixedDeltaTime_;
        timed(split_.fixedHooks,
              [this] { ForEachRunnable(0, [](Component* c) { c->OnFixedUpdate(); }); });
        systemsPhase([this](System& s) { s.FixedStep(*this, fixedDeltaTime_); });
        inFixedStep_ = false;
    }
    // At the limit the remaining time is dropped, so that a slow frame does not leave the
    // following ones with ever more steps to catch up on. A gathered 0.3 s at 0.02 runs 0.24 s of
    // steps and forgets 0.06 s.
    if (steps == 12) accumulator_ = 0;
    split_.fixedSteps = steps;

    timed(split_.update, [this] { ForEachRunnable(1, [](Component* c) { c->OnUpdate(); }); });
    timed(split_.schedules, [this] { RunDueSchedules(); });
    systemsPhase([this](System& s) { s.Animate(*this, deltaTime_); });
    timed(split_.lateUpdate,
          [this] { ForEachRunnable(2, [](Component* c) { c->OnLateUpdate(); }); });
    systemsPhase([this](System& s) { s.AfterLateUpdate(*this); });
    systemsPhase([this](System& s) { s.Render(*this); });

    // After drawing, so objects destroyed during the hooks are still there for this frame's
    // Render.
    timed(split_.removals, [this] { SweepDestroyed(); });
    // Gets the raw frame time, so a fade goes on while the time scale is 0.
    timed(split_.sceneChange, [this, dt] { StepSceneChange(dt); });
    systemsPhase([this](System& s) { s.EndOfFrame(*this); });

    // The frame's split is kept whole; the next one starts from zero (objects made or removed
    // between frames, by tests or start-up, count towards the next frame).
    lastSplit_ = std::move(split_);
    split_ = FrameSplit{};
    lastSplit_.hookMs.assign(hookMs_.begin(), hookMs_.end());
    hookMs_.clear();
    // If no world was current before, this one stays current after the frame.
    gCurrent = saved ? saved : this;
}

// ---------------------------------------------------------------- scenes

void World::LoadScene(const std::string& name) {
    // Only noted here, so the calling hook can finish before its objects go. A later request in
    // the same frame replaces this one.
    requestedScene_ = name;
}

std::shared_ptr<SceneLoadOp> World::LoadSceneAsync(const std::string& name) {
    // Replaces a request that is still waiting; the earlier op is then no longer advanced.
    asyncOp_ = std::make_shared<SceneLoadOp>();
    asyncOp_->scene = name;
    return asyncOp_;
}

void World::LoadSceneWithFade(const std::string& name, Color color, float speed) {
    // A new fade is refused while one is still covering the screen, but accepted while it is
    // clearing, and then starts again from alpha 0.
    if (fade_.active && !fade_.loaded) return;  // one fade at a time
    fade_.active = true;
    fade_.loaded = false;
    fade_.color = color;
    fade_.speed = speed > 0 ? speed : 1;
    fade_.alpha = 0;
    fade_.scene = name;
}

Color World::fadeOverlay() const {
    if (!fade_.active) return Color::Clear();
    Color c = fade_.color;
    // The colour's own alpha is the ceiling: 0.8 at half a fade gives 0.4.
    c.a = fade_.color.a * Clamp01(fade_.alpha);
    return c;
}

void World::StepSceneChange(float unscaledDt) {
    if (!requestedScene_.empty()) {
        // Moved out before loading, so a LoadScene made by the new scene's hooks is not wiped and
        // takes effect a frame later.
        std::string name = std::move(requestedScene_);
        requestedScene_.clear();
        DoLoadScene(name);
    }
    if (asyncOp_) {
        // The scene is built on the frame after the request and reported done then.
        if (asyncOp_->progress < 0.5f) {
            asyncOp_->progress = 0.5f;
        } else {
            auto op = asyncOp_;
            // Let go before loading, so that a LoadSceneAsync made by the new scene's hooks is
            // kept. The local op keeps the finished request alive until it is marked done.
            asyncOp_.reset();
            DoLoadScene(op->scene);
            op->progress = 1;
            op->isDone = true;
        }
    }
    if (fade_.active) {
        if (!fade_.loaded) {
            // Speed is alpha per second: at 2, covering takes half a second and clearing another
            // half. The scene changes at the moment the cover is complete.
            fade_.alpha += fade_.speed * unscaledDt;
            if (fade_.alpha >= 1) {
                fade_.alpha = 1;
                fade_.loaded = true;
                DoLoadScene(fade_.scene);
            }
        } else {
            fade_.alpha -= fade_.speed * unscaledDt;
            if (fade_.alpha <= 0) {
                fade_.alpha = 0;
                fade_.active = false;
            }
        }
    }
}

void World::DoLoadScene(const std::string& name) {
    // Checked before anything is removed, so a wrong name leaves the running scene untouched.
    if (!content_->HasScene(name)) {
        Log::Error("Scene '" + name + "' does not exist in " + content_->folder() + "/Scenes");
        return;
    }
    for (auto& s : systems_) s->SceneUnloading(*this);
    std::vector<GameObject*> roots = roots_;
    // Templates and kept roots survive the change; everything else goes at once, with its removal
    // hooks.
    for (GameObject* r : roots)
        if (!r->isTemplate_ && !IsKeptAcrossScenes(r)) DestroyNow(r, false);
    pendingDestroyObjects_.clear();
    // Raised before the build, because NewObject stamps the current id on each object. Kept
    // objects retain their old one.
    ++sceneId_;
    std::vector<GameObject*> built;
    SuspendHooks();
    bool ok = content_->BuildScene(name, built);
    ResumeHooks();
    // Set before the hooks run, so they already see the new scene's name. A build that reports
    // problems still becomes the active scene with whatever it made.
    activeScene_ = name;
    if (!ok) Log::Error("Scene '" + name + "' has problems; see the lines above");
    // Starts only when all roots are built, so a hook in the first root can find objects in the
    // last.
    for (GameObject* r : built) ActivateTree(r);
    for (auto& s : systems_) s->SceneLoaded(*this);
}

// Loads inside the call instead of at the frame's end, so objects of the old scene are gone when
// it returns. A missing scene gives false without a log entry, since DoLoadScene is not reached.
bool World::LoadSceneNow(const std::string& name) {
    World* saved = gCurrent;
    gCurrent = this;
    bool exists = content_->HasScene(name);
    if (exists) DoLoadScene(name);
    gCurrent = saved ? saved : this;
    return exists;
}

}  // namespace engine
