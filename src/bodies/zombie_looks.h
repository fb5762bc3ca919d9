#pragma once
// On a zombie template: each copy dresses itself from lists of shirts, trousers and faces, so a
// wave reads as a crowd of different people while every kind keeps its own cut and colours.
// The picks come from a stream seeded by the run's seed, the copy's spawn point and the object it
// is: the same seed dresses the same crowd, copies spawned at one point still differ, and
// dressing draws nothing from the game's own rolls, so a change of wardrobe leaves every seeded
// fight as it was. When the body dies the face closes its eyes.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

namespace deadlanes {

class Body;

class ZombieLooks : public engine::Component {
    DL_COMPONENT(ZombieLooks)
  public:
    // Parallel lists: entry i of sleeves belongs to shirt i, and so on. A list left empty keeps
    // the template's sprite for those limbs.
    std::vector<const engine::Sprite*> shirts;       // ChestRb
    std::vector<const engine::Sprite*> sleeves;      // both upper arms
    std::vector<const engine::Sprite*> trousers;     // both thighs
    std::vector<const engine::Sprite*> trouserLegs;  // both calves
    std::vector<const engine::Sprite*> faces;        // HeadRb (the face carries the skin)
    std::vector<const engine::Sprite*> hands;        // both forearms, in the face's skin
    std::vector<const engine::Sprite*> deadFaces;    // the face with its eyes shut
    engine::Ref<Body> body;
    std::string rig;  // where the limbs hang below the root ("DogBody/" for a four-legged rig)
    // The slump of a fresh corpse: an impulse at the top of its chest, the way it falls (else the
    // way it leans, else backward), so it folds down onto the street instead of dropping onto
    // its knees and staying there.
    float slumpImpulse = 60;

    int shirt = -1, trouser = -1, face = -1;  // what this copy wears (-1: the template's)

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

    // The limb below the root by path, also after it was renamed for dangling ("...Broken").
    static engine::GameObject* Limb(engine::GameObject* root, const char* path);

  private:
    bool eyesShut_ = false;
    bool slumped_ = false;
    int deadSteps_ = 0;
    void ShutEyes();
};

}  // namespace deadlanes
