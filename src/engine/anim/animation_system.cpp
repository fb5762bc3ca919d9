/*
 * Steps one world's animators in registry order, then solves its IK limbs late in the frame. Limbs
 * claimed by managers go first, in manager order, and the remaining ones follow. Both phases drop
 * dead registry entries before they loop.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/anim/ik_limb.h"
#include "engine/anim/ik_manager.h"
#include "engine/core/world.h"
#include "engine/engine.h"

namespace engine {
namespace {
// The registries are shared by all worlds, so each entry is filtered by world here; null entries
// and templates are refused too.
bool Runs(const Component* c, const World& world) {
    return c && &c->gameObject()->world() == &world && !c->gameObject()->IsTemplate() &&
           c->IsActiveAndEnabled();
}
}  // namespace

std::unique_ptr<System> AnimationSystem::Create(World&, const EngineOptions&) {
    return std::make_unique<AnimationSystem>();
}

void AnimationSystem::Animate(World& world, float dt) {
    Animator::Compact();
    // Animators made by animation events wait for the next frame.
    const size_t n = Animator::All().size();
    // Read the slot by index each time: an event handler run by Step can grow the registry or null
    // a later slot.
    for (size_t i = 0; i < n; ++i) {
        Animator* a = Animator::All()[i];
        if (Runs(a, world)) a->Step(a->unscaledTime ? world.unscaledDeltaTime() : dt);
    }
}

void AnimationSystem::AfterLateUpdate(World& world) {
    IKLimb::Compact();
    IKManager::Compact();
    // Managed limbs are solved by their manager when it runs, and never otherwise.
    managed_.clear();
    solve_.clear();
    for (IKManager* m : IKManager::All()) {
        if (!m || &m->gameObject()->world() != &world || m->gameObject()->IsTemplate()) continue;
        bool on = m->IsActiveAndEnabled();
        for (IKLimb* l : m->Limbs()) {
            // The sorted insert keeps a limb listed by two managers from being solved twice.
            auto at = std::lower_bound(managed_.begin(), managed_.end(), l, std::less<>());
            if (at != managed_.end() && *at == l) continue;
            managed_.insert(at, l);
            if (on) solve_.push_back(l);
        }
    }
    for (IKLimb* l : solve_)
        if (Runs(l, world)) l->Solve();
    for (IKLimb* l : IKLimb::All())
        if (Runs(l, world) &&
            !std::binary_search(managed_.begin(), managed_.end(), l, std::less<>()))
            l->Solve();
}

DL_REGISTER_SYSTEM(AnimationSystem, 400)

}  // namespace engine
