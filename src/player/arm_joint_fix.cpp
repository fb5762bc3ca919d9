/*
 * Watches an arm on every physics step and resets it if it stays bent the wrong way. OnFixedUpdate
 * asks IsGood and, on a bad answer, schedules Fix, which asks again before it touches the arm. The
 * invoked flag links the two, so only one Fix is pending at a time.
 */
#include "player/arm_joint_fix.h"

#include <cmath>

#include "engine/physics/hinge_joint.h"
#include "player/player.h"
#include "player/player_body.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(ArmJointFix, void)

void ArmJointFix::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("upperArm", upperArm);
    v("lowerArm", lowerArm);
    v("lowerArmJoint", lowerArmJoint);
    v("playerBody", playerBody);
    v("upperArmRotationMax", upperArmRotationMax);
    v("upperArmRotationMin", upperArmRotationMin);
    v("upperArmRotation", upperArmRotation);
    v("lowerArmRotation", lowerArmRotation);
    v("invoked", invoked);
}

void ArmJointFix::RegisterMethods(MethodTable<ArmJointFix>& m) {
    m.Add("Fix", &ArmJointFix::Fix);
}

bool ArmJointFix::IsGood() const {
    PlayerBody* rig = playerBody.get();
    Player* p = rig ? rig->player.get() : nullptr;
    if (p && p->isDead) return true;
    if (HingeJoint* hinge = lowerArmJoint.get()) {
        float a = hinge->jointAngle();
        // Written as negated comparisons, so an angle that is not a number counts as good.
        if (!(a > hinge->upperAngle) && !(a < hinge->lowerAngle)) return true;
    }
    if (GameObject* upper = upperArm.get()) {
        // Brings the angle into 0 to 360, as fmod keeps the sign: -30 becomes 330. With a maximum
        // of 60 and a minimum of 300, 330 passes and 180 does not. With both limits at their
        // default 0, each such angle passes.
        float z = std::fmod(upper->localRotation(), 360.0f);
        if (z < 0) z += 360.0f;
        if (z <= upperArmRotationMax || z >= upperArmRotationMin) return true;
    }
    if (p) {
        if (Weapon* w = p->weapon.get(); w && w->onReload) return true;
        if (Tool* tool = p->placingTool.get(); tool && tool->onPlace) return true;
    }
    return false;
}

void ArmJointFix::OnFixedUpdate() {
    if (!IsGood() && !invoked) {
        invoked = true;
        Invoke("Fix", 0.05f);
    }
}

void ArmJointFix::Fix() {
    if (!IsGood()) {
        if (upperArm) upperArm->SetRotation(upperArmRotation);
        if (lowerArm) lowerArm->SetRotation(lowerArmRotation);
    }
    // Cleared whether or not the arm was reset, otherwise no later Fix could be scheduled.
    invoked = false;
}

}  // namespace deadlanes
