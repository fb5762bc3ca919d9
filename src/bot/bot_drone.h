#pragma once
// What the play-tester does with the drone and the penny: on one seed in eight it takes the drone
// as its companion, on another the penny (it saves for the one it wants, buys it and puts it in the
// prepare screen's companion slot), and during the day it keeps count of what they do: the drone's
// rounds, its trips away to reload and back, and the penny's shots.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"

namespace engine {
class World;
}

namespace deadlanes {

class CampaignPrepare;
class CampaignShop;
class Drone;
class Penny;

// "Drone" on the seeds 8k + 5, "Penny" on 8k + 6, none on the others (and without a seed).
std::string BotCompanionForSeed(int seed);
// The shop sells the wanted companion today for more money than there is: spend nothing else.
bool SavesForCompanion(const CampaignShop& shop, const std::string& wanted);
// The wanted companion when the prepare screen lists it among the owned items, else "".
std::string OwnedCompanion(const CampaignPrepare& prepare, const std::string& wanted);

// A day's figures of the drone and the penny.
struct DroneFigures {
    bool drone = false, penny = false;  // came along today
    int droneShots = 0;
    int droneLeaves = 0;   // flown off with the magazine empty
    int droneReturns = 0;  // back with it full
    int pennyShots = 0;

    // The summary's "companionFire" member, only for a day one of them came along.
    void WriteTo(nlohmann::ordered_json& day) const;
};

// Watches the street once a frame.
class DroneWatch {
  public:
    void Step(engine::World& world);
    const DroneFigures& figures() const { return figures_; }

  private:
    DroneFigures figures_;
    engine::Ref<Drone> drone_;
    engine::Ref<Penny> penny_;
    int frames_ = 0;  // companions enter with the bar, at the scene's start
    int droneAmmo_ = 0, pennyAmmo_ = 0;
    bool droneAway_ = false;
};

}  // namespace deadlanes
