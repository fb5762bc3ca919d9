/*
 * Turns a seed into shop and loadout preferences, then works the thrown phone and the smartwatch
 * one frame at a time. The bot's moves leave through the BotHands callbacks, and a true result
 * means this frame is taken. BetweenWaves tries the phone first and reaches the watch only when
 * the phone needs no walking. The look at the watch is a small state machine in watch_, which
 * GoOnWithWatch moves on as well once the look has begun.
 */
#include "bot/bot_gadgets.h"

#include <algorithm>
#include <cmath>

#include "campaign/campaign_game.h"
#include "data/item.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "player/player.h"
#include "tools/tool.h"
#include "weapons/cell_phone.h"
#include "weapons/thown_object.h"

using namespace engine;

namespace deadlanes {

namespace {

constexpr int kFetchAtMost = 600;     // frames: a phone out of reach is left where it lies
constexpr float kOnIt = 0.2f;         // near enough along the street
constexpr float kOnItsLane = 0.15f;   // and across it
constexpr int kWatchAfterRest = 90;   // frames of rest before a look at the watch
constexpr int kWatchReadFor = 60;     // frames it reads the watch
constexpr int kWatchWaitAtMost = 60;  // frames for the watch to open after the click

// Writes the point only on success, so a caller clicks nothing when the control is absent,
// inactive or has no width yet.
bool Centre(GameObject* o, Vec2& at) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* rt = o->GetComponent<ui::RectTransform>();
    if (!rt || rt->screenRect().width <= 0) return false;
    at = rt->screenRect().center();
    return true;
}

}  // namespace

// Seed 14 leaves remainder 6 and gets the suit, the phone and the watch. A seed has one remainder,
// so suit and pistol never come together; a negative seed leaves all three flags false.
GadgetPlan GadgetPlan::ForSeed(long long seed) {
    GadgetPlan plan;
    plan.builderSuit = seed >= 0 && seed % 8 == 6;
    plan.lastDitchPistol = seed >= 0 && seed % 8 == 2;
    plan.phoneAndWatch = plan.builderSuit || plan.lastDitchPistol || (seed >= 0 && seed % 8 == 5);
    return plan;
}

// An empty result means the plan has no opinion. An owned phone or watch scores -1 even on a seed
// with no plan.
std::optional<int> GadgetPlan::ShopScore(const std::string& name, bool owned) const {
    // One phone and one watch last for good: a second is never bought.
    if (name == "Smartwatch" || name == "Cellphone") {
        if (owned) return -1;
        if (phoneAndWatch) return 1000;
    }
    if ((builderSuit && name == "BuilderSuit") || (lastDitchPistol && name == "M1911CM"))
        return owned ? -1 : 1000;
    return std::nullopt;
}

void GadgetPlan::Arrange(std::vector<std::pair<int, std::string>>& list) const {
    auto preferred = std::find_if(list.begin(), list.end(), [this](const auto& entry) {
        return (builderSuit && entry.second == "BuilderSuit") ||
               (lastDitchPistol && entry.second == "M1911CM");
    });
    // Moves one entry up and keeps the order of those it passes: costs 900, 700, 500 with the last
    // preferred become 500, 900, 700.
    if (preferred != list.end()) std::rotate(list.begin(), preferred, preferred + 1);
}

// Follows the item's template to its Tool and on to the thrown object; an unknown name or a
// missing link gives false.
bool GadgetBot::ThrowKeepsIt(const std::string& name) {
    Item* item =
        CampaignGame::itemCache.contains(name) ? CampaignGame::itemCache.Find(name) : nullptr;
    GameObject* t = item ? item->template_.get() : nullptr;
    Tool* tool = t ? t->GetComponent<Tool>() : nullptr;
    ThownObject* thrown = tool ? tool->thrownObject.get() : nullptr;
    return thrown && thrown->pickupable;
}

bool GadgetBot::BetweenWaves(CampaignGame& game, Player& player, int restFrames,
                             const BotHands& hands) {
    if (FetchPhone(player, hands)) return true;
    return LookAtWatch(game, restFrames, hands);
}

// The zero for restFrames does no harm: only the closed state reads it, and that state has been
// turned away above.
bool GadgetBot::GoOnWithWatch(CampaignGame& game, const BotHands& hands) {
    if (watch_ != Watch::kOpening && watch_ != Watch::kReading) return false;
    return LookAtWatch(game, 0, hands);
}

bool GadgetBot::FetchPhone(Player& player, const BotHands& hands) {
    CellPhone* phone = CellPhone::Instance();
    if (!phone || phone->lastHit == 0) {
        // None lying about (or still in the air): a phone thrown later is fetched anew.
        if (fetchFrames_ > 0 && !phone && !gaveUpOnPhone_) {
            // The phone vanishing after at least one frame of walking toward it is what counts as
            // a fetch.
            ++phonesFetched_;
            hands.walk(0, 0);
        }
        fetchFrames_ = 0;
        gaveUpOnPhone_ = false;
        return false;
    }
    if (gaveUpOnPhone_) return false;
    // The 601st frame gives up, and the flag holds until the phone is gone or in the air again.
    if (++fetchFrames_ > kFetchAtMost) {
        gaveUpOnPhone_ = true;
        hands.walk(0, 0);
        return false;
    }
    const Vec3 me = player.gameObject()->position();
    const Vec3 at = phone->gameObject()->position();
    const float dx = at.x - me.x, dy = at.y - me.y;
    // The dead zones stop the bot from stepping to and fro over the phone: dx 0.5 and dy -0.1 give
    // walk(1, 0).
    hands.walk(std::fabs(dx) > kOnIt ? (dx > 0 ? 1 : -1) : 0,
               std::fabs(dy) > kOnItsLane ? (dy > 0 ? 1 : -1) : 0);
    return true;
}

bool GadgetBot::LookAtWatch(CampaignGame& game, int restFrames, const BotHands& hands) {
    GameObject* screen = game.smartwatch.get();
    GameObject* bar = game.itemListView.get();
    Vec2 at;
    switch (watch_) {
        case Watch::kDone:
            return false;
        case Watch::kClosed:
            if (restFrames < kWatchAfterRest || !bar || !Centre(bar->Find("Smartwatch"), at))
                return false;
            hands.click(at);
            watch_ = Watch::kOpening;
            watchFrames_ = 0;
            return true;
        case Watch::kOpening:
            // The screen being active, not the click, proves that the watch opened.
            if (screen && screen->activeSelf()) {
                watch_ = Watch::kReading;
                watchFrames_ = 0;
            } else if (++watchFrames_ > kWatchWaitAtMost) {
                watch_ = Watch::kDone;  // the button did not answer: not again today
                return false;
            }
            return true;
        case Watch::kReading:
            if (!screen || !screen->activeSelf()) {
                watch_ = Watch::kDone;
                ++watchLooks_;
                return false;
            }
            // The equality makes this a single click, on the 60th frame. If the watch stays open,
            // the 121st frame ends the look without counting it.
            if (++watchFrames_ == kWatchReadFor && Centre(screen->Find("Face/Close"), at))
                hands.click(at);
            if (watchFrames_ > kWatchReadFor + kWatchWaitAtMost) watch_ = Watch::kDone;
            return true;
    }
    return false;
}

}  // namespace deadlanes
