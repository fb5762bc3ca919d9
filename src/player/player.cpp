/*
 * Runs the player's character: it walks and aims each frame, passes attack input to the weapon in
 * hand, takes damage and at last lets the body collapse under physics. The pointer handlers store
 * a screen position and StartAttack raises onShoot; the next OnUpdate turns both into the angle of
 * the gun pivot. Hurt lowers the health, but it is OnUpdate that finds it used up and calls Die.
 * isPlayground chooses which of two records the stats and equipment come from, and isDead, once
 * set, ends the frame updates.
 */
#include "player/player.h"

#include <cmath>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/kept_instance.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/target_joint.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/joystick.h"
#include "engine/ui/pointer_event.h"
#include "hazards/ground.h"
#include "player/player_body.h"
#include "player/player_target_joint.h"
#include "player/pointer_view.h"
#include "tools/tool.h"
#include "weapons/bullet_shell.h"
#include "weapons/magazine.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Player, void)

namespace {
engine::KeptInstance<Player> instance;
}

Player* Player::Instance() {
    return instance.get();
}

void Player::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("campaignGame", campaignGame);
    v("MaxMoveX", MaxMoveX);
    v("MinMoveX", MinMoveX);
    v("controllable", controllable);
    v("body", body);
    v("audioSource", audioSource);
    v("joystick", joystick);
    v("xInput", xInput);
    v("yInput", yInput);
    v("weapon", weapon);
    v("primaryWeapon", primaryWeapon);
    v("secondaryWeapon", secondaryWeapon);
    v("meleeWeapon", meleeWeapon);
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
    v("placingTool", placingTool);
    v("changingWeapon", changingWeapon);
    v("debug", debug);
}

// Each string is the name a method is found by at run time, as Invoke does in DeadBodyShake, so
// changing a string breaks whoever calls by it.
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
    // Bound to the form without arguments, which fetches the current event itself.
    m.Add("UpdatePointerPos", &Player::UpdatePointerPosFromEvent);
}

void Player::OnCreated() {
    instance.set(this);
}

void Player::OnDestroyed() {
    // Another player may have registered itself before this one goes; clearing without the check
    // would remove the newer one.
    if (instance.get() == this) instance.set(nullptr);
}

bool Player::isPlayground() const {
    CampaignGame* game = campaignGame.get();
    // The field can be empty before OnStarted has filled it. With no game at all the answer is
    // false, so the campaign's record is used.
    if (!game) game = CampaignGame::Instance();
    return game && game->isPlayground;
}

float Player::RecordSpeed() const {
    return isPlayground() ? DO::Playground().playerSpeed : DO::Campaign().playerSpeed;
}
float Player::RecordStrength() const {
    return isPlayground() ? DO::Playground().playerStrength : DO::Campaign().playerStrength;
}
// Slots are 0 primary weapon, 1 secondary weapon, 2 melee weapon and 3 suit. The number indexes
// the array directly, so callers must stay within 0 to 3.
std::string Player::RecordSlot(int slot) const {
    if (isPlayground()) {
        const PlaygroundModel& r = DO::Playground();
        const std::string* names[] = {&r.primaryWeapon, &r.secondaryWeapon, &r.meleeWeapon,
                                      &r.suit};
        return *names[slot];
    }
    const CampaignModel& r = DO::Campaign();
    const std::string* names[] = {&r.primaryWeapon, &r.secondaryWeapon, &r.meleeWeapon, &r.suit};
    return *names[slot];
}

int Player::RecordKickTotal() const {
    return isPlayground() ? DO::Playground().playerKickTotal : DO::Campaign().playerKickTotal;
}

void Player::OnStarted() {
    if (!campaignGame) campaignGame = CampaignGame::Instance();
    EquipAll();
    // The scene starts with the record's allowance: the suit's kick bonus counts only from a
    // later EquipAll (the playground settings).
    kickTotal = RecordKickTotal();
}

void Player::OnUpdate() {
    if (isDead) return;
    // Health falls in the campaign only: a campaign record left at 0 health must not kill the
    // player of the playground.
    if (!isPlayground() && DO::Campaign().playerHealth <= 0) {
        // Die sets isDead, so the check at the top of OnUpdate keeps this branch, and with it
        // Gameover, from running again on the next frame.
        Die();
        if (CampaignGame* game = campaignGame.get()) game->Gameover();
        return;
    }
    Aim();
    Walk();
}

void Player::OnLateUpdate() {
    if (isDead) return;
    HoldTheWeapon();
    // A tool set down (not thrown) with the melee weapon in hand: the weapon stays in the hand.
    MeleeWeapon* melee = meleeWeapon.get();
    Tool* tool = placingTool.get();
    if (isPlacingItem && melee && tool && tool->thrownObject.handle().IsNull()) {
        melee->gameObject()->SetLocalPosition(Vec3(0, 0, 0));
        melee->gameObject()->SetLocalRotation(0);
    }
}

// Turns the gun pivot towards the pointer while an attack is held. Without a firearm, a pivot or a
// main camera the pivot keeps its angle.
void Player::Aim() {
    Weapon* firearm = weapon.get();
    PlayerBody* rig = body.get();
    GameObject* pivot = rig ? rig->gunPivot.get() : nullptr;
    if (!firearm || !onShoot || !pivot) return;
    // A vector of practically zero length is taken to mean that no pointer position has come yet.
    if (lastPointerPos.x * lastPointerPos.x + lastPointerPos.y * lastPointerPos.y +
            lastPointerPos.z * lastPointerPos.z <
        1e-10f)
        return;
    Camera* camera = Camera::main();
    if (!camera) return;
    lastPointerPos.z = std::fabs(camera->gameObject()->position().z);
    // Through the view's grid, so that the aim is the same in a window of any size.
    Vec3 world = PointerWorldPoint(*camera, Vec2(lastPointerPos.x, lastPointerPos.y));
    Vec3 from = pivot->position();
    float angle = std::atan2((world.y - from.y) - firearm->offset.y, world.x - from.x) * 180.0f /
                  3.14159265358979f;
    // Outside -90 to 30 degrees the pivot keeps its last angle instead of stopping at the limit.
    // With a weapon offset of 0, a point 2 right and 1 up of the pivot gives about 26.6 and is
    // followed; 1 right and 1 up gives 45 and is ignored.
    if (angle > 30 || angle < -90) return;
    pivot->SetRotation(angle);
}

void Player::Walk() {
    PlayerBody* rig = body.get();
    Animator* anim = rig ? rig->animator.get() : nullptr;
    // The character stands still during a kick. The zeros are needed because this path returns
    // before the inputs are passed on further down, and the animator would keep the old ones.
    if (anim && anim->GetCurrentStateName() == "PlayerKick") {
        anim->SetFloat("xInput", 0);
        anim->SetFloat("yInput", 0);
        return;
    }
    if (isPlacingItem) return;
    CampaignGame* game = campaignGame.get();
    if (!game || game->storyState <= 0) {
        // While a story runs it writes the inputs itself.
        float h = Input::GetAxis("Horizontal");
        float vert = Input::GetAxis("Vertical");
        ui::Joystick* stick = joystick.get();
        // The two axes are chosen separately: the joystick counts for one only while the keyboard
        // gives exactly 0 there.
        xInput = h != 0 ? h : (stick ? stick->Horizontal() : 0.0f);
        yInput = vert != 0 ? vert : (stick ? stick->Vertical() : 0.0f);
    }
    Vec3 p = gameObject()->position();
    // Only input that leads further out is cancelled, so a character beyond a limit can still walk
    // back. The check comes after the input is chosen, so it holds for inputs written by a story
    // too.
    if (p.x > MaxMoveX && xInput > 0) xInput = 0;
    if (p.x < MinMoveX && xInput < 0) xInput = 0;
    if (anim) {
        anim->SetFloat("xInput", xInput);
        anim->SetFloat("yInput", yInput);
    }
    float s = speed;
    if (xInput < 0) s *= 0.8f;
    // Each zombie in contact takes 1 off the speed, after the cut for walking left. With speed 3,
    // walking left gives 2.4, one zombie makes it 1.4, and three would make it negative, so the
    // floor of 0.1 applies and the character can still creep away.
    if (zombieContactCount >= 1) s = std::max(s - static_cast<float>(zombieContactCount), 0.1f);
    float dt = Time::deltaTime();
    float y = p.y + dt * s * yInput * 0.4f;
    // Across the street the character stays on the lanes: it cannot step off the first or the
    // last one.
    bool anyLane = false;
    float top = 0, bottom = 0;
    for (auto& lane : Ground::groundColliders) {
        GameObject* g = lane.get();
        if (!g) continue;
        float ly = g->position().y;
        top = anyLane ? std::max(top, ly) : ly;
        bottom = anyLane ? std::min(bottom, ly) : ly;
        anyLane = true;
    }
    // The range is widened to include the present position, so a character outside the lanes is
    // not jerked onto them. With lanes from -3 to -1 and the character at -0.5, the range is -3 to
    // -0.5: it can come back but not go further off.
    if (anyLane && yInput != 0) y = std::clamp(y, std::min(bottom, p.y), std::max(top, p.y));
    // The same input moves the character three times as fast along the street as across it (1.2
    // against 0.4). With speed 3 and a frame of 0.02 s, full input gives 0.072 along and 0.024
    // across.
    gameObject()->SetPosition(Vec3(p.x + dt * s * xInput * 1.2f, y, 0));
}

void Player::UpdatePointerPos(const PointerEvent& e) {
    UpdatePointerPos(e.position);
}

void Player::UpdatePointerPosFromEvent() {
    if (const PointerEvent* e = ui::EventSystem::currentPointerEvent()) UpdatePointerPos(*e);
}

void Player::UpdatePointerPos(Vec2 screenPosition) {
    lastPointerPos = Vec3(screenPosition.x, screenPosition.y, 0);
}

void Player::StartAttack() {
    if (Weapon* firearm = weapon.get()) {
        if (isPlacingItem && !firearm->autoCocking) return;
        // Raised even when the press only starts a reload, so Aim follows the pointer until
        // StopAttack.
        onShoot = true;
        // During a reload OpenFire is called even with no ammo, so that a second Reload is not
        // started on top of the first.
        if (firearm->onReload || firearm->ammo > 0)
            firearm->OpenFire();
        else
            firearm->Reload();
    } else if (MeleeWeapon* melee = meleeWeapon.get()) {
        if (!isPlacingItem) melee->Attack();
    }
}

void Player::StopAttack() {
    Weapon* firearm = weapon.get();
    if (!firearm) return;
    // Letting go with an empty weapon starts the reload at once, without waiting for another
    // press.
    if (!firearm->onReload && firearm->ammo == 0) firearm->Reload();
    onShoot = false;
    firearm->Stop();
}

void Player::Kick() {
    if (isDead || isPlacingItem) return;
    PlayerBody* rig = body.get();
    Animator* anim = rig ? rig->animator.get() : nullptr;
    // A kick under way is not restarted. Walk tests the same state name, so renaming the state
    // means changing it in both places as well as in the Play call.
    if (!anim || anim->GetCurrentStateName() == "PlayerKick") return;
    kickCount = 0;
    anim->Play("PlayerKick");
}

void Player::PuchAudio() {
    AudioSource* source = audioSource.get();
    if (!source || puchAudios.empty()) return;
    source->PlayOneShot(puchAudios[Random::Range(0, static_cast<int>(puchAudios.size()))], 0.5f);
}

// Uses the tool at that place in the item bar as if it had been chosen and confirmed there. A call
// that does not fit the moment, such as one during a reload, a story or another placement, is
// dropped and not queued.
void Player::ThrownItem(int index) {
    Player* scenePlayer = Instance();
    if (!scenePlayer || scenePlayer->isDead || scenePlayer->isPlacingItem) return;
    CampaignGame* game = campaignGame.get();
    if (!game) game = CampaignGame::Instance();
    if (game && game->storyState > 0) return;  // the bar is the day's, not the story's
    GameObject* bar = game ? game->itemListView.get() : nullptr;
    // A bar is found only through a game, so past this line game is not null and can be
    // dereferenced below.
    if (!bar || index < 0 || index >= static_cast<int>(bar->childCount())) return;
    if (Weapon* firearm = weapon.get(); firearm && firearm->onReload) return;
    GameObject* button = bar->child(index);
    if (!CampaignGame::itemCache.contains(button->name())) return;
    Item* item = CampaignGame::itemCache.Find(button->name());
    GameObject* original = item ? item->template_.get() : nullptr;
    Tool* tool = original ? original->GetComponent<Tool>() : nullptr;
    if (!tool || tool->thrownObject.handle().IsNull())
        return;  // tools that are set down are not on the keys
    // The order matters: what was being placed is cancelled first, then the new tool is chosen,
    // and only then is there a choice to confirm.
    ItemBar::CancelPlaceTools(*game);
    ItemBar::ChoosePlaceTools(*game, button);
    ItemBar::ConfirmPlaceTools(*game);
}

void Player::OnTriggerEnter(Collider* other) {
    if (isDead || !other || !other->gameObject()->CompareTag("Ground")) return;
    int lane = other->gameObject()->layer();
    // Cases and magazines fall onto the lane the player stands in.
    for (Weapon* carried : {primaryWeapon.get(), secondaryWeapon.get()}) {
        if (!carried) continue;
        if (BulletShell* shell = carried->bulletShell.get())
            shell->gameObject()->SetLayer(
                std::clamp(lane + Ground::groundTotal + shell->colliderLayer, 24, 31));
        if (Magazine* mag = carried->magazine.get())
            mag->gameObject()->SetLayer(lane + Ground::groundTotal);
    }
    // Remembered for Die, which puts the limbs on this layer so that they belong to the lane
    // entered last.
    groundLayer = lane + Ground::groundTotal;
    // Drawn between the lanes around it: zombies on nearer lanes pass in front (see Body).
    int laneNumber = lane - engine::Layers::NameToLayer("Ground1") + 1;
    if (laneNumber >= 1 && laneNumber <= Ground::groundTotal)
        if (auto* group = gameObject()->GetComponent<engine::SortingGroup>())
            group->sortingOrder = 2 * laneNumber;
}

void Player::Hurt(float damge) {
    if (isDead || CampaignGame::exited) return;
    // The opening story's street cannot hurt the character: its campaign has not begun.
    if (CampaignGame* game = campaignGame ? campaignGame.get() : CampaignGame::Instance();
        game && game->storyState > 0)
        return;
    CampaignModel& campaign = DO::Campaign();
    bool playground = isPlayground();
    float damage = damge;
    // The division is a whole-number one, so damage rises in steps: the factor is 1 up to day 399,
    // 2 from day 400 and 3 from day 600. A hit of 10 on day 450 costs 20.
    if (!playground) damage *= static_cast<float>(std::max(1, campaign.day / 200));
    PlayerBody* rig = body.get();
    // Any armour left absorbs the full hit: 5 of armour against 8 of damage ends at 0 and the
    // health is untouched. In the playground health is not lowered even without armour.
    if (rig && rig->armor > 0)
        rig->armor = std::max(rig->armor - damage, 0.0f);  // armour takes the whole hit
    else if (!playground)
        campaign.playerHealth -= damage;
    CameraShake::Shake(shake);
    if (campaign.playerHealth < 50 && !hurtAudios.empty()) {
        if (AudioSource* source = audioSource.get()) {
            source->clip = hurtAudios[Random::Range(0, static_cast<int>(hurtAudios.size()))];
            source->Play();
        }
    }
    // Every hit flashes from the start, also one that comes while the last flash fades.
    if (Animator* overlay = gameAnimator.get()) overlay->Play("HurtPlayer", 0);
}

// Turns the animated figure into loose physics bodies. What drives or holds the limbs has to go,
// or it would work against the fall.
void Player::Die() {
    if (isDead) return;
    isDead = true;
    // Stopped while it still exists; the weapon in hand is destroyed further down.
    if (Weapon* firearm = weapon.get()) firearm->Stop();
    World& world = gameObject()->world();
    PlayerBody* rig = body.get();
    if (rig) {
        for (auto& limb : rig->rbs)
            if (Rigidbody* r = limb.get()) r->gameObject()->SetLayer(groundLayer);
        if (Animator* anim = rig->animator.get()) world.Destroy(anim);
        if (IKManager* ik = rig->ikManager.get()) ik->SetEnabled(false);
    }
    // The root is held fixed, so the limbs fall by themselves and the character's own object stays
    // where it died.
    if (Rigidbody* root = rb.get()) root->SetConstraints(true, true, true);
    if (rig) {
        for (auto& limb : rig->rbs) {
            Rigidbody* r = limb.get();
            if (!r) continue;
            r->SetBodyType(BodyType::Dynamic);
            // Only the head is pushed, with a force of 200 to 300 towards negative x, which tips
            // the body over to that side.
            if (r->gameObject()->name() == "HeadRb")
                r->AddForce(Vec2(-Random::Range(2.0f, 3.0f) * 100, 0));
        }
        if (GameObject* joint = rig->leftHandJoint.get()) world.Destroy(joint);
        if (GameObject* joint = rig->rightHandJoint.get()) world.Destroy(joint);
        if (Collider* kick = rig->kickCollider.get()) world.Destroy(kick->gameObject());
    }
    if (MeleeWeapon* melee = meleeWeapon.get())
        world.Destroy(melee->gameObject());
    else if (Weapon* firearm = weapon.get())
        world.Destroy(firearm->gameObject());
    for (PlayerTargetJoint* keeper :
         gameObject()->GetComponentsInChildren<PlayerTargetJoint>(true)) {
        // A target joint pulls its body towards a point, so one left in place would hold the limbs
        // up. The joint is reached through its keeper and is therefore taken before it.
        if (TargetJoint* joint = keeper->tj.get()) world.Destroy(joint);
        world.Destroy(keeper);
    }
}

// Gives the chest a small upward push and calls itself again after half a second to a second. The
// chain ends when the body is gone; a missing chest skips only the push.
void Player::DeadBodyShake() {
    PlayerBody* rig = body.get();
    if (!rig) return;
    GameObject* chest = rig->gameObject()->Find("ChestRb");
    Rigidbody* chestBody = chest ? chest->GetComponent<Rigidbody>() : nullptr;
    if (chestBody) chestBody->AddForce(Vec2(0, Random::Range(30.0f, 60.0f)));
    Invoke("DeadBodyShake", Random::Range(0.5f, 1.0f));
}

}  // namespace deadlanes
