// The equipment operations of Player: the suit, the carried weapons on their holders, taking one
// in hand, putting it back, swaps, reload and holding the weapon in hand with the arm IK.
#include <algorithm>
#include <cmath>

#include "campaign/campaign_game.h"
#include "data/item.h"
#include "data/item_catalogue.h"
#include "engine/anim/animator.h"
#include "engine/core/content.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "player/player.h"
#include "player/player_body.h"
#include "weapons/magazine.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

namespace {

// EquipSuit falls back to this name, so a template called this must exist under content/Suits/.
const char* const kDefaultSuit = "SurvivorSuit";

// A record names suits and items by catalogue name: letters, digits, '_', '-' and spaces only, so
// a damaged or edited save can never turn a resource path into another folder.
bool IsPlainName(const std::string& name) {
    // "Shot Gun-2" passes, while "../Gun" fails at its first dot. An empty name fails too.
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ';
    });
}

void SetAnimatorEnabled(Animator* animator, bool enabled) {
    if (animator) animator->SetEnabled(enabled);
}

// Turns an angle to -180..180, the shortest way back to 0.
float Signed(float degrees) {
    // 350 becomes -10 and -270 becomes 90, so easing towards 0 never goes the long way round.
    float a = std::fmod(degrees, 360.0f);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

}  // namespace

Item* Player::FindItem(const std::string& name) const {
    if (!IsPlainName(name)) return nullptr;
    // The catalogue is built at the first lookup that finds the cache empty.
    if (CampaignGame::itemCache.empty()) ItemCatalogue::BuildItemCache(gameObject()->world());
    if (!CampaignGame::itemCache.contains(name)) return nullptr;
    return CampaignGame::itemCache.Find(name);
}

// The order is fixed: the suit brings the holders, the weapons are copied onto them, and only then
// can one be taken in hand.
void Player::EquipAll() {
    EquipSuit();
    PickupWeapons();
    EquipWeapon();
}

// Replaces the suit and works out the statistics again. PickupWeapons has to follow, since the
// weapon references still date from the old suit and its holders.
void Player::EquipSuit() {
    GameObject* self = gameObject();
    World& world = self->world();
    if (PlayerBody* rig = body.get()) world.Destroy(rig->gameObject());
    if (self->childCount() > 0) world.Destroy(self->child(0));
    body = nullptr;

    std::string name = RecordSlot(3);
    GameObject* suitTemplate = nullptr;
    // Loaded quietly because a failure is reported just below, with the record it came from.
    if (IsPlainName(name)) suitTemplate = world.content().LoadTemplateQuietly("Suits/" + name);
    if (!suitTemplate) {
        // A missing suit would leave an invisible player that cannot be hurt or kicked with.
        Log::Error("Suit \"" + name + "\" of the " + (isPlayground() ? "playground" : "campaign") +
                   " record has no template under content/Suits/; the player wears the \"" +
                   kDefaultSuit + "\" instead.");
        suitTemplate = world.content().LoadTemplate(std::string("Suits/") + kDefaultSuit);
    }
    if (suitTemplate) {
        GameObject* copy = world.Instantiate(suitTemplate, self);
        // The rig must be the first child of the suit. Without it body stays empty, and most
        // equipment methods then return without doing anything.
        GameObject* rigObject = copy ? copy->child(0) : nullptr;
        body = rigObject ? rigObject->GetComponent<PlayerBody>() : nullptr;
    }

    PlayerBody* rig = body.get();
    // Built from the record plus the suit, not added to the current values, so wearing suits one
    // after another does not pile up bonuses: a record strength of 2 with a suit's 0.5 gives 2.5
    // every time.
    strength = RecordStrength() + (rig ? rig->strength : 0);
    speed = RecordSpeed() + (rig ? rig->speed : 0);
    kickTotal = RecordKickTotal() + (rig ? rig->kick : 0);

    if (Weapon* inHand = weapon.get()) {
        world.Destroy(inHand);
        weapon = nullptr;
    }
}

// Copies the recorded weapons onto the new rig's holders. All three references are cleared first,
// so a slot that is empty or fails to load ends up as none instead of pointing at an earlier
// weapon.
void Player::PickupWeapons() {
    PlayerBody* rig = body.get();
    primaryWeapon = nullptr;
    secondaryWeapon = nullptr;
    meleeWeapon = nullptr;
    if (!rig) return;
    World& world = gameObject()->world();
    // The order must match the slot numbers of RecordSlot: 0 primary, 1 secondary, 2 melee.
    GameObject* holders[] = {rig->primaryWeaponHolder.get(), rig->secondaryWeaponHolder.get(),
                             rig->meleeWeaponHolder.get()};
    for (int slot = 0; slot < 3; ++slot) {
        std::string name = RecordSlot(slot);
        if (name.empty() || !holders[slot]) continue;
        Item* item = FindItem(name);
        GameObject* original = item ? item->template_.get() : nullptr;
        if (!original) {
            Log::Error("Weapon \"" + name + "\" of the record is not in the item catalogue " +
                       "(content/Items/); its slot stays empty.");
            continue;
        }
        GameObject* copy = world.Instantiate(original, holders[slot]);
        if (!copy) continue;
        if (slot < 2) {
            Weapon* firearm = copy->GetComponent<Weapon>();
            (slot == 0 ? primaryWeapon : secondaryWeapon) = firearm;
            if (firearm) {
                // Leaves the gun stopped, disabled and aligned with its holder until it is
                // equipped.
                PutBack(firearm);
                firearm->player = this;
            }
        } else {
            MeleeWeapon* melee = copy->GetComponent<MeleeWeapon>();
            // Set while the weapon merely hangs on its holder; EquipWeaponByHolder clears it when
            // a firearm is taken.
            meleeWeapon = melee;
            if (melee) {
                melee->player = this;
                SetAnimatorEnabled(melee->animator.get(), false);
            }
        }
        copy->SetName(name);  // later lookups of the item go by the object's name
    }
}

// Takes the first weapon found in the order primary, secondary, melee. With all holders empty the
// hand is left as it is.
void Player::EquipWeapon() {
    PlayerBody* rig = body.get();
    if (!rig) return;
    auto carries = [](GameObject* holder) { return holder && holder->childCount() > 0; };
    if (carries(rig->primaryWeaponHolder.get()))
        EquipPrimaryWeapon();
    else if (carries(rig->secondaryWeaponHolder.get()))
        EquipSecondaryWeapon();
    else if (carries(rig->meleeWeaponHolder.get()))
        EquipMeleeWeapon();
}

void Player::EquipPrimaryWeapon() {
    if (PlayerBody* rig = body.get()) EquipWeaponByHolder(rig->primaryWeaponHolder.get());
}
void Player::EquipSecondaryWeapon() {
    if (PlayerBody* rig = body.get()) EquipWeaponByHolder(rig->secondaryWeaponHolder.get());
}
void Player::EquipMeleeWeapon() {
    if (PlayerBody* rig = body.get()) EquipWeaponByHolder(rig->meleeWeaponHolder.get());
}

// Takes the holder's first child in hand. A weapon already in hand has left its holder, so asking
// for it again finds the holder empty and changes nothing. Afterwards only one of weapon and
// meleeWeapon is set, matching what was taken, and the code that holds or puts back a weapon
// relies on this.
void Player::EquipWeaponByHolder(GameObject* holder) {
    PlayerBody* rig = body.get();
    if (isPlacingItem || !rig || !holder || holder->childCount() == 0) return;
    // Picked before PutBackWeapon runs, since that may hang the old weapon on a holder.
    GameObject* taken = holder->child(0);
    taken->SetActive(true);
    // Has to run while weapon and meleeWeapon still name the old weapon.
    PutBackWeapon();

    if (Weapon* firearm = taken->GetComponent<Weapon>()) {
        rig->RestArm();
        weapon = firearm;
        if (GameObject* pivot = rig->gunPivot.get()) taken->SetParent(pivot, false);
        taken->SetLocalPosition(Vec3(0, 0, 0));
        // The gun starts tilted, and HoldTheWeapon turns it to 0 over the next frames.
        taken->SetLocalRotation(-45);
        firearm->SetEnabled(true);
        // A reload that was waiting for the hand when the gun was hung up waits for it again:
        // its animation runs on only once the hand has brought the new magazine.
        bool waitsForTheHand = firearm->onReload && !firearm->newMagazineReady &&
                               !firearm->newMagazineChanged && !firearm->noReloadPosition;
        if (!waitsForTheHand) SetAnimatorEnabled(firearm->animator.get(), true);
        if (GameObject* handle = firearm->leftHandHandler.get()) handle->SetActive(true);
        firearm->player = this;
        if (MeleeWeapon* melee = meleeWeapon.get()) {
            if (Animator* a = melee->animator.get()) a->Rebind();
            melee->Sleep();
            meleeWeapon = nullptr;
        }
    } else if (MeleeWeapon* melee = taken->GetComponent<MeleeWeapon>()) {
        meleeWeapon = melee;
        if (GameObject* pivot = rig->meleeWeaponPivot.get()) taken->SetParent(pivot, false);
        melee->SetEnabled(true);
        SetAnimatorEnabled(melee->animator.get(), true);
        // HoldTheWeapon and PutBackWeapon test the firearm first, so it must be empty for their
        // melee branches to run.
        weapon = nullptr;
        melee->Weakup();
        if (Animator* a = melee->animator.get()) a->Play("Change");
    }

    Item* item = FindItem(taken->name());
    // Starts from the record and the suit, so swaps do not add up. With 2 + 0.5 and a weight of 8
    // the speed is 1.7; a weight of 30 would give -0.5 and is raised to 1.
    if (item && item->weight > 0)
        speed = std::max(1.0f, RecordSpeed() + rig->speed - item->weight / 10);
    if (Animator* a = rig->animator.get()) a->SetFloat("speed", speed);
    changingWeapon = true;
}

// Switches between the two firearms. If the other holder is empty, EquipWeaponByHolder returns and
// the current weapon stays in hand.
void Player::SwapWeapon() {
    PlayerBody* rig = body.get();
    if (isDead || !rig) return;
    // Compared as references: with no primary carried and the melee weapon in hand both are
    // none, so the swap takes the secondary.
    if (weapon.get() == primaryWeapon.get())
        EquipWeaponByHolder(rig->secondaryWeaponHolder.get());
    else
        EquipWeaponByHolder(rig->primaryWeaponHolder.get());
}

void Player::SwapMeleeWeapon() {
    PlayerBody* rig = body.get();
    if (isDead || !rig) return;
    EquipWeaponByHolder(rig->meleeWeaponHolder.get());
}

// Hangs up what is in hand without clearing weapon or meleeWeapon; that is left to the caller.
// StartPlaceItem leaves them set, while EquipWeaponByHolder replaces them right after. Any firearm
// that is not the secondary goes to the primary holder.
void Player::PutBackWeapon() {
    PlayerBody* rig = body.get();
    if (!rig) return;
    if (Weapon* firearm = weapon.get()) {
        GameObject* holder = secondaryWeapon && secondaryWeapon.get() == firearm
                                 ? rig->secondaryWeaponHolder.get()
                                 : rig->primaryWeaponHolder.get();
        if (holder) firearm->gameObject()->SetParent(holder, false);
        PutBack(firearm);
    } else if (MeleeWeapon* melee = meleeWeapon.get()) {
        if (GameObject* holder = rig->meleeWeaponHolder.get())
            melee->gameObject()->SetParent(holder, false);
        melee->SetEnabled(false);
        SetAnimatorEnabled(melee->animator.get(), false);
    }
}

void Player::PutBack(Weapon* firearm) {
    if (!firearm) return;
    firearm->Stop();
    firearm->SetEnabled(false);
    SetAnimatorEnabled(firearm->animator.get(), false);
    // A kinematic magazine is not moved by physics, so it stays with the hanging gun.
    if (Magazine* mag = firearm->magazine.get())
        if (Rigidbody* magBody = mag->rb.get()) magBody->SetKinematic(true);
    if (GameObject* handle = firearm->leftHandHandler.get()) handle->SetActive(false);

    GameObject* object = firearm->gameObject();
    object->SetLocalPosition(Vec3(0, 0, 0));
    GameObject* drawn = object->Find("Body");
    GameObject* hangPoint = object->Find("Body/PutbackPos");
    if (drawn && hangPoint) {
        Vec3 p = hangPoint->localPosition();
        // Shifts Body so that its hang point lands on the weapon's origin, which sits on the
        // holder: a hang point at (0.3, -0.1) moves an unscaled Body to (-0.3, 0.1). The depth is
        // kept.
        drawn->SetLocalPosition(Vec3(-p.x, -p.y, drawn->localPosition().z));
        object->SetLocalRotation(hangPoint->localRotation());
    }
    // The shift above only lines up with Body unrotated.
    if (drawn) drawn->SetLocalRotation(0);
}

void Player::ReloadWeapon() {
    if (Weapon* firearm = weapon.get()) firearm->Reload();
}

// Puts the hand IK targets on the grips of the weapon in hand. A released hand's target follows
// its own joint instead, so it is no longer drawn to the weapon. It scales by the frame time, so
// it is meant to run once per frame.
void Player::HoldTheWeapon() {
    PlayerBody* rig = body.get();
    if (!rig) return;
    GameObject* leftIK = rig->leftHandIK.get();
    GameObject* rightIK = rig->rightHandIK.get();
    GameObject* leftJoint = rig->leftHandJoint.get();
    GameObject* rightJoint = rig->rightHandJoint.get();
    auto follow = [](GameObject* ik, GameObject* point) {
        // With either object missing, the target stays where it was.
        if (ik && point) ik->SetPosition(point->position());
    };
    Weapon* firearm = weapon.get();
    if (firearm) {
        follow(leftIK, releaseLeftHand ? leftJoint : firearm->leftHandHandler.get());
        if (releaseRightHand) {
            follow(rightIK, rightJoint);
        } else {
            follow(rightIK, firearm->rightHandHandler.get());
            // The recoil kick eases back: faster for a stronger character.
            GameObject* object = firearm->gameObject();
            float k = changingWeapon ? 2 * speed : strength;
            // With strength 2 and a frame of 1/60 s, t is about 0.033 and a 30 degree kick drops
            // to 29. While changingWeapon is set the rate is twice the speed, so at speed 2 the
            // -45 tilt goes to -42. The clamp stops a long frame from swinging the gun past 0.
            float t = std::clamp(k * Time::deltaTime(), 0.0f, 1.0f);
            object->SetLocalRotation(Signed(object->localRotation()) * (1 - t));
            // Holds the gun at the pivot, so only its rotation is left to ease.
            if (GameObject* pivot = rig->gunPivot.get()) object->SetPosition(pivot->position());
        }
    } else if (MeleeWeapon* melee = meleeWeapon.get()) {
        follow(leftIK, releaseLeftHand ? leftJoint : melee->leftHandHandle.get());
        follow(rightIK, releaseRightHand ? rightJoint : melee->rightHandHandle.get());
    }
    if (GameObject* hand = rig->rightHand.get()) {
        GameObject* grip = firearm ? firearm->rightHandHandler.get() : nullptr;
        // The right hand turns with the grip only while it really holds a firearm; otherwise it
        // rests at a fixed angle to the forearm.
        if (!firearm || releaseRightHand || !grip)
            hand->SetLocalRotation(-20);
        else
            hand->SetRotation(grip->rotation() + 90);
    }
}

}  // namespace deadlanes
