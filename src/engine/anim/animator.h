#pragma once
// Runs an AnimatorController on its object every frame (AnimationSystem, in the frame's animate
// phase): parameters, transitions, cross-fades, sampling the clips into the bound objects and
// animation events.
//
// Bindings are resolved by object path below this object the first time the animator runs and
// again on Rebind(): an object renamed since (a limb with "Broken" appended) is no longer driven
// and keeps its last pose. Properties driven by some clip of the controller but not by the playing
// one return to the value they had when bound ("write defaults").
//
// Events: each time playback passes an event's time (once per loop for looping clips, also while
// cross-fading, for both the old and the new state's clip) its method is called on every component
// of the event receiver that has it: this object, or the one `eventReceiver` names (a rig on a
// child whose behaviour sits on the root). An event that no component there hears is a content
// fault, reported by the content check. A disabled animator holds its pose and fires nothing;
// enabling it again continues where it stopped.
//
// Play switches the state at once: GetCurrentStateName() answers the new state right away.
// During a cross-fade the current state is still the one being left (IsInTransition() is true and
// GetNextStateName() names the target).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"

namespace engine {

class Animator : public Component {
    DL_COMPONENT(Animator)
  public:
    Animator();
    ~Animator() override;

    const AnimatorController* controller = nullptr;
    float speed = 1;            // multiplies every state's speed
    bool unscaledTime = false;  // runs on real time (menus that animate while the game is paused)
    Ref<GameObject> eventReceiver;  // whose components hear the events; none: this object

    // The object whose components hear the events.
    GameObject* EventReceiver() const;
    // Every event of the controller's clips must reach a component that has its method, and an
    // event's object argument must name an object below this one.
    void CheckContent(std::vector<std::string>& problems) const;

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<Animator>& m);

    // ---- parameters (unknown names are ignored; getters return 0/false)
    void SetFloat(const std::string& name, float value);
    void SetInt(const std::string& name, int value);
    void SetBool(const std::string& name, bool value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    float GetFloat(const std::string& name) const;
    int GetInt(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // ---- states of layer 0
    static constexpr float kFromStartUnlessPlaying = -std::numeric_limits<float>::infinity();
    // Jumps to the state at a normalised time. Without a time, a state that is already playing
    // goes on and any other starts from 0. Unknown states are ignored (with a warning).
    void Play(const std::string& state, float normalizedTime = kFromStartUnlessPlaying);
    // Fades from the pose now to the state over duration seconds, the state starting at
    // normalizedTime.
    void CrossFade(const std::string& state, float duration, float normalizedTime = 0);
    const std::string& GetCurrentStateName() const;
    bool IsInState(const std::string& state) const { return GetCurrentStateName() == state; }
    bool IsInTransition() const { return fading_; }
    const std::string& GetNextStateName() const;  // empty unless in transition
    // Normalised time of the current state (1 = one pass through its clip).
    float normalizedTime() const;
    // Resolves the bindings again by name and restarts the default state.
    void Rebind();

    // Called by the AnimationSystem once per frame with the frame's time.
    void Step(float dt);
    static const std::vector<Animator*>& All();  // creation order; removed ones are nullptr
    // Squeezes removed ones out of All() (between passes, never while walking it).
    static void Compact();

  private:
    struct Run {
        int state = -1;
        double time = 0;  // seconds into the state, growing past the clip's end
        double prev = 0;
        bool fresh = true;       // just entered: its first window includes the start time
        bool inclusive = false;  // this frame's window includes prev (it was fresh)
    };
    struct Binding {
        Handle object;
        Handle renderer;         // the component with the colour or sprite field
        float defaultValue = 0;  // the value at binding; for offsets the pose they add to
        AnimProperty property = AnimProperty::PositionX;
        bool bound = false;
        bool yields =
            false;  // an offset whose absolute twin is also driven: silent when not animated
    };
    struct PendingEvent {
        const AnimEvent* event;
        const AnimationClip* clip;
        double at;  // when in the state's time it was passed
    };

    // Parameters and the default state, the first time anything asks.
    void EnsureStarted();
    void Bind(bool keepDefaults);
    void Enter(Run& run, int state, float normalizedTime);
    double StateLength(int state) const;
    float StateSpeed(int state) const;
    bool ConditionsHold(const AnimTransition& t) const;
    bool ExitTimePassed(const AnimTransition& t, const Run& run) const;
    bool TryTransitions();
    void StartTransition(int to, float duration, float normalizedOffset);
    // Where in its clip a state's run samples this frame.
    float SampleTime(const Run& run) const;
    float StateValue(const Run& run, float sampleTime, int binding) const;
    float StateValue(const AnimState& state, float sampleTime, int binding) const;
    float ReadValue(int binding) const;
    void WriteValue(World& world, int binding, float value);
    void Sample();
    void CollectEvents(const Run& run, std::vector<PendingEvent>& out) const;
    void FireEvents(const std::vector<PendingEvent>& events);
    float Param(int index) const {
        return index >= 0 && index < static_cast<int>(params_.size()) ? params_[index] : 0;
    }
    int ParamIndex(const std::string& name) const;

    const AnimatorController* startedWith_ = nullptr;
    const AnimatorController* boundWith_ = nullptr;
    std::vector<float> params_;
    std::vector<Binding> bindings_;
    std::vector<int> sampleOrder_;  // the bound bindings, absolute values before offsets
    Run current_, next_;
    bool fading_ = false;
    bool fadeFromSnapshot_ = false;
    std::vector<float> snapshot_;
    float fadeElapsed_ = 0, fadeDuration_ = 0;
    size_t registryIndex_;
    friend class AnimationSystem;
};

}  // namespace engine
