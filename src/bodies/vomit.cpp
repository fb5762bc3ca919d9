#include "bodies/vomit.h"

#include "bodies/body.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Vomit, void)

void Vomit::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("ps", ps);
    v("body", body);
    v("effectiveY", effectiveY);
}

void Vomit::OnEnabled() {}
void Vomit::OnFixedUpdate() {}
void Vomit::OnParticleTrigger() {}

}  // namespace deadlanes
