#pragma once
// The sandbox setup, saved as "Playground".
#include <optional>
#include <string>
#include <vector>

#include "data/stage_item.h"

namespace deadlanes {

struct PlaygroundModel {
    float playerSpeed = 2;
    float playerStrength = 2;
    int playerKickTotal = 1;
    bool unlimitedAmmo = false;
    std::vector<StageItem> stageItems;
    std::string primaryWeapon = "MAC11";
    std::string secondaryWeapon = "Rifle2";
    std::string meleeWeapon = "Axe";
    std::string suit = "MercenarySuit";
    int totalZombiePreWave = 3;
    int zombieDistance = 3;  // width of the band beyond the deploy distance where zombies appear
    int waveInterval = 3;    // seconds of rest between waves
    // Zombie mix: "template name,whole-number weight" per entry.
    std::vector<std::string> zombiesWeight{"ZombieWalking,1"};

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("playerSpeed", self.playerSpeed);
        v("playerStrength", self.playerStrength);
        v("playerKickTotal", self.playerKickTotal);
        v("unlimitedAmmo", self.unlimitedAmmo);
        v("stageItems", self.stageItems);
        v("primaryWeapon", self.primaryWeapon);
        v("secondaryWeapon", self.secondaryWeapon);
        v("meleeWeapon", self.meleeWeapon);
        v("suit", self.suit);
        v("totalZombiePreWave", self.totalZombiePreWave);
        v("zombieDistance", self.zombieDistance);
        v("waveInterval", self.waveInterval);
        v("zombiesWeight", self.zombiesWeight);
    }

    std::string ToJson() const;
    static std::optional<PlaygroundModel> FromJson(const std::string& json,
                                                   std::vector<std::string>* present = nullptr);
    // The names of the stored members, in the order they are written.
    static const std::vector<std::string>& MemberNames();
};

}  // namespace deadlanes
