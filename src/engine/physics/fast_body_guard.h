#pragma once
// Private to the physics layer (the step's guard, PhysicsWorld's); Box2D's types are only named
// here, the .cpp includes the library.
#include <vector>

class b2Body;
class b2Fixture;
class b2World;
struct b2AABB;
struct b2Sweep;

namespace engine {

// Keeps fast bodies from passing into and through static and animated shapes without Box2D's
// continuous pass. That pass walks every contact of the world once per impact it finds, and under
// a heap of corpses it finds several every step: limbs pressed a centimetre into the street by the
// load above them, which the ordinary step pushes back out anyway. The guard looks only at the
// bodies that move far in a step: one whose way crossed the surface of a static or animated shape
// it meets (a shell falling onto its lane, a limb flung at the street) is put back where it first
// touched it, with the speed it had, and the next step's contact stops or bounces it there, as
// the continuous pass would.
class FastBodyGuard {
  public:
    // A body that travels less than this in a step (turning included) is left alone: resting and
    // slowly sliding limbs, and anything the ordinary step stops before it is half way into the
    // thinnest ground.
    static constexpr float kReach = 0.02f;

    // Before the step: notes where the fast bodies start. True when an awake body asked for
    // Box2D's own continuous pass (a bullet, which must also not pass through other moving
    // bodies): the world runs it for this step.
    bool Before(b2World& world, float dt);

    // What a fast body can run into: the shapes of static and animated bodies near its way.
    class Surroundings {
      public:
        // Adds to `out` the fixtures of static and animated bodies whose boxes may overlap `box`
        // and that some shape of `body` can meet.
        virtual void StillShapesNear(const b2Body* body, const b2AABB& box,
                                     std::vector<b2Fixture*>& out) = 0;
        virtual bool Meet(b2Fixture* a, b2Fixture* b) = 0;

      protected:
        ~Surroundings() = default;
    };
    // After the step: puts back the noted bodies whose way crossed a shape they meet.
    void After(Surroundings& around, float dt);

    int putBackLastStep() const { return putBack_; }

  private:
    struct Start {
        b2Body* body;
        float centerX, centerY;  // its centre of mass
        float angle;
    };
    // The earliest time of the step (0 to 1) at which the sweep touched a shape the body meets,
    // leaving out shapes it was already touching at the start (the step's contact held it there);
    // 1 when none.
    float FirstTouch(Surroundings& around, b2Body* body, const b2Sweep& sweep, float dt);

    std::vector<Start> starts_;
    std::vector<b2Fixture*> found_;
    int putBack_ = 0;
};

}  // namespace engine
