/*
 * Fires a companion's rifle on a random timer. When the countdown runs out, Fire picks a zombie,
 * finds a point to aim at, turns the body towards it, shoots, and schedules PlaySound by its
 * registered name. If there is no target or aim point, Fire returns before turning or shooting,
 * and the countdown is drawn again all the same.
 */
#include "weapons/penny.h"

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "player/player.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Penny, void)

void Penny::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("audioSource", audioSource);
    v("audioClips", audioClips);
    v("body", body);
    v("weapon", weapon);
    v("minCooldown", minCooldown, Between(0, 3600));
    v("maxCooldown", maxCooldown, Between(0, 3600));
    v("countdown", countdown);
}

void Penny::RegisterMethods(MethodTable<Penny>& m) {
    m.Add("Fire", &Penny::Fire);
    m.Add("PlaySound", &Penny::PlaySound);
}

void Penny::OnUpdate() {
    countdown -= Time::deltaTime();
    if (countdown > 0) return;
    Fire();
    // Drawn even when Fire found nobody, so the next attempt waits a full cooldown instead of
    // coming on the next update.
    countdown = Random::Range(minCooldown, maxCooldown);
}

Zombie* Penny::ChooseTarget(const std::vector<Ref<Zombie>>& zombies, float playerX) {
    std::vector<Zombie*> live;
    for (const Ref<Zombie>& ref : zombies)
        if (Zombie* z = ref.get()) live.push_back(z);
    if (live.empty()) return nullptr;
    // List order decides, not distance: with the player at 10 and zombies at 17 and 11 in that
    // order, the one at 17 is chosen, being 7 away.
    for (Zombie* z : live)
        if (std::fabs(z->gameObject()->position().x - playerX) <= kNearPlayer) return z;
    return live[Random::Range(0, static_cast<int>(live.size()))];
}

bool Penny::AimPoint(const Body& target, Vec2& aim) {
    const GameObject* chest = nullptr;
    for (const Ref<BodyPart>& ref : target.bodyParts) {
        BodyPart* part = ref.get();
        if (!part) return false;
        const GameObject* limb = part->gameObject();
        if (limb->name() == "HeadRb") {
            Vec3 p = limb->position();
            aim = Vec2(p.x, p.y + kHeadAimUp);
            return true;
        }
        // Only remembered for now, because a head further down the list still takes precedence.
        if (!chest && limb->name() == "ChestRb") chest = limb;
    }
    // A body without its head is shot in the chest; one with neither is not shot at all (the
    // rifle would otherwise fire at the world's origin).
    if (!chest) return false;
    Vec3 p = chest->position();
    aim = Vec2(p.x, p.y);
    return true;
}

float Penny::SoundDelay(float playerX) {
    // At x = 200 the delay is 0.4 + 0.05 = 0.45 s. Left of 0 it stays at 0.05, and from 500 on at
    // 1.05.
    return std::min(std::max(playerX * 0.002f, 0.0f), 1.0f) + 0.05f;
}

void Penny::Fire() {
    CampaignGame* game = CampaignGame::Instance();
    Player* player = Player::Instance();
    if (!game || !player || game->zombies.empty()) return;
    const float playerX = player->gameObject()->position().x;
    Zombie* target = ChooseTarget(game->zombies, playerX);
    Body* targetBody = target ? target->body.get() : nullptr;
    if (!targetBody) return;
    Vec2 aim;
    if (!AimPoint(*targetBody, aim)) return;
    if (GameObject* turned = body.get()) {
        Vec3 from = turned->position();
        Vec2 d(aim.x - from.x, aim.y - from.y);
        float length = std::sqrt(d.x * d.x + d.y * d.y);
        // An aim point almost on top of the body has no usable direction, and dividing by a length
        // near 0 would blow up the result.
        turned->SetRight(length < 1e-5f ? Vec2(0, 0) : Vec2(d.x / length, d.y / length));
    }
    if (Weapon* w = weapon.get()) w->Fire();
    Invoke("PlaySound", SoundDelay(playerX));
}

void Penny::PlaySound() {
    AudioSource* source = audioSource.get();
    if (!source || audioClips.empty()) return;
    const AudioClip* clip = audioClips[Random::Range(0, static_cast<int>(audioClips.size()))];
    if (clip) source->PlayOneShot(clip);
}

}  // namespace deadlanes
