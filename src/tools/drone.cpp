/*
 * Hovers a gun near the player and runs a cycle of firing, leaving and returning. The trigger
 * callbacks keep targets in order of entry, OnUpdate moves the drone and aims at the first target,
 * and CheckFire shoots on a repeating timer. An empty magazine makes OnUpdate schedule Leave,
 * which schedules Enter, which refills the weapon. isLeave and isLeaveFired tie these steps
 * together and hold fire meanwhile.
 */
#include "tools/drone.h"

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "player/player.h"
#include "weapons/bullet_shell.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Drone, void)

void Drone::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("engineAudioSource", engineAudioSource);
    v("outAudio", outAudio);
    v("inAudio", inAudio);
    v("weapon", weapon);
    v("fireInterval", fireInterval, Between(0.01, 3600));
    v("reloadTime", reloadTime, Between(0, 3600));
    v("isLeave", isLeave);
    v("isLeaveFired", isLeaveFired);
    v("targets", targets);
    v("canAttack", canAttack);
}

// The strings must match the names given to Invoke and InvokeRepeating below.
void Drone::RegisterMethods(MethodTable<Drone>& m) {
    m.Add("CheckFire", &Drone::CheckFire);
    m.Add("Leave", &Drone::Leave);
    m.Add("Enter", &Drone::Enter);
    m.Add("Aiming", &Drone::Aiming);
}

void Drone::OnStarted() {
    canAttack = true;
    InvokeRepeating("CheckFire", fireInterval, fireInterval);
}

void Drone::OnUpdate() {
    Weapon* w = weapon.get();
    // isLeaveFired lets one empty magazine schedule one Leave; without it each frame at zero ammo
    // would add another.
    if (w && w->ammo <= 0 && !isLeaveFired) {
        isLeaveFired = true;
        Invoke("Leave", fireInterval);
    }
    Player* player = Player::Instance();
    Vec3 at = gameObject()->position();
    Vec3 aim = at;
    if (player) {
        Vec3 p = player->gameObject()->position();
        aim = Vec3(p.x + kHoverX, p.y + kHoverY, 0);
        if (isLeave) aim = Vec3(aim.x + kAwayX, aim.y + kAwayY, 0);
    }
    // Moves a share of the remaining distance, so the drone slows as it nears its spot: a frame of
    // 0.02 s covers 4% of it. The clamp stops a frame longer than 0.5 s from overshooting.
    const float t = std::clamp(2 * Time::deltaTime(), 0.0f, 1.0f);
    Vec3 now(at.x + (aim.x - at.x) * t, at.y + (aim.y - at.y) * t, at.z + (0 - at.z) * t);
    gameObject()->SetPosition(now);
    if (Animator* a = animator.get()) a->SetFloat("Blend", aim.x - now.x);
    Aiming();
}

void Drone::Aiming() {
    if (targets.empty()) return;
    Zombie* first = targets.front().get();
    Body* body = first ? first->body.get() : nullptr;
    if (!body) {
        // Drops one vanished zombie per call; the next one is aimed at from the following frame.
        targets.erase(targets.begin());
        return;
    }
    Weapon* w = weapon.get();
    GameObject* chest = body->chest.get();
    if (!w || !chest) return;
    Vec3 from = w->gameObject()->position();
    Vec3 to = chest->position();
    // Degrees from the gun to the chest: a chest 1 right and 1 up gives 45.
    w->gameObject()->SetRotation(std::atan2(to.y - from.y, to.x - from.x) * 180.0f /
                                 3.14159265358979f);
}

void Drone::CheckFire() {
    // The timer keeps running while the drone is away, so these flags are what silences it.
    if (!canAttack || isLeave || isLeaveFired || targets.empty()) return;
    if (Animator* a = animator.get()) a->SetTrigger("Fire");
    Weapon* w = weapon.get();
    if (!w) return;
    // The cases fall onto the lane the player stands on, as his own do.
    Player* player = Player::Instance();
    if (BulletShell* shell = w->bulletShell.get(); shell && player)
        shell->gameObject()->SetLayer(
            std::clamp(player->groundLayer + shell->colliderLayer, 24, 31));
    w->Fire();
}

void Drone::Leave() {
    isLeave = true;
    float away = reloadTime;
    // At x = 20 the default 5 s becomes 7 s; a negative x adds nothing.
    if (Player* player = Player::Instance())
        away += std::max(0.0f, player->gameObject()->position().x / 10);
    Invoke("Enter", away);
    if (AudioSource* source = engineAudioSource.get(); source && outAudio)
        source->PlayOneShot(outAudio);
}

void Drone::Enter() {
    // Refilled together with clearing the flags: with ammo still at zero, the next OnUpdate would
    // schedule Leave again.
    if (Weapon* w = weapon.get()) w->ammo = w->capacity;
    isLeave = false;
    isLeaveFired = false;
    if (AudioSource* source = engineAudioSource.get(); source && inAudio)
        source->PlayOneShot(inAudio);
}

void Drone::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Zombie")) return;
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    if (!zombie || !zombie->body.get()) return;
    targets.emplace_back(zombie);
}

void Drone::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Zombie")) return;
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    // No body is asked for here, unlike on entry, so a zombie that lost its body inside the area
    // can still be taken off the list.
    if (!zombie) return;
    auto it = std::find_if(targets.begin(), targets.end(),
                           [zombie](const Ref<Zombie>& z) { return z.get() == zombie; });
    if (it != targets.end()) targets.erase(it);
}

}  // namespace deadlanes
