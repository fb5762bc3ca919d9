#include "bodies/blood.h"

#include "bodies/random_blood.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Blood, void)

void Blood::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("ps", ps);
    v("randomBlood", randomBlood);
}

void Blood::OnEnabled() {}
void Blood::OnParticleCollision(engine::GameObject*) {}

}  // namespace deadlanes
