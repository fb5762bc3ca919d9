/*
 * Runs the rig worn under the player: it gathers the rig's colliders and rigidbodies, keeps the
 * arm bones' angles within one turn, and answers events by name for placing, throwing and sounds.
 * Placing is a pair of calls: StartPlaceItem remembers the firearm in hand and puts it away, and
 * EndPlaceItem confirms the tool and takes a weapon back in hand. A throw spawns a copy at the
 * left hand and then cancels the placing tools through the item bar. The placing, throwing and
 * sound methods reach the player through the reference OnCreated finds in the hierarchy, and do
 * nothing without it.
 */
#include "player/player_body.h"

#include <cmath>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "player/player.h"
#include "tools/tool.h"
#include "weapons/melee_weapon.h"
#include "weapons/thown_object.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(PlayerBody, void)

void PlayerBody::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("player", player);
    v("armor", armor, Between(0, 100000));
    v("strength", strength, Between(0, 100));
    v("speed", speed, Between(0, 100));
    v("kick", kick, Between(0, 100));
    v("vomitResistance", vomitResistance, Between(0, 1));
    v("backlashChance", backlashChance, Between(0, 1));
    v("backlashDamage", backlashDamage, Between(0, 100000));
    v("gunPivot", gunPivot);
    v("meleeWeaponPivot", meleeWeaponPivot);
    v("leftHandIK", leftHandIK);
    v("rightHandIK", rightHandIK);
    v("leftHandJoint", leftHandJoint);
    v("rightHandJoint", rightHandJoint);
    v("leftArm", leftArm);
    v("rightArm", rightArm);
    v("leftForearm", leftForearm);
    v("rightForearm", rightForearm);
    v("leftHand", leftHand);
    v("rightHand", rightHand);
    v("magazineHolder", magazineHolder);
    v("primaryWeaponHolder", primaryWeaponHolder);
    v("secondaryWeaponHolder", secondaryWeaponHolder);
    v("meleeWeaponHolder", meleeWeaponHolder);
    v("animator", animator);
    v("kickCollider", kickCollider);
    v("footStepAudios", footStepAudios);
    v("ikManager", ikManager);
    v("baseArmor", baseArmor);
    v("colliders", colliders);
    v("rbs", rbs);
    v("_weapon", _weapon);
}

// The strings are what a call by name looks up, so a renamed C++ method must keep its string as it
// is spelt here.
void PlayerBody::RegisterMethods(MethodTable<PlayerBody>& m) {
    m.Add("StartPlaceItem", &PlayerBody::StartPlaceItem);
    m.Add("EndPlaceItem", &PlayerBody::EndPlaceItem);
    m.Add("ThownObject", &PlayerBody::ThownObject);
    m.Add("PlayRandomFootStepAudio", &PlayerBody::PlayRandomFootStepAudio);
    m.Add("PlayAudio", &PlayerBody::PlayAudio);
    m.Add("RestArm", &PlayerBody::RestArm);
}

// Expects the hierarchy player, suit, rig: the Player is looked for exactly two levels up, and the
// result replaces whatever the field held. Both lists are cleared first, so loaded entries are not
// doubled.
void PlayerBody::OnCreated() {
    colliders.clear();
    for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(true))
        if (c->gameObject()->CompareTag("Body")) colliders.emplace_back(c);
    GameObject* suit = gameObject()->parent();
    GameObject* owner = suit ? suit->parent() : nullptr;
    player = owner ? owner->GetComponent<Player>() : nullptr;
    rbs.clear();
    for (Rigidbody* r : gameObject()->GetComponentsInChildren<Rigidbody>(true)) rbs.emplace_back(r);
    // Keeps the armor value the rig was created with, apart from later changes to armor.
    baseArmor = armor;
}

namespace {
// z normalised to 0..360, as the arm bones keep it.
float Normalised(float degrees) {
    // fmod keeps the sign of its input, hence the second step: -90 stays -90 and becomes 270,
    // while 725 gives 5 at once.
    float z = std::fmod(degrees, 360.0f);
    return z < 0 ? z + 360.0f : z;
}
}  // namespace

// Shifts each angle by whole turns only, so the pose stays the same and just the stored number
// changes.
void PlayerBody::OnLateUpdate() {
    for (GameObject* bone : {leftArm.get(), rightArm.get(), leftForearm.get(), rightForearm.get()})
        if (bone) bone->SetRotation(Normalised(bone->rotation()));
}

// The right forearm is found by its child name, not through rightForearm, and the left forearm is
// left alone. The -90 set here reads 270 after the next OnLateUpdate.
void PlayerBody::RestArm() {
    if (leftArm) leftArm->SetRotation(-90);
    if (rightArm) {
        rightArm->SetRotation(-90);
        if (GameObject* fore = rightArm->Find("ForeArmRb")) fore->SetRotation(90);
    }
}

void PlayerBody::StartPlaceItem() {
    Player* p = player.get();
    if (!p) return;
    // Taken before PutBackWeapon, so the reference survives whatever that call does to the
    // player's weapon.
    _weapon = p->weapon;
    weaponPutAway_ = true;
    p->PutBackWeapon();
}

void PlayerBody::EndPlaceItem() {
    Player* p = player.get();
    if (!p) return;
    // Cleared ahead of the early return below, because a throw needs the hands released too.
    p->isPlacingItem = false;
    p->releaseLeftHand = false;
    p->releaseRightHand = false;
    if (Tool* tool = p->placingTool.get()) {
        tool->Placed();
        p->placingTool = nullptr;
    }
    // A throw never put the weapon away: what is in hand stays there. Only a placing takes back
    // what its own StartPlaceItem put away, never a firearm remembered from an earlier one.
    if (!weaponPutAway_) return;
    // Flag and reference are reset before equipping, so a second EndPlaceItem without a new start
    // stops at the check above.
    weaponPutAway_ = false;
    Weapon* remembered = _weapon.get();
    _weapon = nullptr;
    // The null test matters: without it, an empty memory would equal an empty primary slot and
    // equip nothing as the primary. A remembered firearm that is no longer in either slot falls
    // through to the melee branch.
    if (remembered && remembered == p->primaryWeapon.get()) {
        p->EquipPrimaryWeapon();
    } else if (remembered && remembered == p->secondaryWeapon.get()) {
        p->EquipSecondaryWeapon();
    } else {
        // A melee weapon or nothing was in hand: the melee weapon, when one is carried.
        GameObject* holder = meleeWeaponHolder.get();
        // The melee weapon counts as carried when the player refers to it or when something still
        // hangs on its holder.
        bool knowsMelee = p->meleeWeapon || (holder && holder->childCount() > 0);
        if (knowsMelee) {
            p->EquipMeleeWeapon();
            if (MeleeWeapon* melee = p->meleeWeapon.get())
                if (Animator* a = melee->animator.get()) a->SetEnabled(true);
        }
        return;
    }
    // Reads the weapon again after the equip call, to enable the animator of the one now in hand.
    if (Weapon* inHand = p->weapon.get())
        if (Animator* a = inHand->animator.get()) a->SetEnabled(true);
}

void PlayerBody::ThownObject() {
    Player* p = player.get();
    Tool* tool = p ? p->placingTool.get() : nullptr;
    // The namespace is spelt out because inside this class the plain name means the method, not
    // the type.
    deadlanes::ThownObject* thrown = tool ? tool->thrownObject.get() : nullptr;
    GameObject* hand = leftHandJoint.get();
    if (!thrown) return;
    World& world = gameObject()->world();
    Vec3 at = hand ? hand->position() : gameObject()->position();
    GameObject* copy = world.Instantiate(thrown->gameObject(), at, 0);
    if (!copy) return;
    copy->SetActive(true);
    copy->SetLayer(p->groundLayer);  // it lands on the player's lane
    auto* flying = copy->GetComponent<deadlanes::ThownObject>();
    // The copy's own reference comes first, then a Rigidbody on the same object. The force runs
    // along x only, with no upward part.
    Rigidbody* body = flying ? flying->rigidBody.get() : nullptr;
    if (!body) body = copy->GetComponent<Rigidbody>();
    if (body) {
        body->AddForce(Vec2(flying ? flying->thownForce : thrown->thownForce, 0));
        body->AddTorque(-0.055f);
    }
    // Comes last because the template thrown above belongs to the tool being placed. The player's
    // own game is preferred over the scene's.
    if (CampaignGame* game = p->campaignGame.get())
        ItemBar::CancelPlaceTools(*game);
    else if (CampaignGame* scene = CampaignGame::Instance())
        ItemBar::CancelPlaceTools(*scene);
}

void PlayerBody::PlayRandomFootStepAudio() {
    Player* p = player.get();
    AudioSource* source = p ? p->audioSource.get() : nullptr;
    // An empty list must stop here, since there would be no valid index to pick. With three clips
    // the call below asks for a range of 0 to 3, the end being excluded.
    if (!source || footStepAudios.empty()) return;
    source->PlayOneShot(footStepAudios[Random::Range(0, static_cast<int>(footStepAudios.size()))]);
}

void PlayerBody::PlayAudio(const AudioClip* clip) {
    Player* p = player.get();
    AudioSource* source = p ? p->audioSource.get() : nullptr;
    if (source && clip) source->PlayOneShot(clip);
}

}  // namespace deadlanes
