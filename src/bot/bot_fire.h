#pragma once
// What the bot knows of fire: a petrol bottle is kept for a crowd (three or more zombies close
// ahead, where it would land), and the day's zombies that died burning are counted as it watches
// the street.
#include <map>
#include <string>

#include "engine/core/handle.h"

namespace deadlanes {

class CampaignGame;
class Zombie;

class FireWatch {
  public:
    // Whether a thrown item waits for more zombies than the `close` ones ahead now.
    static bool WaitsForCrowd(const std::string& item, int close);
    // Once a frame: notes each live zombie, and counts those that died since with fire on them.
    void Step(CampaignGame& game);
    // Zombies that died burning today.
    int burned() const { return burned_; }

  private:
    std::map<const void*, engine::Ref<Zombie>> alive_;
    int burned_ = 0;
};

}  // namespace deadlanes
