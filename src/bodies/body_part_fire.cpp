/*
 * Burns a limb's body on a repeating timer while charring the limb's sprite and scaling the flames
 * to the number of fires in the world. OnStarted ties the fire to its limb, starts the timer and
 * joins the shared count; Hurt deals the burns until the body is dead, and BurnOut then schedules
 * StopFire. A fire leaves the count when it stops or is destroyed, whichever comes first.
 */
#include "bodies/body_part_fire.h"

#include <algorithm>
#include <cmath>
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/core/random.h"

#include "bodies/body_part.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BodyPartFire, void)

void BodyPartFire::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("audioSource", audioSource);
    v("audioClip", audioClip);
    v("ps", ps);
    v("bodyPart", bodyPart);
    v("interval", interval, engine::Between(0.01, 3600));
    v("damage", damage, engine::Between(0, 100000));
    v("maxDamage", maxDamage, engine::Between(0, 100000));
    v("charColor", charColor);
    v("charTime", charTime, engine::Between(0.01, 3600));
    v("fullFlames", fullFlames, engine::Between(1, 100000));
    v("leastFlames", leastFlames, engine::Between(0, 1));
}

void BodyPartFire::RegisterMethods(engine::MethodTable<BodyPartFire>& m) {
    // The timers call these two by name, so the strings must match those given to InvokeRepeating,
    // Invoke and CancelInvoke.
    m.Add("Hurt", &BodyPartFire::Hurt);
    m.Add("StopFire", &BodyPartFire::StopFire);
}

void BodyPartFire::OnStarted() {
    bodyPart = gameObject()->GetComponentInParent<BodyPart>();
    BodyPart* part = bodyPart.get();
    if (!part) return;  // not on a limb: the fire does nothing at all
    Body* body = part->body.get();
    Zombie* zombie = body ? body->zombie.get() : nullptr;
    if (zombie && !zombie->isBurning) {
        zombie->isBurning = true;
        engine::AudioSource* source = audioSource.get();
        if (source && !audioClip.empty()) {
            source->clip = audioClip[engine::Random::Range(0, static_cast<int>(audioClip.size()))];
            BodyPartFire* fire = part->onFire.get();
            if (fire && fire->audioSource.get()) fire->audioSource->Play();
        }
    }
    InvokeRepeating("Hurt", interval, interval);
    // The original rates are kept because ShareFlames overwrites them; scaling the current rate
    // each time would shrink it further and further.
    for (auto* system : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        rates_.emplace_back(system, system->emission.rateOverTime);
    counted_ = true;
    flamesBurning += 1;
    if (auto* sr = part->GetComponent<engine::SpriteRenderer>()) {
        limbSprite_ = sr;
        unburnt_ = sr->color;
    }
}

void BodyPartFire::OnDestroyed() {
    Uncount();
}

void BodyPartFire::Uncount() {
    // StopFire and OnDestroyed both come here, and the flag keeps one fire from being subtracted
    // twice.
    if (!counted_) return;
    counted_ = false;
    flamesBurning -= 1;
}

void BodyPartFire::ShareFlames() {
    // With fullFlames at 60, 120 fires burn at 0.5 each; 1200 would give 0.05, which is raised to
    // the least share of 0.1.
    const int burning = std::max(1, flamesBurning.get());
    const float share =
        std::clamp(static_cast<float>(fullFlames) / static_cast<float>(burning), leastFlames, 1.0f);
    // Tiny changes are skipped to spare the particle systems: going from 60 to 61 fires gives
    // 0.984 and changes nothing, 62 gives 0.968 and is applied.
    if (std::abs(share - share_) < 0.02f) return;
    share_ = share;
    for (auto& [ref, rate] : rates_)
        if (engine::ParticleSystem* system = ref.get())
            system->emission.rateOverTime = rate * share;
}

void BodyPartFire::OnFixedUpdate() {
    if (counted_) ShareFlames();
    engine::SpriteRenderer* sr = limbSprite_.get();
    if (out_ || !sr || burnt_ >= charTime) return;
    burnt_ = std::min(charTime, burnt_ + engine::Time::deltaTime());
    // Blending from the stored colour keeps the darkening even: after 3 of 6 seconds the limb is
    // halfway. Its own transparency is kept.
    engine::Color c = engine::Lerp(unburnt_, charColor, burnt_ / charTime);
    c.a = unburnt_.a;
    sr->color = c;
}

void BodyPartFire::Hurt() {
    BodyPart* part = bodyPart.get();
    Body* body = part ? part->body.get() : nullptr;
    // A limb stops being one when its body dies (whatever killed it) or it comes off: the fire
    // has nothing left to burn and dies down.
    if (!body || body->isDead) {
        BurnOut();
        return;
    }
    // The growth comes before the burn, so a damage of 1 with a maximum of 5 burns for 1.5, 2.25,
    // 3.375 and then 5.
    damage = std::min(maxDamage, damage * 1.5f);
    body->health -= damage;
    if (body->health <= 0) {
        body->Die();
        BurnOut();
        return;
    }
    // Every other burn the zombie reels and beats at the flames, head then chest, walking on: the
    // burns themselves never push or stop it.
    Zombie* zombie = body->zombie.get();
    // The counter moves only while the zombie can walk and stand. Burns 1, 5 and 9 reach for the
    // head, 3, 7 and 11 for the chest, and even ones do nothing.
    if (zombie && zombie->isMoveable && zombie->isStandable && (burns_++ % 2) == 0)
        if (engine::Animator* a = zombie->animator.get())
            a->SetTrigger(burns_ % 4 == 1 ? "protectHead" : "protectChest");
}

void BodyPartFire::BurnOut() {
    CancelInvoke("Hurt");
    if (!IsInvoking("StopFire")) Invoke("StopFire", 5);
}

void BodyPartFire::StopFire() {
    out_ = true;
    Uncount();
    if (engine::ParticleSystem* flames = ps.get()) flames->Stop();
    // The glow, smoke and embers die down with the flames.
    for (auto* other : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        other->Stop();
    if (engine::AudioSource* source = audioSource.get()) source->Stop();
}

}  // namespace deadlanes
