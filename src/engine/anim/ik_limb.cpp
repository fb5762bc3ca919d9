/*
 * Bends a two-bone limb toward its target with plane trigonometry on world positions. Solve
 * measures the bones, finds where the middle joint must lie, turns the upper bone to put it there,
 * then turns the lower bone to aim the effector. Limbs also enter themselves in a shared registry,
 * which All exposes and Compact closes up.
 */
#include "engine/anim/ik_limb.h"

#include "engine/core/registry.h"

#include <cmath>

namespace engine {
namespace {
std::vector<IKLimb*>& Registry() {
    static std::vector<IKLimb*> r;
    return r;
}
float AngleOf(Vec2 v) {
    return std::atan2(v.y, v.x) * kRad2Deg;
}
// Turns the object in the world so that the direction from pivot to `from` becomes `to`.
void Turn(GameObject* o, Vec2 pivot, Vec2 from, Vec2 to) {
    // Works on the difference between two directions, so the bones need not point along any
    // particular axis at rest.
    float delta = DeltaAngle(AngleOf(from - pivot), AngleOf(to - pivot));
    if (std::fabs(delta) > 1e-5f) o->SetRotation(o->rotation() + delta);
}
}  // namespace

IKLimb::IKLimb() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

IKLimb::~IKLimb() {
    // Leaves a hole instead of erasing, so the other limbs' indices stay right and a walk over the
    // list is not disturbed.
    Registry()[registryIndex_] = nullptr;
}

const std::vector<IKLimb*>& IKLimb::All() {
    return Registry();
}

void IKLimb::Compact() {
    CompactRegistry(Registry(), [](IKLimb* p, size_t i) { p->registryIndex_ = i; });
}

void IKLimb::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("upper", upper);
    v("lower", lower);
    v("effector", effector);
    v("target", target);
    v("bendDirection", bendDirection);
}

void IKLimb::Solve() {
    GameObject *u = upper.get(), *l = lower.get(), *e = effector.get(), *t = target.get();
    if (!u || !l || !e || !t) return;
    const Vec2 a = u->position().xy();
    Vec2 b = l->position().xy();
    Vec2 c = e->position().xy();
    const Vec2 goal = t->position().xy();
    const float l1 = Distance(a, b), l2 = Distance(b, c);
    const Vec2 toGoal = goal - a;
    const float d = toGoal.Length();
    if (l1 < 1e-5f || l2 < 1e-5f || d < 1e-5f) return;
    // Out of reach: straight toward the target; too close: as folded as the bones allow.
    const float reach = Clamp(d, std::fabs(l1 - l2) + 1e-4f, l1 + l2);
    const Vec2 dir = toGoal / d;
    const Vec2 end = a + dir * reach;
    float bend = bendDirection < 0 ? -1.0f : 1.0f;
    // A negative determinant means the parent's world transform mirrors, so the bend side flips
    // too.
    if (u->parent() && u->parent()->worldMatrix().Determinant() < 0) bend = -bend;
    // Law of cosines for the angle at the shoulder: bones 3 and 4 with reach 5 give 18 / 30 = 0.6,
    // about 53 degrees. The clamp keeps rounding from pushing acos outside its domain.
    const float cosA = Clamp((l1 * l1 + reach * reach - l2 * l2) / (2 * l1 * reach), -1.0f, 1.0f);
    const float elbowAngle = (AngleOf(dir) + bend * std::acos(cosA) * kRad2Deg) * kDeg2Rad;
    const Vec2 elbow = a + Vec2(std::cos(elbowAngle), std::sin(elbowAngle)) * l1;
    Turn(u, a, b, elbow);
    // Read again, since turning the upper bone moves whatever hangs below it.
    b = l->position().xy();
    c = e->position().xy();
    Turn(l, b, c, end);
}

DL_REGISTER_COMPONENT(IKLimb, void)

}  // namespace engine
