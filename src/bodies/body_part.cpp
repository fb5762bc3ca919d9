#include "bodies/body_part.h"

#include "bodies/body.h"
#include "bodies/body_part_fire.h"
#include "engine/audio/audio_clip.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BodyPart, void)

void BodyPart::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("body", body);
    v("damageRatio", damageRatio);
    v("bloodSprites", bloodSprites);
    v("hitAudios", hitAudios);
    v("rb", rb);
    v("hj", hj);
    v("col", col);
    v("bloodSpriteRenderer", bloodSpriteRenderer);
    v("dieForceAdded", dieForceAdded);
    v("hitCount", hitCount);
    v("damageCount", damageCount);
    v("damageShare", damageShare);
    v("resistance", resistance);
    v("breakAfterDamageShare", breakAfterDamageShare);
    v("childBodyParts", childBodyParts);
    v("brokenChance", brokenChance);
    v("knockbackChance", knockbackChance);
    v("struckEffect", struckEffect);
    v("isFireproof", isFireproof);
    v("onFire", onFire);
}

void BodyPart::OnCreated() {}
void BodyPart::OnStarted() {}
void BodyPart::OnTriggerEnter(engine::Collider*) {}
void BodyPart::Struck(Weapon*, engine::Vec2, engine::Vec2) {}
void BodyPart::Struck(float, engine::Vec2, engine::Vec2) {}
void BodyPart::Bleed(engine::Vec2) {}
void BodyPart::Explode(engine::Vec2) {}
void BodyPart::Break(engine::Vec2) {}
void BodyPart::Staticlize() {}
void BodyPart::UpdateBloodSpriteRenderer() {}
int BodyPart::GroundLayer() const {
    return gameObject()->layer() - Ground::groundTotal;
}
void BodyPart::Kicked() {}

}  // namespace deadlanes
