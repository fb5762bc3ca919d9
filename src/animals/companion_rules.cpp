/*
 * Free functions that hold no state of their own: the caller passes in its list of zombies, its
 * object or its sounds. An animal feeds the list through Notice and Forget, asks FirstLiving for a
 * victim and hands that to Maul. The movement helpers work on plain positions and read the
 * street's height from the lanes on each call.
 */
#include "animals/companion_rules.h"

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes::companion {

float DistanceXY(Vec3 a, Vec3 b) {
    return Vec2(a.x - b.x, a.y - b.y).Length();
}

Vec3 UnitOrZero(Vec3 v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Guards the division below against a zero length, so two points that coincide give no
    // direction instead of invalid numbers.
    if (length < 1e-5f) return Vec3();
    return Vec3(v.x / length, v.y / length, v.z / length);
}

// From (0, 0) toward (3, 4) with length 1 the step ends at (0.6, 0.52). The length is not cut to
// the distance left, so a step can pass `to`; the caller tests for arrival.
Vec3 StepToward(Vec3 from, Vec3 to, float length) {
    Vec3 d = UnitOrZero(from - to);
    return Vec3(from.x - d.x * length, from.y - d.y * 0.65f * length, from.z - d.z * length);
}

float StreetOrigin() {
    if (Ground::groundColliders.empty()) return 0;
    GameObject* lane = Ground::groundColliders[0].get();
    GameObject* street = lane ? lane->parent() : nullptr;
    return street ? street->position().y : 0;
}

float ClampToStreet(float y) {
    const float origin = StreetOrigin();
    return std::clamp(y, origin + kMinY, origin + kMaxY);
}

GameObject* PlayerObject() {
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    if (!player) player = Player::Instance();
    return player ? player->gameObject() : nullptr;
}

Zombie* ZombieOf(const Collider* other) {
    return other ? other->gameObject()->GetComponent<Zombie>() : nullptr;
}

// Null means either no zombie or one already listed, so a non-null result marks a new arrival.
Zombie* Notice(std::vector<Ref<Zombie>>& list, const Collider* other) {
    Zombie* zombie = ZombieOf(other);
    if (!zombie) return nullptr;
    for (const auto& z : list)
        if (z.get() == zombie) return nullptr;
    list.push_back(zombie);
    return zombie;
}

void Forget(std::vector<Ref<Zombie>>& list, const Collider* other) {
    Zombie* zombie = ZombieOf(other);
    if (!zombie) return;
    std::erase_if(list, [zombie](const Ref<Zombie>& z) { return z.get() == zombie; });
}

void Maul(const GameObject& animal, Zombie& target) {
    Body* body = target.body.get();
    if (body) body->Die();  // a body dead already counts no second kill
    // Paid outside the body check, so a target without a body, or with a dead one, still brings
    // its money.
    CampaignGame::Income(target.money);
    if (!body) return;
    Vec3 d = UnitOrZero(target.gameObject()->position() - animal.position());
    for (const auto& ref : body->bodyParts) {
        BodyPart* part = ref.get();
        if (!part) break;
        if (part->gameObject()->name() == "ChestRb")
            if (Rigidbody* rb = part->rb.get())
                rb->AddForce(Vec2(d.x * 800, std::max(d.y, 0.0f) * 800));
        part->damageShare = Random::Range(0.1f, 1.0f);
        Vec3 at = part->gameObject()->position();
        part->Bleed(Vec2(at.x, at.y));
    }
}

void PlayOne(AudioSource* source, const std::vector<const AudioClip*>& clips) {
    if (!source || clips.empty()) return;
    if (const AudioClip* clip = clips[Random::Range(0, static_cast<int>(clips.size()))])
        source->PlayOneShot(clip);
}

// Looks at the front entry alone. With a dead zombie ahead of a living one, the first call strikes
// off the dead one and returns null, and the next call returns the living one.
Zombie* FirstLiving(std::vector<Ref<Zombie>>& inReach) {
    if (inReach.empty()) return nullptr;
    Zombie* first = inReach.front().get();
    Body* body = first ? first->body.get() : nullptr;
    if (body && !body->isDead) return first;
    inReach.erase(inReach.begin());
    return nullptr;
}

void FaceToward(GameObject& animal, Vec3 position, float defaultScaleX) {
    Vec3 s = animal.localScale();
    // A position straight above or below counts as left, since only a greater x faces right.
    s.x = position.x > animal.position().x ? defaultScaleX : -defaultScaleX;
    animal.SetLocalScale(s);
}

}  // namespace deadlanes::companion
