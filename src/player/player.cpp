#include "player/player.h"

#include <cmath>

#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/ui/joystick.h"
#include "engine/ui/pointer_event.h"
#include "frontend/kept_instance.h"
#include "hazards/ground.h"
#include "player/player_body.h"
#include "player/player_target_joint.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Player, void)

namespace {
KeptInstance<Player> instance;
}

Player* Player::Instance() {
    return instance.get();
}

void Player::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("MaxMoveX", MaxMoveX);
    v("controllable", controllable);
    v("body", body);
    v("audioSource", audioSource);
    v("joystick", joystick);
    v("xInput", xInput);
    v("yInput", yInput);
    v("lastPointerPos", lastPointerPos);
    v("onShoot", onShoot);
    v("rb", rb);
    v("shake", shake);
    v("gameAnimator", gameAnimator);
    v("zombieContactCount", zombieContactCount);
    v("isDead", isDead);
    v("isPlacingItem", isPlacingItem);
    v("releaseLeftHand", releaseLeftHand);
    v("releaseRightHand", releaseRightHand);
    v("kickCount", kickCount);
    v("speed", speed);
    v("strength", strength);
    v("kickTotal", kickTotal);
    v("hurtAudios", hurtAudios);
    v("puchAudios", puchAudios);
    v("groundLayer", groundLayer);
    v("changingWeapon", changingWeapon);
    v("debug", debug);
}

void Player::RegisterMethods(MethodTable<Player>& m) {
    m.Add("Kick", &Player::Kick);
    m.Add("StartAttack", &Player::StartAttack);
    m.Add("StopAttack", &Player::StopAttack);
    m.Add("ThrownItem", &Player::ThrownItem);
    m.Add("PuchAudio", &Player::PuchAudio);
    m.Add("Die", &Player::Die);
    m.Add("DeadBodyShake", &Player::DeadBodyShake);
    m.Add("Say", &Player::Say);
    m.Add("MaxXReached", &Player::MaxXReached);
    m.Add("EquipAll", &Player::EquipAll);
    m.Add("SwapWeapon", &Player::SwapWeapon);
    m.Add("SwapMeleeWeapon", &Player::SwapMeleeWeapon);
    m.Add("ReloadWeapon", &Player::ReloadWeapon);
    m.Add("EquipPrimaryWeapon", &Player::EquipPrimaryWeapon);
    m.Add("EquipSecondaryWeapon", &Player::EquipSecondaryWeapon);
    m.Add("EquipMeleeWeapon", &Player::EquipMeleeWeapon);
    m.Add("PutBackWeapon", &Player::PutBackWeapon);
}

void Player::OnCreated() {
    instance.set(this);
}

void Player::OnDestroyed() {
    if (instance.get() == this) instance.set(nullptr);
}

bool Player::isPlayground() const {
    return false;
}

float Player::RecordSpeed() const {
    return isPlayground() ? DO::Playground().playerSpeed : DO::Campaign().playerSpeed;
}
float Player::RecordStrength() const {
    return isPlayground() ? DO::Playground().playerStrength : DO::Campaign().playerStrength;
}
int Player::RecordKickTotal() const {
    return isPlayground() ? DO::Playground().playerKickTotal : DO::Campaign().playerKickTotal;
}

void Player::OnStarted() {
    EquipAll();
    // The scene starts with the record's allowance: the suit's kick bonus counts only from a
    // later EquipAll (the playground settings).
    kickTotal = RecordKickTotal();
}

void Player::OnUpdate() {
    if (isDead) return;
    if (DO::Campaign().playerHealth <= 0) {
        Die();
        return;
    }
    Aim();
    Walk();
}

void Player::OnLateUpdate() {
    if (isDead) return;
    HoldTheWeapon();
}

void Player::Aim() {}

void Player::Walk() {
    PlayerBody* rig = body.get();
    Animator* anim = rig ? rig->animator.get() : nullptr;
    if (anim && anim->GetCurrentStateName() == "PlayerKick") {
        anim->SetFloat("xInput", 0);
        anim->SetFloat("yInput", 0);
        return;
    }
    if (isPlacingItem) return;
    xInput = 0;
    yInput = 0;
    float h = Input::GetAxis("Horizontal");
    float vert = Input::GetAxis("Vertical");
    ui::Joystick* stick = joystick.get();
    xInput = h != 0 ? h : (stick ? stick->Horizontal() : 0.0f);
    yInput = vert != 0 ? vert : (stick ? stick->Vertical() : 0.0f);
    Vec3 p = gameObject()->position();
    if (p.x > MaxMoveX && xInput > 0) xInput = 0;
    if (anim) {
        anim->SetFloat("xInput", xInput);
        anim->SetFloat("yInput", yInput);
    }
    float s = speed;
    if (xInput < 0) s *= 0.8f;
    if (zombieContactCount >= 1) s = std::max(s - static_cast<float>(zombieContactCount), 0.1f);
    float dt = Time::deltaTime();
    gameObject()->SetPosition(Vec3(p.x + dt * s * xInput * 1.2f, p.y + dt * s * yInput * 0.4f, 0));
}

void Player::UpdatePointerPos(const PointerEvent& e) {
    UpdatePointerPos(e.position);
}

void Player::UpdatePointerPos(Vec2 screenPosition) {
    lastPointerPos = Vec3(screenPosition.x, screenPosition.y, 0);
}

void Player::StartAttack() {}
void Player::StopAttack() {}

void Player::Kick() {
    if (isDead || isPlacingItem) return;
    PlayerBody* rig = body.get();
    Animator* anim = rig ? rig->animator.get() : nullptr;
    if (!anim || anim->GetCurrentStateName() == "PlayerKick") return;
    kickCount = 0;
    anim->Play("PlayerKick");
}

void Player::PuchAudio() {
    AudioSource* source = audioSource.get();
    if (!source || puchAudios.empty()) return;
    source->PlayOneShot(puchAudios[Random::Range(0, static_cast<int>(puchAudios.size()))], 0.5f);
}

void Player::ThrownItem(int index) {}

void Player::OnTriggerEnter(Collider* other) {
    if (isDead || !other || !other->gameObject()->CompareTag("Ground")) return;
    int lane = other->gameObject()->layer();
    groundLayer = lane + Ground::groundTotal;
}

void Player::Hurt(float damge) {}

void Player::Die() {
    if (isDead) return;
    isDead = true;
}

void Player::DeadBodyShake() {
    PlayerBody* rig = body.get();
    if (!rig) return;
    GameObject* chest = rig->gameObject()->Find("ChestRb");
    Rigidbody* chestBody = chest ? chest->GetComponent<Rigidbody>() : nullptr;
    if (chestBody) chestBody->AddForce(Vec2(0, Random::Range(30.0f, 60.0f)));
    Invoke("DeadBodyShake", Random::Range(0.5f, 1.0f));
}

}  // namespace deadlanes
