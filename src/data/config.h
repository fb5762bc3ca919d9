#pragma once
// The game's fixed numbers, and the few values that are settings (the save passphrase and the
// links), read through engine::Settings so a deployment can change them without a rebuild.
#include <string>

namespace deadlanes {

struct Config {
    // Passphrase of the save files and of the uploaded day logs. Files and the server's reader
    // only open texts made with the same value, so change it only together with both.
    static std::string encryptionKey();

    static constexpr float playerMaxHealth = 999;
    static constexpr float playerMaxStrength = 5;
    static constexpr float playerMaxSpeed = 5;
    static constexpr int playerMaxKickTotal = 5;
    // Money per gold: an item's gold price is its money cost divided by this.
    static constexpr int goldExRate = 100;
    // Multiplier of the end-of-day super reward.
    static constexpr float videoReward = 2;
    static constexpr int playgroundMaxTotalZombie = 100;
    static constexpr int showAskRatingAfterDay = 7;

    // Links opened in the system browser.
    static std::string urlHowToPlay();
    static std::string urlDiscord();
    static std::string urlMoreGame();  // empty: the button has nothing to open
    static std::string urlReport();    // problem report of unreadable player data
    static std::string urlRating();

    static constexpr const char* kDefaultEncryptionKey = "Tq4!mW8^rZ2&nE6*pL0$hY3@d";
};

}  // namespace deadlanes
