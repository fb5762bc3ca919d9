#pragma once
// The muzzle of a firearm: the position and direction of every shot and its visible fire. One of
// three kinds: a flash (a sprite copy made per shot that removes itself), a continuous laser beam
// cut where the limbs it crosses would stop it, or a particle system such as a flame.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class ParticleSystem;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class BulletFire : public engine::Component {
    DL_COMPONENT(BulletFire)
  public:
    engine::Ref<engine::SpriteRenderer> sr;  // the flash
    std::vector<const engine::Sprite*> fireSprites;
    engine::Ref<engine::SpriteRenderer> laser;  // a laser beam, or none
    engine::Ref<engine::GameObject> laserMask;  // its local x cuts the visible beam
    engine::Ref<engine::ParticleSystem> ps;     // a particle muzzle, or none
    std::vector<engine::Ref<engine::GameObject>> psObject;

    // How long a flash copy lives.
    static constexpr float kFlashLife = 0.02f;
    // Penetration budget that shapes the visible laser beam.
    static constexpr float kLaserBudget = 200;
    // How far the beam looks for limbs, and where its picture ends when none stops it.
    static constexpr float kLaserReach = 100;
    static constexpr float kLaserUncut = 50;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BulletFire>& m);

    void OnStarted() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnDestroyed() override;

    void StartPs();
    void StopPs();

    bool isLaser() const;
    bool isParticles() const;  // a particle muzzle (and no laser)
    bool isFlash() const { return !isLaser() && !isParticles(); }

    // Where a beam from the muzzle along its +x is cut: the distance to the limb that uses up the
    // budget, or kLaserUncut when none does.
    float LaserCut() const;
};

}  // namespace deadlanes
