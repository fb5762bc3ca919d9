#include "weapons/weapon.h"

#include <algorithm>
#include <cmath>

#include "data/campaign_model.h"
#include "data/do.h"
#include "data/playground_model.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "weapons/bow.h"
#include "weapons/bullet_fire.h"
#include "weapons/bullet_shell.h"
#include "weapons/magazine.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Weapon, void)

namespace {

constexpr const char* kCloneSuffix = "(Clone)";
// A fan's rays all reach this far, whatever the single ray's range.
constexpr float kFanRange = 13;
// Tracers flash for one frame or so.
constexpr float kTracerLife = 0.02f;
// A reload that has not reached the magazine in this time completes by force.
constexpr float kReloadStall = 4;

void SetSpriteColor(GameObject* o, Color c) {
    if (!o) return;
    if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->SetColor(c);
}

}  // namespace

void ChargeConfig::Fields(FieldVisitor& v) {
    v("duration", duration);
    v("damage", damage);
    v("penetration", penetration);
    v("stoppingPower", stoppingPower);
    v("recoil", recoil);
    v("shakePower", shakePower);
    v("fireAudio", fireAudio);
    v("callback", callback);
    v("hasApplied", hasApplied);
}

void Weapon::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("rightHandHandler", rightHandHandler);
    v("leftHandHandler", leftHandHandler);
    v("magazineHandler", magazineHandler);
    v("bulletFire", bulletFire);
    v("bulletLine", bulletLine);
    v("bulletShell", bulletShell);
    v("magazineWell", magazineWell);
    v("magazinePos", magazinePos);
    v("audioSource", audioSource);
    v("fireAudio", fireAudio);
    v("lastAmmoAudio", lastAmmoAudio);
    v("bulletClip", bulletClip);
    v("shake", shake);
    v("autoCocking", autoCocking);
    v("isBulletStay", isBulletStay);
    v("rightHandReload", rightHandReload);
    v("noReloadPosition", noReloadPosition);
    v("damage", damage);
    v("recoil", recoil);
    v("shakePower", shakePower);
    v("capacity", capacity);
    v("automatic", automatic);
    v("rpm", rpm);
    v("penetration", penetration);
    v("stoppingPower", stoppingPower);
    v("burstCount", burstCount);
    v("damageRange", damageRange);
    v("warmupAudio", warmupAudio);
    v("fireLoopAudio", fireLoopAudio);
    v("sleepAudio", sleepAudio);
    v("projectileObject", projectileObject);
    v("projectileForce", projectileForce);
    v("createObjectOnFire", createObjectOnFire);
    v("attachObjectStruck", attachObjectStruck);
    v("launcherSmoke", launcherSmoke);
    v("chargeConfigs", chargeConfigs);
    v("_chargeShakePower", _chargeShakePower);
    v("OnStopFire", OnStopFire);
    v("fireSince", fireSince);
    v("lastFireAt", lastFireAt);
    v("lastRealodAt", lastRealodAt);
    v("onFire", onFire);
    v("ammo", ammo);
    v("magazine", magazine);
    v("dropMagazine", dropMagazine);
    v("cocked", cocked);
    v("onReload", onReload);
    v("newMagazinePickedUp", newMagazinePickedUp);
    v("newMagazineReady", newMagazineReady);
    v("newMagazineChanged", newMagazineChanged);
    v("offset", offset);
    v("isTools", isTools);
}

void Weapon::RegisterMethods(MethodTable<Weapon>& m) {
    m.Add("OpenFire", &Weapon::OpenFire);
    m.Add("Fire", &Weapon::Fire);
    m.Add("Stop", &Weapon::Stop);
    m.Add("Reload", &Weapon::Reload);
    m.Add("SendDamage", &Weapon::SendDamage);
    m.Add("TakeMagazion", &Weapon::TakeMagazion);
    m.Add("MagazineChanged", &Weapon::MagazineChanged);
    m.Add("Cocked", &Weapon::Cocked);
    m.Add("MagazineReleased", &Weapon::MagazineReleased);
    m.Add("BulletOut", &Weapon::BulletOut);
    m.Add("BulletClipOut", &Weapon::BulletClipOut);
    m.Add("StopAnimator", &Weapon::StopAnimator);
    m.Add("PlayAudio", &Weapon::PlayAudio);
    m.Add("PlayAnimation", &Weapon::PlayAnimation);
}

std::string Weapon::CatalogueName() const {
    std::string n = gameObject()->name();
    const std::string suffix = kCloneSuffix;
    if (n.size() >= suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        n.erase(n.size() - suffix.size());
    return n;
}

std::string Weapon::FireMode() const {
    if (!chargeConfigs.empty()) return "SemiAuto";
    if (automatic) return "FullAuto";
    if (autoCocking && capacity > 1) return "SemiAuto";
    return "Manual";
}

bool Weapon::MuzzleIsLaser() const {
    BulletFire* f = bulletFire.get();
    return f && f->isLaser();
}

bool Weapon::MuzzleIsParticles() const {
    BulletFire* f = bulletFire.get();
    return f && f->isParticles();
}

void Weapon::OnCreated() {
    if (isTools) return;
    cocked = true;
    newMagazineChanged = true;
    ammo = capacity;
    if (GameObject* seat = magazinePos.get())
        if (GameObject* first = seat->child(0)) magazine = first->GetComponent<Magazine>();
    Vec2 muzzle;
    if (BulletFire* f = bulletFire.get()) {
        Vec3 p = f->gameObject()->localPosition();
        muzzle = Vec2(p.x, p.y);
    }
    Vec2 bodyPos;
    if (GameObject* body = gameObject()->Find("Body")) {
        Vec3 p = body->localPosition();
        bodyPos = Vec2(p.x, p.y);
    }
    offset = muzzle + bodyPos;
    if (MuzzleIsParticles()) bulletFire->ps->Stop();
}

void Weapon::OnStarted() {}

void Weapon::OnUpdate() {}

void Weapon::OpenFire() {
    onFire = true;
    AudioSource* source = audioSource.get();
    if (warmupAudio && !onReload) {
        if (source) {
            source->clip = warmupAudio;
            source->loop = false;
            source->Play();
        }
        fireSince = Time::time() + warmupAudio->length();
    } else if (fireLoopAudio && !onReload) {
        fireSince = Time::time();
    }
}

void Weapon::Fire() {}

void Weapon::Stop() {
    if (!onFire) return;
    AudioSource* source = audioSource.get();
    if (source) source->loop = false;
    onFire = false;
    if (fireLoopAudio && source) source->Stop();
    if (!chargeConfigs.empty() && !onReload && chargeConfigs.front().hasApplied &&
        chargeConfigs.front().damage > 0) {
        if (source && fireAudio) source->PlayOneShot(fireAudio);
        SendDamage();
        ShakePreset s = shake;
        s.strength = _chargeShakePower;
        CameraShake::Shake(s);
        for (ChargeConfig& c : chargeConfigs) c.hasApplied = false;
        lastFireAt = Time::time();
    }
    if (source) {
        if (sleepAudio && !onReload) {
            source->clip = sleepAudio;
            source->loop = false;
            source->Play();
        } else {
            source->clip = nullptr;
        }
    }
    if (BulletFire* f = bulletFire.get()) {
        if (f->isLaser())
            f->gameObject()->SetActive(false);
        else if (f->isParticles())
            f->StopPs();
    }
    OnStopFire.Invoke();
}

void Weapon::Reload() {}

void Weapon::SendDamage() {
    BulletFire* f = bulletFire.get();
    GameObject* muzzle = f ? f->gameObject() : gameObject();
    GameObject* projectile = projectileObject.get();
    if (burstCount <= 0 && !projectile) {
        ShotRaycast(muzzle->right(), damageRange);
    } else if (projectile) {
        GameObject* copy =
            Instantiate(projectile, projectile->position(), gameObject()->rotation());
        if (copy) {
            copy->SetActive(true);
            if (auto* body = copy->GetComponent<Rigidbody>())
                body->SetVelocity(gameObject()->right() * projectileForce);
        }
        if (!MuzzleIsParticles())
            if (Magazine* m = magazine.get()) m->gameObject()->SetActive(false);
    } else {
        for (int i = 0; i < burstCount; ++i) {
            Vec2 local(20, static_cast<float>(i - burstCount / 2));
            ShotRaycast(muzzle->TransformDirection(local).Normalized(), kFanRange);
        }
    }
    if (GameObject* extra = createObjectOnFire.get()) {
        GameObject* copy = Instantiate(extra, muzzle->position(), muzzle->rotation());
        if (copy) copy->SetActive(true);
    }
}

void Weapon::ShotRaycast(Vec2 direction, float length) {}

void Weapon::TakeMagazion(GameObject* hand) {}

void Weapon::MagazineChanged() {
    newMagazineChanged = true;
    if (Magazine* m = magazine.get()) {
        GameObject* o = m->gameObject();
        o->SetParent(magazinePos.get(), false);
        o->SetLocalPosition(Vec3(0, 0, 0));
        o->SetLocalRotation(0);
        o->SetLocalScale(Vec3(1, 1, 1));
        SetSpriteColor(o, Color::White());
    }
    ammo = capacity;
}

void Weapon::Cocked() {
    cocked = true;
    onReload = false;
    if (onFire) OpenFire();
}

void Weapon::MagazineReleased() {
    Magazine* drop = dropMagazine.get();
    if (!drop) return;
    GameObject* o = drop->gameObject();
    if (Rigidbody* body = drop->rb.get()) body->SetBodyType(BodyType::Dynamic);
    o->SetLocalRotation(static_cast<float>(Random::Range(5, 15)));
    o->SetLocalScale(Vec3(1, 1, 1));
    Destroy(o, 15);
}

void Weapon::BulletOut() {}

void Weapon::BulletClipOut() {
    BulletShell* clip = bulletClip.get();
    if (!clip) return;
    GameObject* t = clip->gameObject();
    if (GameObject* copy = Instantiate(t, t->position(), t->rotation())) copy->SetActive(true);
}

void Weapon::StopAnimator() {
    if (Animator* a = animator.get()) a->SetEnabled(false);
}

void Weapon::PlayAudio(const AudioClip* clip) {
    AudioSource* source = audioSource.get();
    if (!source) return;
    source->clip = clip;
    source->Play();
}

void Weapon::PlayAnimation(std::string name) {
    Animator* a = animator.get();
    if (!a) return;
    a->SetEnabled(true);
    a->Play(name, 0);
}

void Weapon::ReloadSteps() {}

}  // namespace deadlanes
