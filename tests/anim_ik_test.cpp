// Two-bone arm IK: the hand on a reachable target, straight toward one out of reach, mirrored rigs
// and the manager's switch.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/anim/ik_limb.h"
#include "engine/anim/ik_manager.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Builds an arm of two bones under a rig with an IKManager, lets a frame solve it and compares
// shoulder, elbow and hand in world space. The limb sits on the upper arm and is given its joints
// and a target; nothing moves until world.Frame runs the AnimationSystem. With the shoulder at
// (0.5, 1) and bones of 1 and 0.8, the hand can reach targets from 0.2 to 1.8 away. The last test
// checks only which limbs the manager governs, and in what order.
struct Arm : ::testing::Test {
    World world;
    GameObject* rig = nullptr;
    GameObject* upper = nullptr;
    GameObject* lower = nullptr;
    GameObject* hand = nullptr;
    GameObject* target = nullptr;
    IKLimb* limb = nullptr;
    IKManager* manager = nullptr;

    void SetUp() override {
        world.AddSystem<AnimationSystem>();
        rig = world.CreateObject("Rig");
        manager = rig->AddComponent<IKManager>();
        upper = world.CreateObject("UpperArm", rig);
        upper->SetLocalPosition(Vec2(0.5f, 1));
        lower = world.CreateObject("ForeArm", upper);
        lower->SetLocalPosition(Vec2(1, 0));  // upper arm 1 long
        hand = world.CreateObject("Hand", lower);
        hand->SetLocalPosition(Vec2(0.8f, 0));  // forearm 0.8 long
        target = world.CreateObject("Target");
        limb = upper->AddComponent<IKLimb>();
        limb->upper = upper;
        limb->lower = lower;
        limb->effector = hand;
        limb->target = target;
    }
    Vec2 Shoulder() const { return upper->position().xy(); }
    Vec2 Hand() const { return hand->position().xy(); }
    Vec2 Elbow() const { return lower->position().xy(); }
};

TEST_F(Arm, HandReachesATargetInReachWithTheElbowOnTheChosenSide) {
    struct Case {
        Vec2 target;
        float bend;
    };
    // Measured from the shoulder these lie about 1.5, 1.5, 1.13 and 0.51 away, all within reach.
    const Case cases[] = {
        {{1.7f, 1.9f}, 1}, {{1.7f, 1.9f}, -1}, {{-0.3f, 0.2f}, 1}, {{0.6f, 1.5f}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << " bend " << c.bend);
        limb->bendDirection = c.bend;
        target->SetPosition(c.target);
        world.Frame(1.0f / 60);
        EXPECT_NEAR(Distance(Hand(), c.target), 0, 1e-3f);
        EXPECT_NEAR(Distance(Shoulder(), Elbow()), 1, 1e-4f) << "bones keep their length";
        // Which side of the shoulder-to-target line the elbow lies on.
        float side = Cross(c.target - Shoulder(), Elbow() - Shoulder());
        // A positive cross product puts the elbow counter-clockwise of the line, which belongs to
        // bend 1. Multiplying by the bend makes both sides positive, and a straight arm, at 0,
        // fails.
        EXPECT_GT(side * c.bend, 0);
    }
}

TEST_F(Arm, OutOfReachTheArmPointsStraightAtTheTarget) {
    // About 4.03 from the shoulder, so the hand must stop at the full stretch of 1 + 0.8 = 1.8.
    target->SetPosition(Vec2(4, 3));
    world.Frame(1.0f / 60);
    Vec2 dir = (Vec2(4, 3) - Shoulder()).Normalized();
    EXPECT_NEAR(Distance(Hand(), Shoulder() + dir * 1.8f), 0, 1e-3f);
    EXPECT_NEAR(Cross(dir, (Elbow() - Shoulder()).Normalized()), 0, 1e-3f) << "elbow on the line";
}

TEST_F(Arm, MirroredRigReachesTooAndBendsMirrored) {
    // Moves the shoulder to (-0.5, 1); the target is the mirror image of (1.7, 1.9) and so again
    // 1.5 away.
    rig->SetLocalScale(Vec2(-1, 1));
    target->SetPosition(Vec2(-1.7f, 1.9f));
    world.Frame(1.0f / 60);
    EXPECT_NEAR(Distance(Hand(), Vec2(-1.7f, 1.9f)), 0, 1e-3f);
    float side = Cross(Vec2(-1.7f, 1.9f) - Shoulder(), Elbow() - Shoulder());
    EXPECT_LT(side, 0) << "the elbow bends the mirror way of the unmirrored rig";
}

TEST_F(Arm, DisabledManagerLeavesTheArmAlone) {
    manager->SetEnabled(false);
    target->SetPosition(Vec2(1.7f, 1.9f));
    float before = upper->rotation();
    world.Frame(1.0f / 60);
    // The target is within reach, so an enabled manager would have turned the upper arm.
    EXPECT_EQ(upper->rotation(), before);
    manager->SetEnabled(true);
    world.Frame(1.0f / 60);
    EXPECT_NEAR(Distance(Hand(), Vec2(1.7f, 1.9f)), 0, 1e-3f);
}

TEST_F(Arm, ManagerTakesEveryLimbBelowItInTheOrderOfItsTree) {
    // Limbs made out of the tree's order: on a later branch first, on an inactive object, two on
    // one object, one on the rig itself, and one outside the rig that is not governed.
    GameObject* other = world.CreateObject("OtherArm", rig);
    GameObject* deep = world.CreateObject("Deep", other);
    deep->AddComponent<IKLimb>();
    GameObject* off = world.CreateObject("Off", upper);
    off->SetActive(false);
    off->AddComponent<IKLimb>();
    upper->AddComponent<IKLimb>();
    rig->AddComponent<IKLimb>();
    world.CreateObject("Elsewhere")->AddComponent<IKLimb>();
    // Moves OtherArm ahead of UpperArm, so the tree's order differs from the order of creation.
    other->SetSiblingIndex(0);
    // With true the walk includes the limb on the inactive object: one each on Rig, Deep and Off
    // and two on UpperArm make five.
    const std::vector<IKLimb*> walked = rig->GetComponentsInChildren<IKLimb>(true);
    ASSERT_EQ(walked.size(), 5u);
    EXPECT_EQ(manager->Limbs(), walked);
}

}  // namespace
