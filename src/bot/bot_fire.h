#pragma once
// What the bot knows of fire: a petrol bottle is kept for a crowd (three or more zombies close
// ahead, on the lanes its patch would reach, about where it lands), and the day's zombies that
// died burning are counted as it watches the street.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace deadlanes {

class CampaignGame;
class Zombie;

class FireWatch {
  public:
    // Whether a thrown item waits for a crowd the bot standing at `from` does not see yet.
    static bool WaitsForCrowd(const std::string& item, CampaignGame& game, engine::Vec3 from);
    // Once a frame: notes each live zombie, and counts those that died since with fire on them.
    void Step(CampaignGame& game);
    // Zombies that died burning today.
    int burned() const { return burned_; }

  private:
    std::map<uint64_t, engine::Ref<Zombie>> alive_;  // by their handles
    int burned_ = 0;
};

}  // namespace deadlanes
