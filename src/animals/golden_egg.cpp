/*
 * Watches the campaign game's player each frame and, once the player is near enough, counts the
 * egg, plays the chime, pays the gold, saves and destroys the egg.
 */
#include "animals/golden_egg.h"

#include <cmath>

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(GoldenEgg, void)

void GoldenEgg::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("gold", gold, Between(0, 100000));
    v("pickupAudio", pickupAudio);
}

void GoldenEgg::OnUpdate() {
    if (picked_) return;
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    if (!player) return;
    Vec3 p = player->gameObject()->position();
    Vec3 at = gameObject()->position();
    float dx = p.x - at.x, dy = p.y - at.y;
    if (std::sqrt(dx * dx + dy * dy) > kPickupDistance) return;
    // Set before the payout, so a further update of this egg cannot pay its gold twice.
    picked_ = true;
    pickedUp = pickedUp + 1;
    // The chime plays on the player's source, since the egg itself is about to be destroyed.
    if (AudioSource* source = player->audioSource.get(); source && pickupAudio)
        source->PlayOneShot(pickupAudio);
    DO::Player().gold += gold;
    // Gold the player saw arrive is kept at once: a quit before the next shop or day would
    // otherwise lose it.
    DO::SavePlayer();
    gameObject()->world().Destroy(gameObject());
}

}  // namespace deadlanes
