#include "bodies/body.h"

#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Body, void)

void Body::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("zombie", zombie);
    v("health", health);
    v("speed", speed);
    v("audioSource", audioSource);
    v("destroyWhenDead", destroyWhenDead);
    v("vomitPs", vomitPs);
    v("voiceAudios", voiceAudios);
    v("bitAudios", bitAudios);
    v("hurtAudios", hurtAudios);
    v("bitEffect", bitEffect);
    v("mouth", mouth);
    v("chest", chest);
    v("bodyExplosionPs", bodyExplosionPs);
    v("voiceAudio", voiceAudio);
    v("onDie", onDie);
    v("isDead", isDead);
    v("bodyParts", bodyParts);
}

void Body::RegisterMethods(engine::MethodTable<Body>& m) {
    m.Add("Voice", &Body::Voice);
    m.Add("Die", &Body::Die);
    m.Add("Staticlize", &Body::Staticlize);
    m.Add("DaymicBody", &Body::DaymicBody);
    m.Add("KinematicBody", &Body::KinematicBody);
    m.Add("AnimatonBody", &Body::AnimatonBody);
}

void Body::OnCreated() {}
void Body::OnStarted() {}
void Body::OnTriggerEnter(engine::Collider*) {}
void Body::Die() {
    isDead = true;
}
void Body::Struck(BodyPart*, Weapon*, engine::Vec3, engine::Vec2) {}
void Body::SetColliderLayer(int) {}
void Body::Speak(const engine::AudioClip*) {}
void Body::Voice() {}
void Body::Staticlize() {}
void Body::DaymicBody() {}
void Body::KinematicBody() {}
void Body::AnimatonBody() {}
void Body::SetLimbBodies(int) {}

}  // namespace deadlanes
