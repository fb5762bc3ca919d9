/*
 * Runs a countdown that fires a shell and places an explosion launchDuration seconds later.
 * OnStarted sets the countdown, OnUpdate runs it down and calls Launch, and Launch resets it and
 * queues Exploe. The target is chosen in Exploe, at landing, so zombies may move or vanish during
 * the flight. The shell object is for show: the burst comes with or without a shellTemplate.
 */
#include "hazards/mortar.h"

#include <algorithm>

#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Mortar, void)

void Mortar::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("audioSource", audioSource);
    v("explosionTemplate", explosionTemplate);
    v("offset", offset);
    v("radius", radius, Between(0, 100));
    v("minY", minY);
    v("maxY", maxY);
    v("minInterval", minInterval, Between(0, 3600));
    v("maxInterval", maxInterval, Between(0, 3600));
    v("launchDuration", launchDuration, Between(0, 60));
    v("launchCountdown", launchCountdown);
    v("shellTemplate", shellTemplate);
}

void Mortar::RegisterMethods(MethodTable<Mortar>& m) {
    m.Add("Launch", &Mortar::Launch);
    // Launch queues Exploe by this string, so the two spellings must change together.
    m.Add("Exploe", &Mortar::Exploe);
    m.Add("ScheduleNextLaunch", &Mortar::ScheduleNextLaunch);
}

void Mortar::OnStarted() {
    ScheduleNextLaunch();
}

void Mortar::ScheduleNextLaunch() {
    launchCountdown = Random::Range(minInterval, maxInterval);
}

void Mortar::OnUpdate() {
    launchCountdown -= Time::deltaTime();
    if (launchCountdown <= 0) Launch();
}

namespace {
// Builds the list afresh at each call and skips handles that give null; without a campaign game it
// is empty.
std::vector<Zombie*> LiveZombies() {
    std::vector<Zombie*> out;
    if (CampaignGame* game = CampaignGame::Instance())
        for (auto& z : game->zombies)
            if (Zombie* zombie = z.get()) out.push_back(zombie);
    return out;
}
}  // namespace

void Mortar::Launch() {
    // Must come before the early return: otherwise the countdown would stay at or below zero and
    // Launch would run every frame until a zombie appeared.
    ScheduleNextLaunch();
    if (LiveZombies().empty()) return;  // nothing to shoot at: the turn passes silently
    if (AudioSource* source = audioSource.get()) source->Play();
    if (GameObject* shell = shellTemplate.get()) {
        // The shell climbs out of the tube and out of sight; the burst is the landing.
        World& world = gameObject()->world();
        GameObject* copy = world.Instantiate(shell, gameObject()->position(), 0);
        copy->SetActive(true);
        world.Destroy(copy, launchDuration);
    }
    Invoke("Exploe", launchDuration);
}

void Mortar::Exploe() {
    std::vector<Zombie*> zombies = LiveZombies();
    Vec3 aim;
    if (!zombies.empty()) {
        // The index relies on the integer Range leaving out its upper bound: three zombies give 0
        // to 2.
        aim = zombies[Random::Range(0, static_cast<int>(zombies.size()))]->gameObject()->position();
    } else if (Player* player = Player::Instance()) {
        // The targets died in flight: the shell comes down beside the player.
        Vec3 p = player->gameObject()->position();
        aim = Vec3(p.x + offset.x, p.y + offset.y, 0);
    } else {
        return;
    }
    // radius is the full width of the scatter: 1 by 0.5 shifts the burst up to 0.5 sideways and
    // 0.25 up or down. The clamp follows the scatter, so with maxY -0.2 an aim.y of -0.3 plus 0.2
    // lands at -0.2, not -0.1.
    float x = aim.x + Random::Range(-radius.x / 2, radius.x / 2);
    float y = std::clamp(aim.y + Random::Range(-radius.y / 2, radius.y / 2), minY, maxY);
    GameObject* blast = explosionTemplate.get();
    if (!blast) return;
    World& world = gameObject()->world();
    world.Instantiate(blast, Vec3(x, y, 0), 0)->SetActive(true);
}

}  // namespace deadlanes
