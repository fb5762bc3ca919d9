/*
 * Takes a gun from trigger to reload. Each frame OnUpdate sends a held weapon either into Fire or
 * into ReloadSteps, and onReload decides which. OpenFire and Stop only open and close the firing
 * state; Fire checks time, rate, cocking and rounds, then SendDamage turns the shot into a ray, a
 * fan or a projectile, and Penetrate tells which limbs a ray reaches. Reload clears cocked and
 * starts the hand's two trips, MagazineChanged refills the gun, and Cocked must come last because
 * it ends the reload.
 */
#include "weapons/weapon.h"

#include <algorithm>
#include <cmath>

#include "bodies/body_part.h"
#include "bodies/body_part_fire.h"
#include "campaign/campaign_game.h"
#include "campaign/hit_feedback.h"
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
#include "player/player.h"
#include "player/player_body.h"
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
// Sparks of one shot: a shot through a crowd flashes at the first few limbs only.
constexpr size_t kSparksPerShot = 3;
// A reload that has not reached the magazine in this time completes by force.
constexpr float kReloadStall = 4;

void SetSpriteColor(GameObject* o, Color c) {
    if (!o) return;
    if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->SetColor(c);
}

// Moves `from` towards `to` by at most `step` (the z stays).
Vec3 MoveTowards(Vec3 from, Vec3 to, float step) {
    // With a step of zero or more, the early return also catches a distance of zero, so the
    // division never has a zero length. From (0, 0) to (3, 4) with step 1 the length is 5 and the
    // result is (0.6, 0.8).
    Vec2 d(to.x - from.x, to.y - from.y);
    float len = d.Length();
    if (len <= step) return Vec3(to.x, to.y, from.z);
    Vec2 p = Vec2(from.x, from.y) + d * (step / len);
    return Vec3(p.x, p.y, from.z);
}

float Distance2D(Vec3 a, Vec3 b) {
    return Vec2(a.x - b.x, a.y - b.y).Length();
}

}  // namespace

void ChargeConfig::Fields(FieldVisitor& v) {
    v("duration", duration, Between(0, 60));
    v("damage", damage, Between(0, 100000));
    v("penetration", penetration, Between(0, 100000));
    v("stoppingPower", stoppingPower, Between(0, 100000));
    v("recoil", recoil, Between(0, 1000));
    v("shakePower", shakePower, Between(0, 100));
    v("fireAudio", fireAudio);
    v("callback", callback);
    v("hasApplied", hasApplied);
}

void Weapon::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("player", player);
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
    v("damage", damage, Between(0, 100000));
    v("recoil", recoil, Between(0, 1000));
    v("shakePower", shakePower, Between(0, 100));
    v("capacity", capacity, Between(0, 10000));
    v("automatic", automatic);
    v("rpm", rpm, Between(0, 100000));
    v("penetration", penetration, Between(0, 100000));
    v("stoppingPower", stoppingPower, Between(0, 100000));
    v("burstCount", burstCount, Between(0, 1000));
    v("damageRange", damageRange, Between(0, 1000));
    v("warmupAudio", warmupAudio);
    v("fireLoopAudio", fireLoopAudio);
    v("sleepAudio", sleepAudio);
    v("projectileObject", projectileObject);
    v("projectileForce", projectileForce, Between(0, 100000));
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

// These strings are the handles for calls by name, such as the delayed "BulletClipOut" in
// PlayShotSound, so a changed string must be changed at its callers too.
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
    // Animator states are looked up as "Cock" or "Magazine" plus this name, so a copy has to yield
    // the same name as its template. The size test comes first because the subtraction is unsigned
    // and would wrap on a short name. One suffix is cut: "Rifle(Clone)(Clone)" gives
    // "Rifle(Clone)".
    std::string n = gameObject()->name();
    const std::string suffix = kCloneSuffix;
    if (n.size() >= suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        n.erase(n.size() - suffix.size());
    return n;
}

std::string Weapon::FireMode() const {
    // The order decides: charge levels win over automatic. A self-cocking gun that holds a single
    // round falls through to "Manual".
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
    // Counts the loaded magazine as already changed, which makes TakeMagazion refuse it until
    // Reload clears the flag.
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
    // A plain sum of two local positions; no rotation or scale enters it.
    offset = muzzle + bodyPos;
    if (MuzzleIsParticles()) bulletFire->ps->Stop();
}

void Weapon::OnStarted() {
    if (isTools) return;
    Player* holder = player.get();
    Animator* a = animator.get();
    // Set once at the start: a holder with speed 2 gives 1.0, one with speed 4 gives 1.5.
    if (holder && a) a->SetFloat("speed", holder->speed * 0.25f + 0.5f);
}

void Weapon::OnUpdate() {
    // A weapon without a player is not driven from here; its owner has to call Fire itself.
    if (isTools || !player.get()) return;
    if (onReload)
        ReloadSteps();
    else
        Fire();
}

void Weapon::OpenFire() {
    // Raised even during a reload, when the sounds below are held back. Cocked sees the flag once
    // the reload is over and calls this again, so the warm-up then runs in full.
    onFire = true;
    AudioSource* source = audioSource.get();
    if (warmupAudio && !onReload) {
        if (source) {
            source->clip = warmupAudio;
            source->loop = false;
            source->Play();
        }
        // The warm-up is a start time in the future, and Fire returns until it has passed: a 0.5
        // second clip begun at 10 allows nothing before 10.5. Charge levels count their time from
        // the same moment.
        fireSince = Time::time() + warmupAudio->length();
    } else if (fireLoopAudio && !onReload) {
        fireSince = Time::time();
    }
}

bool Weapon::AmmoIsUnlimited() const {
    Player* holder = player.get();
    // Applies only to the weapon the player has in hand, and not to one with noReloadPosition,
    // which goes on spending rounds in the playground.
    if (!holder || holder->weapon.get() != this || noReloadPosition) return false;
    CampaignGame* game = holder->campaignGame.get();
    if (!game) game = CampaignGame::Instance();
    bool playground = holder->isPlayground() || (game && game->isPlayground);
    return playground && DO::Playground().unlimitedAmmo;
}

void Weapon::Fire() {
    float now = Time::time();
    if (now < fireSince) return;
    Player* holder = player.get();
    // Trigger, cocking and ammunition bind only a held weapon. Without a player just the start
    // time above and the rate below hold a shot back.
    if (holder) {
        // Running dry with the trigger held goes through Stop, so that a looping sound, a laser or
        // a particle muzzle ends with the last round.
        if (ammo == 0 && onFire) {
            Stop();
            return;
        }
        if (!cocked || !holder->controllable || !onFire) return;
    }
    // At 666 rounds a minute the gap is about 0.09 seconds. An rpm of 0 makes the gap infinite,
    // and the weapon does not fire.
    if (now < lastFireAt + 60 / rpm) return;
    if (!chargeConfigs.empty()) {
        // A charging weapon deals no damage at this point: each pass spends a round and shows the
        // muzzle, while the shot itself is sent by Stop.
        if (!ChargeGoesOn(now)) return;
    } else {
        SendDamage();
    }

    // Has to run before ammo is lowered, because it recognises the last round by ammo being 1.
    PlayShotSound();
    if (ParticleSystem* smoke = launcherSmoke.get()) smoke->Play();
    lastFireAt = now;
    if (!AmmoIsUnlimited()) ammo -= 1;
    ShowMuzzleFire();

    if (holder) {
        AfterShotInHand(*holder);
    } else {
        cocked = true;
        BulletOut();
    }
}

// Charging: each level reached raises the shot it will release; past the last level the shot
// leaves by itself (false: the charge is over). Charging spends ammunition at the weapon's rate.
bool Weapon::ChargeGoesOn(float now) {
    // Levels are applied in list order and each overwrites the one before, so the list must
    // ascend. With levels at 0, 1 and 2 seconds, a hold of 1.2 leaves the second level's values in
    // place; a late frame may apply several levels at once.
    float held = now - fireSince;
    for (ChargeConfig& level : chargeConfigs) {
        if (level.hasApplied || level.duration > held) continue;
        damage = level.damage;
        penetration = level.penetration;
        stoppingPower = level.stoppingPower;
        recoil = level.recoil;
        _chargeShakePower = level.shakePower;
        fireAudio = level.fireAudio;
        level.callback.Invoke();
        level.hasApplied = true;
    }
    // The loop has just applied the last level by now, so the shot Stop releases carries the full
    // charge.
    if (held >= chargeConfigs.back().duration) {
        Stop();
        return false;
    }
    return true;
}

void Weapon::PlayShotSound() {
    AudioSource* source = audioSource.get();
    if (fireLoopAudio) {
        // Starts the loop once and lets it run over the following shots. Stop takes the clip off
        // the source, which makes this test succeed again at the next burst.
        if (source && source->clip != fireLoopAudio) {
            source->clip = fireLoopAudio;
            source->loop = true;
            source->Play();
        }
    } else if (lastAmmoAudio && ammo == 1) {
        if (source) source->PlayOneShot(lastAmmoAudio);
        // The clip leaves a moment after the last round, and only on weapons that have a
        // last-round sound and no fire loop.
        Invoke("BulletClipOut", 0.15f);
    } else if (source && fireAudio) {
        source->PlayOneShot(fireAudio);
    }
}

void Weapon::ShowMuzzleFire() {
    BulletFire* f = bulletFire.get();
    if (!f) return;
    GameObject* muzzle = f->gameObject();
    // Laser and particle muzzles are switched on in place and stay on until Stop. For the other
    // kind the muzzle object is a template, and each shot shows a copy of it.
    if (f->isLaser()) {
        muzzle->SetActive(true);
    } else if (f->isParticles()) {
        f->StartPs();
        muzzle->SetActive(true);
    } else if (GameObject* flash = Instantiate(muzzle, muzzle->position(), muzzle->rotation())) {
        flash->SetLocalScale(Vec3(muzzle->lossyScale(), 1));
        flash->SetActive(true);
    }
}

// The shot's kick in the player's hands, the camera's shake, and the gun made ready again.
void Weapon::AfterShotInHand(Player& holder) {
    holder.changingWeapon = false;
    if (recoil != 0) {
        // A stronger character holds the gun steadier; the hold step pulls it back.
        float strength = DO::Campaign().playerStrength;
        if (strength <= 0) strength = 1;  // an untrained record must not throw the gun away
        GameObject* self = gameObject();
        // The range leans to the positive side, so repeated shots climb: recoil 2 at strength 1
        // turns the gun by -0.4 to 2, and strength 2 halves that.
        self->SetLocalRotation(self->localRotation() +
                               Random::Range(-recoil / 5, recoil) / strength);
        Vec3 p = self->position();
        // The push back along x is capped: recoil 2 moves the gun by 0.033, and from recoil 3
        // upwards it stays at 0.05. Strength does not lessen it.
        p.x -= std::min(recoil / 60, 0.05f);
        self->SetPosition(p);
    }
    if (shakePower > 0) {
        shake.strength = shakePower;
        CameraShake::Shake(shake);
    }
    // Lowers onFire, so one pull gives one shot. A charging weapon without automatic is likewise
    // stopped after its first pass and does not climb further.
    if (!automatic) Stop();
    // A self-cocking gun is ready at once and throws its case, unless isBulletStay keeps the cases
    // in. Other guns stay uncocked, which blocks Fire until Cocked is called. With no rounds left
    // neither branch changes cocked, and the ammunition test in Fire takes over.
    if (autoCocking) {
        if (ammo >= 1) cocked = true;
        if (!isBulletStay) BulletOut();
    } else if (ammo >= 1) {
        cocked = false;
        if (Animator* a = animator.get()) {
            a->SetEnabled(true);
            a->Play("Cock" + CatalogueName(), 0);
        }
    }
}

void Weapon::Stop() {
    // Several paths end a burst, among them Fire, Reload and AfterShotInHand. This test keeps a
    // second call from playing the sleep sound or raising OnStopFire again.
    if (!onFire) return;
    AudioSource* source = audioSource.get();
    if (source) source->loop = false;
    onFire = false;
    if (fireLoopAudio && source) source->Stop();
    // Releases the charge. The first level must have been reached: if it lies at 0.5 seconds,
    // letting go after 0.3 sends no shot.
    if (!chargeConfigs.empty() && !onReload && chargeConfigs.front().hasApplied &&
        chargeConfigs.front().damage > 0) {
        if (source && fireAudio) source->PlayOneShot(fireAudio);
        SendDamage();
        ShakePreset s = shake;
        s.strength = _chargeShakePower;
        CameraShake::Shake(s);
        for (ChargeConfig& c : chargeConfigs) c.hasApplied = false;
        // The rate's gap counts from the release, not from the last charging pass.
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

GameObject* Weapon::ReloadHand() const {
    return rightHandReload ? rightHandHandler.get() : leftHandHandler.get();
}

void Weapon::Reload() {
    Player* holder = player.get();
    if (!holder || onReload || holder->isPlacingItem) return;
    // Must be cleared before the hand arrives, since TakeMagazion refuses a magazine while this
    // flag is set.
    newMagazineChanged = false;
    // Comes before onReload is raised: Stop skips the charge release and the sleep sound during a
    // reload, so a charge held at this moment is still fired.
    Stop();
    onReload = true;
    Magazine* current = magazine.get();
    if (GameObject* seat = magazinePos.get()) {
        // Leftovers of an earlier reload (a copy that never dropped) go.
        for (GameObject* child : seat->children())
            if (!current || child->name() != current->gameObject()->name()) Destroy(child);
        // The copy stands in for the old magazine in the seat and is what MagazineReleased drops.
        // The magazine itself serves again as the new one: it moves to the rig below and turns
        // clear until the hand takes it. Copying has to come first, while it is still in place and
        // visible.
        if (!isBulletStay && current)
            if (GameObject* copy = Instantiate(current->gameObject(), seat, false))
                dropMagazine = copy->GetComponent<Magazine>();
    }
    if (current) {
        GameObject* o = current->gameObject();
        PlayerBody* rig = holder->body.get();
        if (GameObject* waiting = rig ? rig->magazineHolder.get() : nullptr) {
            o->SetParent(waiting, false);
            o->SetLocalPosition(Vec3(0, 0, 0));
        }
        SetSpriteColor(o, Color::Clear());
    }
    if (Animator* a = animator.get()) {
        a->SetEnabled(true);
        a->Play("Magazine" + CatalogueName(), 0);
    }
    // Blocks further shots and is also the condition under which ReloadSteps moves the hand.
    cocked = false;
    newMagazinePickedUp = false;
    newMagazineReady = false;
    // SendDamage hides the magazine when a projectile leaves, so it has to be shown again for the
    // hand to bring it.
    if (projectileObject.get() && current) current->gameObject()->SetActive(true);
    lastRealodAt = Time::time();
}

void Weapon::SendDamage() {
    BulletFire* f = bulletFire.get();
    GameObject* muzzle = f ? f->gameObject() : gameObject();
    GameObject* projectile = projectileObject.get();
    // A projectile wins over a fan: with projectileObject set, burstCount is ignored. Otherwise 0
    // gives one ray of damageRange, and 8 gives eight rays that each carry the full damage and
    // penetration.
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
        // The magazine doubles as the visible loaded round, so it disappears with the launch;
        // Reload shows it again.
        if (!MuzzleIsParticles())
            if (Magazine* m = magazine.get()) m->gameObject()->SetActive(false);
    } else {
        for (Vec2 local : FanDirections(burstCount))
            ShotRaycast(muzzle->TransformDirection(local).Normalized(), kFanRange);
    }
    // Made once for each call, however many rays the shot had.
    if (GameObject* extra = createObjectOnFire.get()) {
        GameObject* copy = Instantiate(extra, muzzle->position(), muzzle->rotation());
        if (copy) copy->SetActive(true);
    }
}

// The direction is expected in world space and of length 1, because the ray's end is taken as
// muzzle plus direction times length.
void Weapon::ShotRaycast(Vec2 direction, float length) {
    BulletFire* f = bulletFire.get();
    GameObject* muzzleObject = f ? f->gameObject() : gameObject();
    Vec2 muzzle(muzzleObject->position().x, muzzleObject->position().y);

    LineRenderer* tracer = nullptr;
    LineRenderer* line = bulletLine.get();
    Vec2 tracerStart;
    if (line && (!f || f->isFlash())) {
        // The tracer begins a random way ahead of the muzzle, up to a fifth of the range: at most
        // 3 units for a range of 15. Beyond a range of 30 it begins 1 unit out.
        float start = length <= 30 ? Random::Range(0.0f, 0.2f) * length : 1;
        tracer = Instantiate(line, Vec3(0, 0, 0), 0);
        tracerStart = muzzle + direction * start;
    }

    // Each limb is struck before the ray looks at the next: a shot that kills a zombie goes on
    // past its corpse, whose other limbs lie on the street by then.
    bool stopped = false;
    std::vector<ShotHit> hits =
        Penetrate(muzzle, direction, length, penetration, &stopped, [&](const ShotHit& hit) {
            BodyPart* part = hit.part;
            GameObject* attach = attachObjectStruck.get();
            // A limb that burns already is not set on fire again.
            if (attach && attach->GetComponent<BodyPartFire>() && part->onFire.get())
                attach = nullptr;
            if (attach && !part->isFireproof) {
                if (GameObject* copy = Instantiate(attach, Vec3(hit.point, 0), 0)) {
                    // Parenting keeps the world position, and the next line then moves the copy to
                    // the limb's own origin, so it does not stay at the hit point.
                    copy->SetParent(part->gameObject(), true);
                    copy->SetLocalPosition(Vec3(0, 0, 0));
                    copy->SetActive(true);
                    if (auto* fire = copy->GetComponent<BodyPartFire>()) {
                        // Marks the limb as burning before Struck runs, and makes later hits skip
                        // a second fire. The fire takes the weapon's damage as it is at this
                        // moment.
                        part->onFire = fire;
                        fire->damage = damage;
                    }
                }
            }
            part->Struck(this, direction, hit.point);
        });

    // Each limb met flashes where the bullet went in; a shot of the player's that goes on past
    // them and comes down sparks where it meets the street of his lane.
    World& world = gameObject()->world();
    for (size_t i = 0; i < hits.size() && i < kSparksPerShot; ++i)
        hit_feedback::Spark(world, hits[i].point, false);
    if (Player* holder = player.get(); holder && !stopped) {
        Vec2 street;
        if (hit_feedback::StreetPoint(muzzle, direction, length, holder->gameObject()->position().y,
                                      street))
            hit_feedback::Spark(world, street, true);
    }

    // Reading the last hit below relies on Penetrate setting stopped only after it has added a
    // hit, so the list cannot be empty then.
    if (tracer) {
        // A stopped shot's tracer ends in the limb that stopped it.
        Vec2 b = stopped ? hits.back().point : muzzle + direction * length;
        tracer->SetPositions({Vec3(tracerStart.x, tracerStart.y, 0), Vec3(b.x, b.y, 0)});
        // Heavier shots draw thicker lines: damage 33 gives 0.075, and the width does not drop
        // below 0.02.
        tracer->SetWidth(damage / 600 + 0.02f);
        tracer->gameObject()->SetActive(true);
        Destroy(tracer->gameObject(), kTracerLife);
    }
}

std::vector<ShotHit> Weapon::Penetrate(Vec2 origin, Vec2 direction, float length, float budget,
                                       bool* stopped,
                                       const std::function<void(const ShotHit&)>& onHit) {
    std::vector<ShotHit> out;
    if (stopped) *stopped = false;
    for (const RaycastHit& hit :
         Physics::RaycastAll(origin, direction, length, Ground::shootableLayerMask)) {
        GameObject* o = hit.gameObject();
        // Looked at only now: an earlier hit of this ray may have killed the limb's body.
        if (!o || !o->CompareTag("Body")) continue;
        BodyPart* part = o->GetComponent<BodyPart>();
        if (!part) continue;
        out.push_back({part, hit.point, hit.distance});
        // The reference points into the growing list and holds only during the call, because the
        // next push may move the elements.
        if (onHit) onHit(out.back());
        // The limb is recorded and struck before its cost is taken, so even a budget of 0 hits one
        // limb. With a budget of 100 and resistances 40, 60 and 30 it falls to 60, then 0, and the
        // third limb is not reached.
        budget -= part->resistance;
        if (budget <= 0) {
            if (stopped) *stopped = true;
            break;
        }
    }
    return out;
}

std::vector<Vec2> Weapon::FanDirections(int count) {
    std::vector<Vec2> out;
    // The halving is in whole numbers: 5 rays run from -2 to 2, while 4 run from -2 to 1, roughly
    // -5.7 to 2.9 degrees. A count of 0 or less gives no rays.
    for (int i = 0; i < count; ++i)
        out.push_back(Vec2(20, static_cast<float>(i - count / 2)).Normalized());
    return out;
}

void Weapon::TakeMagazion(GameObject* hand) {
    Magazine* m = magazine.get();
    if (!m || !hand) return;
    // A magazine is taken only while a change is due; a weapon with a Bow component is exempt.
    if (newMagazineChanged && !gameObject()->GetComponent<Bow>()) return;
    GameObject* o = m->gameObject();
    // The hand jumps onto the magazine before becoming its parent, so the two line up and the
    // magazine keeps its place in the world.
    hand->SetPosition(o->position());
    newMagazinePickedUp = true;
    SetSpriteColor(o, Color::White());
    o->SetParent(hand, true);
    o->SetLocalRotation(0);
}

void Weapon::MagazineChanged() {
    // From here TakeMagazion refuses again, so any taking has to be done before this call.
    newMagazineChanged = true;
    if (Magazine* m = magazine.get()) {
        GameObject* o = m->gameObject();
        o->SetParent(magazinePos.get(), false);
        o->SetLocalPosition(Vec3(0, 0, 0));
        o->SetLocalRotation(0);
        o->SetLocalScale(Vec3(1, 1, 1));
        SetSpriteColor(o, Color::White());
    }
    // Fills to capacity whatever was left, and does so even for a weapon without a magazine
    // object.
    ammo = capacity;
}

void Weapon::Cocked() {
    cocked = true;
    // Cleared before OpenFire, which skips the warm-up while a reload is on. Reload lowered onFire
    // through Stop, so after a reload it is set only if the trigger was pulled in the meantime.
    onReload = false;
    if (onFire) OpenFire();
}

void Weapon::MagazineReleased() {
    Magazine* drop = dropMagazine.get();
    // Weapons with isBulletStay get no copy from Reload, so there may be nothing to drop.
    if (!drop) return;
    GameObject* o = drop->gameObject();
    if (Rigidbody* body = drop->rb.get()) body->SetBodyType(BodyType::Dynamic);
    o->SetLocalRotation(static_cast<float>(Random::Range(5, 15)));
    o->SetLocalScale(Vec3(1, 1, 1));
    Destroy(o, 15);
}

void Weapon::BulletOut() {
    // Saves objects when frames are slow: at 15 frames a second a gun of 100 rounds throws no
    // cases, while one of 30 still does.
    if (CampaignGame::framerate < 20 && capacity > 50) return;
    if (MuzzleIsLaser() || MuzzleIsParticles() || !chargeConfigs.empty()) return;
    BulletShell* shell = bulletShell.get();
    if (!shell) return;
    GameObject* t = shell->gameObject();
    // A gun that keeps its cases throws them all together: with capacity 6 it drops six, however
    // many were fired.
    int count = isBulletStay ? capacity : 1;
    for (int i = 0; i < count; ++i)
        if (GameObject* copy = Instantiate(t, t->position(), t->rotation())) copy->SetActive(true);
}

void Weapon::BulletClipOut() {
    BulletShell* clip = bulletClip.get();
    if (!clip) return;
    GameObject* t = clip->gameObject();
    if (GameObject* copy = Instantiate(t, t->position(), t->rotation())) copy->SetActive(true);
}

void Weapon::StopAnimator() {
    // Halts the reload's clip while the hand travels; ReloadSteps enables the animator again once
    // the magazine has arrived.
    if (Animator* a = animator.get()) a->SetEnabled(false);
}

void Weapon::PlayAudio(const AudioClip* clip) {
    AudioSource* source = audioSource.get();
    if (!source) return;
    // Replaces the source's clip, unlike the one-shot sounds, so a fire loop that was running is
    // started afresh by the next shot.
    source->clip = clip;
    source->Play();
}

void Weapon::PlayAnimation(std::string name) {
    Animator* a = animator.get();
    if (!a) return;
    a->SetEnabled(true);
    a->Play(name, 0);
}

void Weapon::ReloadSteps() {
    Player* holder = player.get();
    GameObject* hand = ReloadHand();
    Magazine* m = magazine.get();
    // Only the first trip is timed: a reload begun at 20 is forced through after 24, but not once
    // the hand holds the magazine.
    if (!newMagazinePickedUp && Time::time() - lastRealodAt > kReloadStall) {
        // Stalled before the magazine was reached (the hand can trail a magazine it never
        // meets, e.g. while walking back): finish by force with a full gun. Starting over would
        // stall the same way and keep the gun in a reload for good.
        TakeMagazion(hand);
        // The order matters: taking must precede MagazineChanged, which sets the flag that refuses
        // it, and Cocked comes last because it ends the reload and may open fire.
        MagazineChanged();
        Cocked();
        // The reload's clip stopped to wait for that magazine: it goes on from its end, where
        // the gun is back at rest. Left waiting, it held the gun tilted as the reload does (a
        // rifle's 14 degrees) for good, and every later shot flew that much high.
        if (Animator* a = animator.get()) {
            a->SetEnabled(true);
            a->Play("Magazine" + CatalogueName(), 1);
        }
        return;
    }
    Animator* a = animator.get();
    // Here the hand does not travel: the magazine is taken at once, and the animator stays enabled
    // to play the rest.
    if (noReloadPosition) {
        TakeMagazion(hand);
        if (a) a->SetEnabled(true);
    } else if (!cocked && hand && holder) {
        float v = holder->speed + 1;
        float dt = Time::deltaTime();
        if (!newMagazinePickedUp) {
            if (m) {
                Vec3 target = m->gameObject()->position();
                // The hand keeps pace with the holder and slows to an eighth close to the
                // magazine. At speed 3 and a frame of 0.02 seconds it moves 0.08, then 0.01 within
                // the last 0.2 units, which keeps it from jumping past a small target.
                float step = Distance2D(hand->position(), target) < 0.2f ? v / 8 * dt : v * dt;
                hand->SetPosition(MoveTowards(hand->position(), target, step));
                if (Distance2D(hand->position(), target) < 0.05f) TakeMagazion(hand);
            }
        } else if (!newMagazineReady) {
            // On the second trip the magazine moves along as the hand's child. A weapon without a
            // magazineHandler counts as arrived immediately.
            if (GameObject* seat = magazineHandler.get()) {
                Vec3 target = seat->position();
                hand->SetPosition(MoveTowards(hand->position(), target, v * dt));
                if (Distance2D(hand->position(), target) < 0.05f) newMagazineReady = true;
            } else {
                newMagazineReady = true;
            }
        }
    }
    // Arrival only lets the clip go on. Ammunition and the end of the reload still wait for
    // MagazineChanged and Cocked.
    if (newMagazineReady && a) a->SetEnabled(true);
}

}  // namespace deadlanes
