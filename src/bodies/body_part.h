#pragma once
// One limb of a ragdoll: takes weapon and raw hits, bleeds, darkens with blood overlays as its
// share of the damage grows, bursts or is torn off, and passes the player's kick to its zombie.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class Collider;
class HingeJoint;
class Rigidbody;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class Body;
class BodyPartFire;
class Weapon;

class BodyPart : public engine::Component {
    DL_COMPONENT(BodyPart)
  public:
    engine::Ref<Body> body;
    float damageRatio = 1;
    std::vector<const engine::Sprite*> bloodSprites;  // light to heavy
    std::vector<const engine::AudioClip*> hitAudios;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::HingeJoint> hj;
    engine::Ref<engine::Collider> col;
    engine::Ref<engine::SpriteRenderer> bloodSpriteRenderer;  // the child named "Blood"
    bool dieForceAdded = false;
    int hitCount = 0;
    float damageCount = 0;
    float damageShare = 0;  // damageCount / the zombie's health, as it stood before the latest hit
    float resistance = 100;
    float breakAfterDamageShare = 1;
    std::vector<engine::Ref<BodyPart>> childBodyParts;
    float brokenChance = 0;
    float knockbackChance = 0.2f;
    engine::Ref<engine::GameObject> struckEffect;  // template of the blood burst at a hit
    bool isFireproof = false;
    engine::Ref<BodyPartFire> onFire;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnStarted() override;
    void OnTriggerEnter(engine::Collider* other) override;

    // A weapon hit; `direction` is the unit direction of the shot.
    void Struck(Weapon* weapon, engine::Vec2 direction, engine::Vec2 contactPoint);
    // Raw damage: no weapon, no sound, no blood, no knockback.
    void Struck(float damage, engine::Vec2 contactPoint, engine::Vec2 force);
    void Bleed(engine::Vec2 pos);
    void Explode(engine::Vec2 pos);
    void Break(engine::Vec2 force);
    void Staticlize();
    void UpdateBloodSpriteRenderer();

    // The ground layer of this limb's lane (its layer less the lane count).
    int GroundLayer() const;

  private:
    void Kicked();
};

}  // namespace deadlanes
