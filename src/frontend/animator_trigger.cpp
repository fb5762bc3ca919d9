/*
 * Turns a trigger entry into one Play call. The clip asset only supplies the state name, and an
 * unset animator or clip makes the entry do nothing.
 */
#include "frontend/animator_trigger.h"

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(AnimatorTrigger, void)

void AnimatorTrigger::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("animationClip", animationClip);
}

void AnimatorTrigger::OnTriggerEnter(engine::Collider*) {
    engine::Animator* a = animator.get();
    if (a && animationClip) a->Play(animationClip->name());
}

}  // namespace deadlanes
