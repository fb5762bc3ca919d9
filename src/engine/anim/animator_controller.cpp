/*
 * Looks up states and parameters by name and turns a controller's clips and transitions into index
 * tables. Finalize gathers the distinct path and property pairs of the states' clips, maps states
 * to them in both directions, then files transitions under their source state. The tables go stale
 * if states, clips or transitions change, until Finalize runs again.
 */
#include "engine/anim/animator_controller.h"

namespace engine {

int AnimatorController::FindState(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(const std::string& name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

void AnimatorController::Finalize() {
    bindings.clear();
    anyStateTransitions.clear();
    for (AnimState& s : states) {
        s.transitions.clear();
        s.trackBinding.clear();
        s.bindingTrack.clear();
        if (!s.clip) continue;
        for (const AnimTrack& t : s.clip->tracks) {
            int index = -1;
            for (size_t b = 0; b < bindings.size(); ++b)
                if (bindings[b].first == t.path && bindings[b].second == t.property)
                    index = static_cast<int>(b);
            // The first clip to drive a pair adds it; later clips driving the same pair reuse its
            // index.
            if (index < 0) {
                index = static_cast<int>(bindings.size());
                bindings.emplace_back(t.path, t.property);
            }
            s.trackBinding.push_back(index);
        }
    }
    // A second pass, because the number of bindings is final only now. A state without a clip gets
    // -1 throughout.
    for (AnimState& s : states) {
        s.bindingTrack.assign(bindings.size(), -1);
        for (size_t t = 0; t < s.trackBinding.size(); ++t)
            s.bindingTrack[s.trackBinding[t]] = static_cast<int>(t);
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimTransition& t = transitions[i];
        // A source index past the last state puts the transition in neither list.
        if (t.from < 0)
            anyStateTransitions.push_back(static_cast<int>(i));
        else if (t.from < static_cast<int>(states.size()))
            states[t.from].transitions.push_back(static_cast<int>(i));
    }
}

const AnimatorController* AnimatorController::Find(const std::string& name) {
    return Assets::Find<AnimatorController>(name);
}

}  // namespace engine
