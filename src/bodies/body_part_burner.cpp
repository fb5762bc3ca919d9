#include "bodies/body_part_burner.h"

#include "bodies/body_part_fire.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BodyPartBurner, void)

void BodyPartBurner::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("burningdamage", burningdamage);
    v("burningChance", burningChance);
    v("burningLimit", burningLimit);
    v("resetAfterBurning", resetAfterBurning);
    v("checkRadius", checkRadius);
    v("fire", fire);
    v("burningCount", burningCount);
    v("resetTime", resetTime);
}

void BodyPartBurner::OnTriggerEnter(engine::Collider*) {}

}  // namespace deadlanes
