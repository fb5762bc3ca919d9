/*
 * Copies health, balance and gold from the records into their texts. Refresh runs at the start and
 * on every fixed step, but compares the figures with the last ones written and touches the texts
 * just on a difference. Freeze writes once more and then shuts Refresh off.
 */
#include "campaign/status_bar.h"

#include <algorithm>
#include <cmath>

#include "data/do.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/text.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(StatusBar, void)

void StatusBar::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("dayView", dayView);
    v("healthView", healthView);
    v("balanceView", balanceView);
    v("goldView", goldView);
}

void StatusBar::RegisterMethods(engine::MethodTable<StatusBar>& m) {
    m.Add("GoToMainMenu", &StatusBar::GoToMainMenu);
    m.Add("Setting", &StatusBar::Setting);
}

void StatusBar::Refresh() {
    if (frozen_) return;
    const CampaignModel& campaign = DO::Campaign();
    // Every step asks; the texts are made again only when a figure (or the language) changed.
    // The last bite may take health below 0; the bar shows 0.
    const double health = std::max(0.0, std::ceil(static_cast<double>(campaign.playerHealth)));
    // Health is rounded up, so 0.2 shows as 1 and a living player is not shown at 0.
    Shown now{health, campaign.playerMaxHealth, campaign.balance, DO::Player().gold,
              engine::Localization::language()};
    // Nothing is stored before the first call, so that one always writes.
    if (shown_ && *shown_ == now) return;
    shown_ = now;
    if (auto* t = healthView.get())
        t->SetText(engine::FormatNumber(health, "") + "/" +
                   engine::FormatNumber(campaign.playerMaxHealth, ""));
    if (auto* t = balanceView.get()) t->SetText("$" + engine::FormatNumber(campaign.balance, "n0"));
    if (auto* t = goldView.get()) t->SetText(engine::FormatNumber(DO::Player().gold, "n0"));
}

void StatusBar::Freeze() {
    // Refresh returns at once while frozen, so the flag is cleared first; a second Freeze then
    // takes up newer figures.
    frozen_ = false;
    Refresh();
    frozen_ = true;
}

void StatusBar::GoToMainMenu() {
    engine::World& world = gameObject()->world();
    if (world.content().HasScene("Main"))
        world.LoadSceneWithFade("Main", engine::Color{0, 0, 0, 1}, 5);
}

}  // namespace deadlanes
