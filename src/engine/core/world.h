#pragma once
// The world owns every object and component, runs the frame in a fixed order, removes objects at
// the end of the frame, runs calls scheduled by method name and changes scenes.
//
// Frame order: 1 input poll, 2 first-active hooks, 3 fixed steps (fixed hooks, then the systems'
// fixed step: physics, transform sync, contact callbacks), 4 frame hooks, 5 scheduled calls that
// are due, 6 animators, 7 after-frame hooks then IK, 8 render, 9 removals and a requested scene
// change. Within a phase components run in creation order.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/system.h"

namespace engine {

class Content;

// Where a world's scenes come from. The world knows its content (content.h) only through this,
// so world.cpp does not depend on content.cpp; content.cpp makes the world's Content.
class SceneSource {
  public:
    virtual ~SceneSource() = default;
    virtual bool HasScene(const std::string& name) const = 0;
    virtual bool BuildScene(const std::string& name, std::vector<GameObject*>& roots) = 0;
    virtual const std::string& folder() const = 0;
};
std::unique_ptr<SceneSource> MakeSceneSource(World& world);  // content.cpp

struct ScheduledCall {
    Handle component;
    std::string method;
    Arg arg;
    double due = 0;
    float repeat = -1;  // < 0: once
    uint64_t seq = 0;
};

// Where one frame's wall time went (milliseconds), to find what makes a frame slow. The hook
// phases run the components' code; each system's time is summed over every phase it runs in.
struct FrameSplit {
    double starts = 0, fixedHooks = 0, update = 0, schedules = 0, lateUpdate = 0;
    double removals = 0, sceneChange = 0;
    double instantiate = 0;  // copying templates (already inside the phase that asked for it)
    int fixedSteps = 0;
    int instantiated = 0;    // trees copied by Instantiate
    int objectsCreated = 0;  // every object, the trees' children included
    int objectsRemoved = 0;
    std::vector<double> systemMs;  // in the order of systems()
    // With hook timing on (SetHookTiming): the hooks' and scheduled calls' time per class.
    std::vector<std::pair<const ComponentClass*, double>> hookMs;
};

// A scene change in progress (background load or fade).
struct SceneLoadOp {
    std::string scene;
    bool isDone = false;
    float progress = 0;
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that handles, Time and the free functions use. The newest world is current.
    static World* Current();
    void MakeCurrent();
    // Unique for the run: tells worlds apart even when one takes the memory of an earlier one.
    uint64_t id() const { return id_; }

    // ---- objects
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Copies a template or scene object with every component and field; references inside the
    // copied tree point into the copy, others are kept. The copy's name gets "(Clone)".
    GameObject* Instantiate(GameObject* original, Vec3 position, float rotation,
                            GameObject* parent = nullptr);
    GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr,
                            bool worldPositionStays = false);
    template <class T>
    T* Instantiate(T* component, Vec3 position, float rotation, GameObject* parent = nullptr) {
        if (!component) return nullptr;
        GameObject* copy = Instantiate(component->gameObject(), position, rotation, parent);
        return copy ? static_cast<T*>(MatchingComponent(component, copy)) : nullptr;
    }
    // Removal takes effect at the end of the frame (after delay seconds of game time);
    // until then the object and its components still exist and answer.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    void DestroyImmediate(GameObject* object);
    void DestroyComponentImmediate(Component* component);
    // A copy of a tree for the content loader: no "(Clone)", hooks left to the caller.
    GameObject* CopyForContent(GameObject* original, GameObject* parent);
    void KeepAcrossScenes(GameObject* object);
    bool IsKeptAcrossScenes(const GameObject* object) const;

    GameObject* ObjectAt(Handle h) const;
    Component* ComponentAt(Handle h) const;

    // ---- finding (active scene objects only; templates are never found)
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (c && !c->object_->IsTemplate())
                if (auto* t = dynamic_cast<T*>(c))
                    if (includeInactive || c->object_->activeInHierarchy()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->object_->IsTemplate())
                if (auto* t = dynamic_cast<T*>(c))
                    if (includeInactive || c->object_->activeInHierarchy()) out.push_back(t);
        return out;
    }
    std::vector<GameObject*> Roots() const;  // scene roots, templates excluded

    // ---- time
    float time() const {
        return inFixedStep_ ? static_cast<float>(fixedTime_) : static_cast<float>(time_);
    }
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // The most game time one frame advances (and so the most fixed steps it runs): a frame that
    // took longer slows the game for a moment rather than making the next one longer still.
    void SetMaxFrameTime(float seconds) { maxFrameTime_ = std::max(seconds, fixedDeltaTime_); }
    float maxFrameTime() const { return maxFrameTime_; }
    long frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    // ---- frame
    // Runs one frame of dt unscaled seconds.
    void Frame(float dt);

    // Where the last frame's time went. Hook timing (off by default: a clock read per hook)
    // adds the time per component class.
    const FrameSplit& lastFrameSplit() const { return lastSplit_; }
    void SetHookTiming(bool on) { hookTiming_ = on; }

    // ---- schedules (by method name, scaled time)
    void Schedule(Component* c, const std::string& method, float delay, float repeat,
                  const Arg& arg);
    void CancelSchedule(const Component* c, const std::string* method);
    bool IsScheduled(const Component* c, const std::string* method) const;

    // ---- scenes
    void LoadScene(const std::string& name);  // at the end of this frame
    std::shared_ptr<SceneLoadOp> LoadSceneAsync(const std::string& name);
    void LoadSceneWithFade(const std::string& name, Color color, float speed);
    const std::string& activeScene() const { return activeScene_; }
    // The fade overlay to draw over the frame (alpha 0 when none).
    Color fadeOverlay() const;
    // A scene fade is running (from its request until the overlay is gone again).
    bool isFading() const { return fade_.active; }
    // Loads and activates a scene now (tests and start-up). False when the scene is missing.
    bool LoadSceneNow(const std::string& name);

    // ---- systems
    template <class T, class... A>
    T& AddSystem(A&&... args) {
        systems_.push_back(std::make_unique<T>(std::forward<A>(args)...));
        return static_cast<T&>(*systems_.back());
    }
    void AdoptSystem(std::unique_ptr<System> system) { systems_.push_back(std::move(system)); }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    Content& content();  // content.cpp

    // ---- used by the object model itself
    void OnComponentAttached(Component* c);
    void OnActiveChanged(const std::vector<GameObject*>& changed, bool nowActive);
    void OnEnabledChanged(Component* c);
    void SuspendHooks() { ++hooksSuspended_; }
    void ResumeHooks() { --hooksSuspended_; }
    // Runs created/enabled hooks for an active tree built with hooks suspended.
    void ActivateTree(GameObject* root);
    uint64_t NextTransformStamp() { return ++transformStamp_; }
    GameObject* NewObject(std::string name);
    void AdoptComponent(std::unique_ptr<Component> c);
    void OnRootChanged(GameObject* o, bool isRoot);
    // The component of `copy` (a copy of original's object) that was copied from `original`.
    Component* MatchingComponent(Component* original, GameObject* copy) const;

  private:
    template <class F>
    void ForEachRunnable(int hook, F&& f);
    template <class F>
    void TimeHook(Component* c, F&& f);
    struct InstantiateTimer;
    void Unlist(Component* c);
    void CompactLists();
    void RunPendingStarts();
    void RunDueSchedules();
    void SweepDestroyed();
    void DestroyNow(GameObject* o, bool fromParent);
    void DestroyComponentNow(Component* c);
    void RunCreated(Component* c);
    void EnterEnabled(Component* c);
    void LeaveEnabled(Component* c);
    void StepSceneChange(float unscaledDt);
    void DoLoadScene(const std::string& name);
    GameObject* CopyTree(GameObject* original, GameObject* parent);

    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    struct ComponentSlot {
        std::unique_ptr<Component> component;
        uint32_t generation = 1;
    };
    std::vector<ObjectSlot> objects_;
    std::vector<uint32_t> freeObjects_;
    std::vector<ComponentSlot> componentSlots_;
    std::vector<uint32_t> freeComponents_;
    std::vector<Component*> components_;  // creation order; nullptr once removed
    size_t componentHoles_ = 0;
    // For each step hook (fixed, frame, after-frame) the components whose class has it, in
    // creation order: most components (renderers, colliders, limbs) have none of them.
    std::vector<Component*> hooked_[3];
    size_t hookedHoles_[3] = {0, 0, 0};
    std::vector<Handle> pendingStarts_;
    std::vector<Handle> pendingDestroyObjects_;
    std::vector<Handle> pendingDestroyComponents_;
    struct TimedDestroy {
        Handle h;
        bool isObject;
        double due;
    };
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<ScheduledCall> schedules_;
    uint64_t scheduleSeq_ = 0;
    std::vector<Handle> kept_;
    std::vector<GameObject*> roots_;  // root objects in creation order, templates included
    std::vector<std::unique_ptr<System>> systems_;
    std::unique_ptr<SceneSource> content_;
    int hooksSuspended_ = 0;
    uint64_t transformStamp_ = 1;

    double time_ = 0, fixedTime_ = 0, unscaledTime_ = 0, accumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
    float maxFrameTime_ = 0.25f;
    long frameCount_ = 0;
    bool inFixedStep_ = false;

    std::string activeScene_;
    std::string requestedScene_;
    std::shared_ptr<SceneLoadOp> asyncOp_;
    struct Fade {
        bool active = false;
        bool loaded = false;
        Color color;
        float alpha = 0;
        float speed = 1;
        std::string scene;
    } fade_;
    int sceneId_ = 1;
    World* previousCurrent_ = nullptr;
    uint64_t id_ = 0;

    FrameSplit split_, lastSplit_;
    bool hookTiming_ = false;
    int instantiateDepth_ = 0;
    std::unordered_map<const ComponentClass*, double> hookMs_;
};

// Free functions on the current world, as the game code uses them.
GameObject* Instantiate(GameObject* original, Vec3 position, float rotation,
                        GameObject* parent = nullptr);
GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr,
                        bool worldPositionStays = false);
template <class T>
T* Instantiate(T* component, Vec3 position, float rotation, GameObject* parent = nullptr) {
    return World::Current()->Instantiate(component, position, rotation, parent);
}
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component, float delay = 0);

}  // namespace engine
