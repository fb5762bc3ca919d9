#include "bodies/body_part_fire.h"

#include "bodies/body_part.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BodyPartFire, void)

void BodyPartFire::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("audioSource", audioSource);
    v("audioClip", audioClip);
    v("ps", ps);
    v("bodyPart", bodyPart);
    v("interval", interval);
    v("damage", damage);
    v("maxDamage", maxDamage);
}

void BodyPartFire::RegisterMethods(engine::MethodTable<BodyPartFire>& m) {
    m.Add("Hurt", &BodyPartFire::Hurt);
    m.Add("StopFire", &BodyPartFire::StopFire);
}

void BodyPartFire::OnStarted() {}
void BodyPartFire::Hurt() {}
void BodyPartFire::StopFire() {}

}  // namespace deadlanes
