#pragma once
// What the play-tester does with the critters: a golden egg lying within a few steps is walked
// over and so picked up while no zombie is near, and the eggs picked up are counted for the day's
// summary ("goldenEggs"); it holds its fire while a visiting hen stands in the way. The milk and
// the traps it owns are set down like its other tools.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class World;
}

namespace deadlanes {

class Chicken;
class GoldenEgg;
class Player;
class Tool;

// A placed animal trap that is open: the bot lets the zombies walk into it before it fires.
bool IsOpenAnimalTrap(const Tool& tool);

class CritterWatch {
  public:
    // How far away an egg is still fetched, and how near a zombie may be while it is.
    static constexpr float kEggReach = 5.0f;
    static constexpr float kZombieClear = 5.0f;

    // Once a frame. True while it walks to an egg: `way` is the way there from the player
    // (zero on the frame it arrives or gives up, so the walking keys are let go).
    bool Step(engine::World& world, Player& player, float nearestZombie, engine::Vec2& way);
    int goldenEggs() const { return goldenEggs_; }
    // A live visiting hen near the line of a shot at `aim` (before it or beyond): the shot would
    // hit it.
    bool HenInTheWay(const Player& player, engine::Vec3 aim) const;

  private:
    std::vector<engine::Ref<GoldenEgg>> eggs_;  // seen on the street
    std::vector<engine::Ref<Chicken>> hens_;    // out on the street
    engine::Ref<GoldenEgg> fetching_;
    int goldenEggs_ = 0;
    int base_ = -1;  // the game's count of eggs picked up when the day began
    int frames_ = 0;
    int fetchFrames_ = 0;
    bool walking_ = false;
};

}  // namespace deadlanes
