#pragma once
// A firearm: every gun the player carries, and the guns on turrets, drones and gadgets. It decides
// when a shot may leave (trigger, warm-up, rate, cocking, ammunition, charge levels), what the shot
// is (a ray, a fan of rays or a launched projectile), how rays spend their penetration on the limbs
// they pass, what the shot looks and sounds like, and it runs the reload with the hand fetching the
// new magazine from the rig.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/camera_shake.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class LineRenderer;
class ParticleSystem;
}  // namespace engine

namespace deadlanes {

class Player;
class BodyPart;
class BulletFire;
class BulletShell;
class Magazine;

// A limb a shot meets on its way, with where and how far from the muzzle.
struct ShotHit {
    BodyPart* part = nullptr;
    engine::Vec2 point;
    float distance = 0;
};

// One charge level of a weapon that charges before it fires, in ascending duration.
struct ChargeConfig {
    float duration = 0;  // seconds since fireSince
    float damage = 0;
    float penetration = 0;
    float stoppingPower = 0;
    float recoil = 0;
    float shakePower = 0;
    const engine::AudioClip* fireAudio = nullptr;
    engine::Event callback;
    bool hasApplied = false;  // run-time

    void Fields(engine::FieldVisitor& v);
};

class Weapon : public engine::Component {
    DL_COMPONENT(Weapon)
  public:
    engine::Ref<Player> player;  // holder; none on turrets, drones and gadgets
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> rightHandHandler;
    engine::Ref<engine::GameObject> leftHandHandler;
    engine::Ref<engine::GameObject> magazineHandler;
    engine::Ref<BulletFire> bulletFire;            // the muzzle
    engine::Ref<engine::LineRenderer> bulletLine;  // tracer template
    engine::Ref<BulletShell> bulletShell;          // spent case template
    engine::Ref<engine::GameObject> magazineWell;
    engine::Ref<engine::GameObject> magazinePos;  // its first child is the magazine
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* fireAudio = nullptr;
    const engine::AudioClip* lastAmmoAudio = nullptr;
    engine::Ref<BulletShell> bulletClip;
    engine::ShakePreset shake;
    bool autoCocking = false;
    bool isBulletStay = false;
    bool rightHandReload = false;
    bool noReloadPosition = false;
    float damage = 33;
    float recoil = 2;
    float shakePower = 1;
    int capacity = 30;
    bool automatic = false;
    float rpm = 666;
    float penetration = 100;
    float stoppingPower = 50;
    int burstCount = 0;
    float damageRange = 15;
    const engine::AudioClip* warmupAudio = nullptr;
    const engine::AudioClip* fireLoopAudio = nullptr;
    const engine::AudioClip* sleepAudio = nullptr;
    engine::Ref<engine::GameObject> projectileObject;
    float projectileForce = 0;
    engine::Ref<engine::GameObject> createObjectOnFire;
    engine::Ref<engine::GameObject> attachObjectStruck;
    engine::Ref<engine::ParticleSystem> launcherSmoke;
    std::vector<ChargeConfig> chargeConfigs;
    float _chargeShakePower = 0;
    engine::Event OnStopFire;
    float fireSince = 0;
    float lastFireAt = -1000;
    float lastRealodAt = 0;
    bool onFire = false;
    int ammo = 0;
    engine::Ref<Magazine> magazine;
    engine::Ref<Magazine> dropMagazine;
    bool cocked = false;
    bool onReload = false;
    bool newMagazinePickedUp = false;
    bool newMagazineReady = false;
    bool newMagazineChanged = false;
    engine::Vec2 offset;
    bool isTools = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Weapon>& m);

    void OnCreated() override;
    void OnStarted() override;
    void OnUpdate() override;

    void OpenFire();
    void Fire();
    void Stop();
    void Reload();
    void SendDamage();
    void ShotRaycast(engine::Vec2 direction, float length);
    void TakeMagazion(engine::GameObject* hand);
    void MagazineChanged();
    void Cocked();
    void MagazineReleased();
    void BulletOut();
    void BulletClipOut();
    void StopAnimator();
    void PlayAudio(const engine::AudioClip* clip);
    void PlayAnimation(std::string name);

    // The live limbs (tagged "Body", with a BodyPart) a ray over the lanes' body layers meets,
    // nearest first, up to and including the one whose resistance uses up `budget`; `stopped`
    // tells whether one did. Shots, and the picture of a laser beam, pass through bodies so.
    // `onHit` is handed each limb before the next one is looked at: a limb whose body it kills
    // turns the body's other limbs to "Ground", and they cost the ray nothing further on.
    static std::vector<ShotHit> Penetrate(engine::Vec2 origin, engine::Vec2 direction, float length,
                                          float budget, bool* stopped = nullptr,
                                          const std::function<void(const ShotHit&)>& onHit = {});
    // The directions of a fan of `count` rays in the muzzle's own space: (20, i - count / 2)
    // normalised, i = 0 .. count - 1, so an even fan leans one step to the negative side.
    static std::vector<engine::Vec2> FanDirections(int count);

    // "SemiAuto", "FullAuto" or "Manual", as the shop names the fire mode.
    std::string FireMode() const;
    // The weapon object's name without the "(Clone)" of a copy: the catalogue name.
    std::string CatalogueName() const;

    // The playground's unlimited ammunition applies to this weapon now.
    bool AmmoIsUnlimited() const;

  private:
    // Fire's steps: a charging shot's levels, the shot's sound, the muzzle's fire, and what a
    // shot does in the player's hands.
    bool ChargeGoesOn(float now);
    void PlayShotSound();
    void ShowMuzzleFire();
    void AfterShotInHand(Player& holder);
    void ReloadSteps();
    engine::GameObject* ReloadHand() const;
    bool MuzzleIsLaser() const;
    bool MuzzleIsParticles() const;
};

}  // namespace deadlanes
