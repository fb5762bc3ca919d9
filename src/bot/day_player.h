#pragma once
// The bot's hands in the game scene. Every frame it looks at the street as a player would (the
// zombies, its own health, the weapon in hand, the item bar) and answers with injected input
// only: keys to walk, kick, reload and swap, the mouse to aim at the nearest zombie's head and
// fire, clicks on the item bar to set its tools down in front of itself, and the wave key when it
// is ready for the next wave.
#include <string>

#include "engine/core/math.h"
#include "engine/input/key.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace deadlanes {

class CampaignGame;
class Player;

class DayPlayer {
  public:
    // Decides and injects this frame's input (applied at the start of the next frame).
    void Step(engine::World& world);
    // Lets go of every key and button it holds.
    void Release();

    int shotsFired() const { return shotPresses_; }
    int toolsPlaced() const { return toolsPlaced_; }

  private:
    engine::GameObject* NearestZombie(CampaignGame& game, Player& player, float& distance) const;
    void Aim(engine::Vec3 worldPoint);
    void HoldKey(engine::Key key, bool& held, bool down);
    void Tap(engine::Key key);
    void Click(engine::Vec2 screen);
    bool PlaceATool(CampaignGame& game, Player& player);
    bool ConfirmPlacement(CampaignGame& game);

    bool walkingBack_ = false;
    bool walkingOn_ = false;
    bool mouseDown_ = false;
    int fireFrames_ = 0;
    int frame_ = 0;
    int lastKickFrame_ = -1000;
    int lastReloadFrame_ = -1000;
    int lastSwapFrame_ = -1000;
    int lastWaveKeyFrame_ = -1000;
    int restFrames_ = 0;
    int lastKills_ = 0;
    int lastKillFrame_ = 0;
    int placingFrames_ = -1;  // frames since a tool button was clicked; -1: not placing
    int toolsPlaced_ = 0;
    int shotPresses_ = 0;
    int toolTriesThisRest_ = 0;
    int reloadFrames_ = 0;  // frames the gun in hand has been reloading
    int meleeUntil_ = -1;
    int stepAwayUntil_ = -1;  // it walks off for room until this frame
    int lastStepAwayFrame_ = -1000;
    bool stepAwayOn_ = false;  // the steps go on up the street (at its start), not back   // it
                               // took the melee weapon itself and keeps it until this frame
    engine::Vec2 mouse_{640, 360};
};

}  // namespace deadlanes
