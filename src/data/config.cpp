/*
 * Looks up the save passphrase and the browser links in the engine settings on each call, handing
 * over a built-in value as the fallback. Nothing is cached here, so a caller sees whatever the
 * settings hold at that moment.
 */
#include "data/config.h"

#include "engine/platform/settings.h"

namespace deadlanes {

std::string Config::encryptionKey() {
    return engine::Settings::GetString("encryptionKey", kDefaultEncryptionKey);
}
std::string Config::urlHowToPlay() {
    return engine::Settings::GetString("urlHowToPlay", "https://deadlanes.example/how-to-play");
}
std::string Config::urlDiscord() {
    return engine::Settings::GetString("urlDiscord", "https://deadlanes.example/chat");
}
std::string Config::urlMoreGame() {
    return engine::Settings::GetString("urlMoreGame", "");
}
std::string Config::urlReport() {
    return engine::Settings::GetString("urlReport", "https://deadlanes.example/report");
}
std::string Config::urlRating() {
    return engine::Settings::GetString("urlRating", "https://deadlanes.example/rate");
}

}  // namespace deadlanes
