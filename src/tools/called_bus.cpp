/*
 * Puts the bus behind the player at the start, holds its velocity on each physics step and
 * destroys its object once it is far enough ahead. The player's position is read anew each step,
 * so the leaving point moves along with the player.
 */
#include "tools/called_bus.h"

#include "campaign/campaign_game.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(CalledBus, void)

namespace {
float PlayerX() {
    Player* p = Player::Instance();
    return p ? p->gameObject()->position().x : 0;
}
}  // namespace

void CalledBus::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rb", rb);
    v("speed", speed, Between(0, 200));
    v("behind", behind, Between(0, 200));
    v("streetY", streetY, Between(-100, 100));
    v("pastDeploy", pastDeploy, Between(0, 200));
}

// With the player at 10, no campaign game and the default pastDeploy, the bus leaves past 10 + 9 +
// 4 = 23.
float CalledBus::LeaveX(float playerX) const {
    CampaignGame* game = CampaignGame::Instance();
    float deploy = game ? game->zombieDeployDistance : 9;
    return playerX + deploy + pastDeploy;
}

void CalledBus::OnStarted() {
    if (!rb) rb = gameObject()->GetComponent<Rigidbody>();
    Vec3 at(PlayerX() - behind, streetY, 0);
    gameObject()->SetPosition(at);
    gameObject()->SetRotation(0);
    if (Rigidbody* body = rb.get()) {
        body->SetPosition(at.xy());
        body->SetRotation(0);
        body->SetVelocity(Vec2(speed, 0));
    }
}

void CalledBus::OnFixedUpdate() {
    // Keeps Destroy from being called twice should another step run before the object is gone.
    if (gone_) return;
    // Set anew each step, so speed lost in collisions comes back and vertical drift is cancelled.
    if (Rigidbody* body = rb.get()) body->SetVelocity(Vec2(speed, 0));
    if (gameObject()->position().x > LeaveX(PlayerX())) {
        gone_ = true;
        gameObject()->world().Destroy(gameObject());
    }
}

}  // namespace deadlanes
