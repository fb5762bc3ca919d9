#pragma once
// The state machine an Animator runs: parameters (float, int, bool, trigger), states that play a
// clip at a speed (optionally multiplied by a float parameter), and transitions from one state or
// from any state, taken when their conditions hold and, if they have one, when the state's
// normalised time passes their exit time; a transition cross-fades over its duration in seconds.
// Controllers come from content/animations (animation_library.h).
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/asset.h"

namespace engine {

enum class AnimParamType { Float, Int, Bool, Trigger };
enum class AnimConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Float;
    float defaultValue = 0;
};

struct AnimCondition {
    int parameter = -1;
    AnimConditionMode mode = AnimConditionMode::If;
    float threshold = 0;
};

struct AnimTransition {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // normalised time of the source state
    float duration = 0;                // seconds of cross-fade
    float offset = 0;                  // normalised time the target starts at
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimState {
    std::string name;
    const AnimationClip* clip = nullptr;
    float speed = 1;
    int speedParameter = -1;        // a float parameter multiplying the speed
    std::vector<int> transitions;   // indices into the controller's transitions, in order
    std::vector<int> trackBinding;  // per track of the clip: the controller's binding index
    std::vector<int> bindingTrack;  // per binding of the controller: the clip's track, or -1
};

class AnimatorController : public Asset {
  public:
    static constexpr const char* kAssetKind = "animator";

    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::vector<int> anyStateTransitions;
    int defaultState = 0;
    // Properties that some clip drives but the playing one does not go back to the value they had
    // when the animator bound them.
    bool writeDefaults = true;
    // Every (path, property) some clip of the controller drives.
    std::vector<std::pair<std::string, AnimProperty>> bindings;

    int FindState(const std::string& name) const;
    int FindParameter(const std::string& name) const;
    // Fills bindings and every state's trackBinding and transitions lists (after loading).
    void Finalize();

    static const AnimatorController* Find(const std::string& name);
};

}  // namespace engine
