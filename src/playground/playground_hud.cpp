/*
 * Shows the kills, the wave number and the wave timer of the running game, refreshed every frame,
 * and lets a button call the next wave. TimerText and RestShare get the same clock reading, and
 * both tell a wave from a rest by comparing zombieTotal with zombieKillCount.
 */
#include "playground/playground_hud.h"

#include <algorithm>
#include <cmath>

#include "campaign/campaign_game.h"
#include "engine/core/time.h"
#include "engine/text/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "playground/playground_setting.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(PlaygroundHud, void)

namespace {

std::string Replace(std::string text, const std::string& key, const std::string& value) {
    // Only the first place is filled, and a text without the key comes back unchanged.
    size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

}  // namespace

void PlaygroundHud::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("killsText", killsText);
    v("waveCount", waveCount);
    v("waveTimer", waveTimer);
    v("waveFill", waveFill);
    v("waveButton", waveButton);
}

void PlaygroundHud::OnStarted() {
    if (auto* b = waveButton.get())
        b->onClick.AddListener([](const engine::Arg&) {
            // The game is looked up at the click, so no pointer to an earlier one is kept.
            if (CampaignGame* game = CampaignGame::Instance()) game->NextWave();
        });
}

std::string PlaygroundHud::TimerText(const CampaignGame& game, float now) {
    int left = game.zombieTotal - CampaignGame::zombieKillCount;
    if (left > 0) {
        return Replace(engine::Localization::Translate("PlaygroundZombiesLeft", "{N} to go"), "{N}",
                       std::to_string(left));
    }
    // Rounded up: 2.1 seconds left reads 3, and 0 appears only once the wave is due.
    int seconds = static_cast<int>(std::ceil(std::max(game.nextWaveTime - now, 0.0f)));
    return Replace(engine::Localization::Translate("PlaygroundNextWave", "next in {S} s"), "{S}",
                   std::to_string(seconds));
}

float PlaygroundHud::RestShare(const CampaignGame& game, float now) {
    if (game.zombieTotal != CampaignGame::zombieKillCount) return 1;
    float span = game.nextWaveTime - game.waveClearTime;
    // A rest without length would divide by zero, so its bar is full. Otherwise, cleared at 10 and
    // due at 14, time 11 gives 0.25.
    if (span <= 0) return 1;
    return std::clamp((now - game.waveClearTime) / span, 0.0f, 1.0f);
}

void PlaygroundHud::OnUpdate() {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    float now = engine::Time::time();
    if (auto* t = killsText.get()) {
        t->SetText(Replace(engine::Localization::Translate("PlaygroundKills", "Kills {N}"), "{N}",
                           std::to_string(PlaygroundSetting::RealKills())));
    }
    if (auto* t = waveCount.get()) t->SetText(std::to_string(game->waveCount));
    if (auto* t = waveTimer.get()) t->SetText(TimerText(*game, now));
    if (auto* r = waveFill.get()) r->anchorMax = engine::Vec2(RestShare(*game, now), 1);
}

}  // namespace deadlanes
