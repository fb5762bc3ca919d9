/*
 * Works the playground's settings panel through injected mouse and keyboard input, then restarts
 * the waves and clears the street when the game clock says so. Step runs once a frame: it first
 * plays queued actions through RunActions, and only with the queue empty does the current phase
 * decide what to queue next. So each decision sees the outcome of the input before it. During
 * set-up, Plan advances step_ through sliders, zombie weights, item chooser, ammunition toggle and
 * the play button. SummaryJson reports the recorded settings together with what the bot counted on
 * the way.
 */
#include "bot/bot_playground.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "player/player.h"
#include "playground/playground_setting.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

namespace deadlanes {

using engine::Input;
using engine::Vec2;

namespace {

// Null in gives null out, so lookups that may fail can be passed straight in.
engine::ui::RectTransform* RectOf(engine::GameObject* o) {
    return o ? o->GetComponent<engine::ui::RectTransform>() : nullptr;
}

// Where a slider must be pressed for a value: along its track, in screen pixels.
Vec2 SliderPoint(engine::ui::Slider& s, float value) {
    // The parent of the handle, or else of the fill, serves as the track; the slider's own
    // rectangle stands in when neither has one.
    engine::ui::RectTransform* track = nullptr;
    for (engine::ui::RectTransform* part : {s.handleRect.get(), s.fillRect.get()})
        if (part && part->gameObject()->parent())
            if ((track = RectOf(part->gameObject()->parent()))) break;
    if (!track) track = s.GetComponent<engine::ui::RectTransform>();
    const engine::ui::Rect& r = track->screenRect();
    float span = s.maxValue - s.minValue;
    // For a range of 1 to 5, the value 3.5 gives t = 0.625; on a track starting at x 100 and 200
    // wide that is x 225. An empty range presses the left end instead of dividing by zero.
    float t = span > 0 ? (value - s.minValue) / span : 0;
    return {r.x + std::clamp(t, 0.0f, 1.0f) * r.width, r.y + r.height * 0.5f};
}

// Ownership comes from the player's reached items, not from the playground's own record.
bool Owned(const std::string& name) {
    const auto& reached = DO::Player().reachedItems;
    return std::find(reached.begin(), reached.end(), name) != reached.end();
}

}  // namespace

// The first Schedule covers the return below when the variable is not set. Keys must match
// exactly, with no space after a comma; entries without "=" and unknown keys are passed over, and
// atof reads a value that is no number as 0.
PlaygroundBot::PlaygroundBot() {
    Schedule();
    const char* plan = std::getenv("DEADLANES_BOT_PLAYGROUND");
    if (!plan) return;
    std::stringstream in(plan);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        std::string key = item.substr(0, eq);
        double v = std::atof(item.c_str() + eq + 1);
        if (key == "perWave") perWave = static_cast<int>(v);
        if (key == "restartEvery") restartEvery = v;
        if (key == "clearEvery") clearEvery = v;
        if (key == "restartAt") restartAt = v;
        if (key == "clearAt") clearAt = v;
    }
    // A repeat interval also sets the first time and overrides a restartAt from the same plan:
    // restartEvery=300 restarts first at 300 game seconds.
    if (restartEvery > 0) restartAt = restartEvery;
    if (clearEvery > 0) clearAt = clearEvery;
    Schedule();
}

// The due times are copies, so changing restartAt or clearAt afterwards does not move them.
void PlaygroundBot::Schedule() {
    restartDue_ = restartAt;
    clearDue_ = clearAt;
}

bool PlaygroundBot::Busy() const {
    return phase_ != Phase::kWait && phase_ != Phase::kPlay && phase_ != Phase::kDone;
}

// ---- input, one step a frame ----

bool PlaygroundBot::RunActions() {
    // A spent queue is emptied and gives false, which lets the phase act in this same frame.
    if (next_ >= actions_.size()) {
        actions_.clear();
        next_ = 0;
        return false;
    }
    // The frames field means something else for each kind: for a key, click or slider it tells
    // press (0) from release (1), for the wheel it is the scroll amount, and for a pause it counts
    // down.
    Action& a = actions_[next_];
    switch (a.kind) {
        case Action::kKey:
            // Press and release fall on separate frames, so the game sees the key held for a
            // frame.
            if (a.frames == 0) {
                Input::InjectKeyDown(engine::Key::Escape);
                a.frames = 1;
            } else {
                Input::InjectKeyUp(engine::Key::Escape);
                ++next_;
            }
            break;
        case Action::kClick:
        case Action::kSlider:
            if (a.frames == 0) {
                Input::InjectMouseMove(a.at);
                Input::InjectMouseButton(0, true);
                a.frames = 1;
            } else {
                Input::InjectMouseButton(0, false);
                ++next_;
            }
            break;
        case Action::kWheel:
            Input::InjectMouseMove(a.at);
            Input::InjectScroll({0, static_cast<float>(a.frames)});
            ++next_;
            break;
        case Action::kFrames:
            if (--a.frames <= 0) ++next_;
            break;
    }
    return true;
}

void PlaygroundBot::Key() {
    actions_.push_back({Action::kKey, {}, 0});
}

// The path starts at the panel when there is one, otherwise at the world. The point is taken now,
// not when the click is played, so the layout must stay put in between; a control not found queues
// nothing.
void PlaygroundBot::ClickOn(engine::World& world, const std::string& path) {
    PlaygroundSetting* panel = PlaygroundSetting::Instance();
    engine::GameObject* o = panel ? panel->gameObject()->Find(path) : world.Find(path);
    if (auto* r = RectOf(o)) actions_.push_back({Action::kClick, r->screenRect().center(), 0});
}

// Press, release and one idle frame pass before Plan runs again and reads the slider's new value.
void PlaygroundBot::SetSlider(engine::ui::Slider* slider, float value) {
    if (!slider) return;
    actions_.push_back({Action::kSlider, SliderPoint(*slider, value), 0});
    actions_.push_back({Action::kFrames, {}, 1});
}

// Wheels the list until the row is seen whole; true once it is (or after many tries).
bool PlaygroundBot::ShowRow(engine::ui::RectTransform* row, engine::ui::RectTransform* viewport) {
    if (!row || !viewport) return true;
    // In canvas units, y up.
    const engine::ui::Rect& r = row->rect();
    const engine::ui::Rect& v = viewport->rect();
    // One unit of slack absorbs rounding at the edges. The cap ends the wheeling for a row that
    // can never fit, and the count returns to zero for the next row.
    if ((r.y >= v.y - 1 && r.yMax() <= v.yMax() + 1) || ++wheels_ > 60) {
        wheels_ = 0;
        return true;
    }
    // With a viewport from 0 to 300, a row from -20 to 20 lies below and wheels by -1; a row from
    // 310 to 350 wheels by 1.
    bool below = r.yMax() < v.yMax();  // the list must move up to show it
    actions_.push_back({Action::kWheel, viewport->screenRect().center(), below ? -1 : 1});
    actions_.push_back({Action::kFrames, {}, 1});
    return false;
}

// ---- the plan ----

bool PlaygroundBot::Step(engine::World& world) {
    CampaignGame* game = CampaignGame::Instance();
    PlaygroundSetting* panel = PlaygroundSetting::Instance();
    // Outside the playground, or without its panel, nothing is injected and the caller is not held
    // up.
    if (!game || !game->isPlayground || !panel) return false;
    // A fade freezes the queue where it stands; the answer still tells whether the panel work is
    // under way.
    if (world.isFading()) return Busy();
    double now = world.time();

    if (RunActions()) return true;

    switch (phase_) {
        case Phase::kWait:
            if (world.unscaledTime() < 1) return false;
            Input::InjectMouseButton(0, false);  // the fighting player may hold the trigger
            // Must be read before the panel is touched, as the summary sets it beside the speed
            // after set-up.
            if (Player* p = game->player.get()) speedBefore_ = p->speed;
            Key();
            phase_ = Phase::kOpen;
            return true;
        case Phase::kOpen:
            if (!panel->IsOpen()) {
                // Escape is sent again after each failed check, and the eleventh failure gives the
                // set-up up.
                if (++tries_ > 10)
                    phase_ = Phase::kPlay;  // the key did nothing: play on
                else
                    Key();
                return true;
            }
            tries_ = 0;
            actions_.push_back({Action::kFrames, {}, 40});  // a look at the panel as it was kept
            phase_ = Phase::kSetUp;
            step_ = 0;
            return true;
        case Phase::kSetUp:
            Plan(*panel);
            return true;
        case Phase::kPlay:
            if (now >= restartDue_) {
                Input::InjectMouseButton(0, false);
                // Counted from now rather than from the missed due time, so a late restart causes
                // no burst: every 300 seconds, noticed at 310, it is next due at 610. Without an
                // interval the huge value means never again.
                restartDue_ = restartEvery > 0 ? now + restartEvery : 1e300;
                Key();
                phase_ = Phase::kRestart;
                return true;
            }
            // When both are due, the restart goes first and the clearing waits until play resumes.
            if (now >= clearDue_) {
                Input::InjectMouseButton(0, false);
                clearDue_ = clearEvery > 0 ? now + clearEvery : 1e300;
                Key();
                phase_ = Phase::kClear;
                return true;
            }
            return false;
        case Phase::kRestart:
        case Phase::kClear:
            if (!panel->IsOpen()) {
                if (++tries_ > 10) {
                    phase_ = Phase::kPlay;
                    tries_ = 0;
                } else {
                    Key();
                }
                return true;
            }
            tries_ = 0;
            if (phase_ == Phase::kRestart) {
                ++restarts_;
                // Taken before the click is played, so that the summary can subtract the kills
                // made up to the restart.
                killsAtRestart_ = PlaygroundSetting::killsByKind.get();
                ClickOn(world, "Canvas/Box/RefreshWave");
            } else {
                ++clears_;
                ClickOn(world, "Canvas/Box/ClearMap");
            }
            actions_.push_back({Action::kFrames, {}, 2});
            // The phase changes while the click is still queued, but Step keeps returning true
            // until the queue has run out, so the fighting player goes on waiting.
            phase_ = Phase::kPlay;
            return true;
        case Phase::kHold:
        case Phase::kDone:
            return false;
    }
    return false;
}

// One step of setting the panel up at a time; each is checked before the next.
void PlaygroundBot::Plan(PlaygroundSetting& panel) {
    engine::World& world = panel.gameObject()->world();
    // Called again after each press, it moves on once the value is within 0.15 or after four
    // presses: for a target of 3.5, 3.4 is accepted and 3.3 is pressed again. The limit keeps a
    // slider that cannot reach the value from stalling the set-up, and a missing slider is
    // skipped.
    auto sliderTo = [&](engine::ui::Slider* s, float v) {
        if (!s || std::fabs(s->value - v) < 0.15f || tries_ >= 4) {
            tries_ = 0;
            ++step_;
            return;
        }
        ++tries_;
        SetSlider(s, v);
    };
    const int kinds = panel.zombieList ? static_cast<int>(panel.zombieList->childCount()) : 0;
    // The numbers of the later steps depend on the count of kinds, which must not change during
    // set-up. With 5 kinds the mix takes steps 4 to 8, the look at its end 9, the chooser 10 to
    // 13, the toggle 14 and the play button 15.
    const int mixStart = 4, mixEnd = mixStart + kinds;
    if (step_ == 0) return sliderTo(panel.speedSlider.get(), speed);
    if (step_ == 1) return sliderTo(panel.totalZombieSlider.get(), static_cast<float>(perWave));
    if (step_ == 2) return sliderTo(panel.zombieDistanceSlider.get(), static_cast<float>(distance));
    if (step_ == 3) return sliderTo(panel.waveIntervalSlider.get(), static_cast<float>(interval));
    if (step_ >= mixStart && step_ < mixEnd) {
        // The unlocked kinds in list order get 1, 2, 3; the rest 0.
        int unlockedBefore = 0;
        int i = step_ - mixStart;
        // Rows without a "Slider" child are the locked ones and do not count: unlocked, locked,
        // then three unlocked get 1, none, 2, 3, 0.
        for (int k = 0; k < i; ++k)
            if (panel.zombieList->child(static_cast<size_t>(k))->Find("Slider")) ++unlockedBefore;
        engine::GameObject* row = panel.zombieList->child(static_cast<size_t>(i));
        engine::GameObject* sliderObject = row ? row->Find("Slider") : nullptr;
        auto* slider = sliderObject ? sliderObject->GetComponent<engine::ui::Slider>() : nullptr;
        if (!slider) {
            ++step_;
            return;
        }
        float want = unlockedBefore < 3 ? static_cast<float>(unlockedBefore + 1) : 0;
        // A row that already holds its weight is not scrolled to. Returning without touching step_
        // brings the next call back to the same row until it is in view, since the press needs its
        // place on the screen.
        if (slider->value != want && !ShowRow(RectOf(row), RectOf(panel.zombieList->parent())))
            return;
        return sliderTo(slider, want);
    }
    // A look at the end of the mix, where the kinds not won yet wait.
    if (step_ == mixEnd) {
        engine::GameObject* last =
            kinds > 0 ? panel.zombieList->child(static_cast<size_t>(kinds - 1)) : nullptr;
        if (last && !ShowRow(RectOf(last), RectOf(panel.zombieList->parent()))) return;
        actions_.push_back({Action::kFrames, {}, 20});
        ++step_;
        return;
    }
    // The primary weapon, then the suit, in the chooser: the first owned one not worn now.
    for (int which = 0; which < 2; ++which) {
        int open = mixEnd + 1 + which * 2, pick = open + 1;
        const char* slotPath = which == 0 ? "Canvas/Box/PrimarySlot" : "Canvas/Box/SuitSlot";
        // Opening and picking are separate steps, so the tiles are looked at only after the click
        // and the pause have played out.
        if (step_ == open) {
            ClickOn(world, slotPath);
            actions_.push_back({Action::kFrames, {}, 30});  // a look at the chooser
            ++step_;
            return;
        }
        if (step_ == pick) {
            const PlaygroundModel& r = DO::Playground();
            engine::GameObject* tile = nullptr;
            for (engine::GameObject* t : panel.itemList->children()) {
                if (!t->activeSelf() || !Owned(t->name())) continue;
                // Both weapons and the suit are ruled out in either pass, so the pick differs from
                // what the record has in use.
                if (t->name() == r.primaryWeapon || t->name() == r.secondaryWeapon ||
                    t->name() == r.suit)
                    continue;
                tile = t;
                break;
            }
            // With nothing to pick, an open chooser is closed again, or it would stay up during
            // the steps that follow.
            if (!tile || !panel.IsChooserOpen()) {
                if (panel.IsChooserOpen()) ClickOn(world, "Canvas/Chooser/Box/Close");
                ++step_;
                return;
            }
            if (!ShowRow(RectOf(tile), RectOf(panel.itemList->parent()))) return;
            // Noted only once the tile is in view; the earlier returns while scrolling would
            // otherwise add the same name several times.
            chosen_.push_back(tile->name());
            if (auto* b = RectOf(tile->Find("Button")))
                actions_.push_back({Action::kClick, b->screenRect().center(), 0});
            actions_.push_back({Action::kFrames, {}, 2});
            ++step_;
            return;
        }
    }
    int toggle = mixEnd + 5;
    if (step_ == toggle) {
        // A click flips the toggle, so it is clicked only while off.
        if (auto* t = panel.unlimitedAmmoToggle.get(); t && !t->isOn)
            ClickOn(world, "Canvas/Box/UnlimitedAmmo/Box");
        actions_.push_back({Action::kFrames, {}, 20});  // a look at the panel as set
        ++step_;
        return;
    }
    if (step_ == toggle + 1) {
        // Read after the changes have been made but before the panel is told to play.
        if (Player* p = Player::Instance()) {
            speedAfter_ = p->speed;
            if (Weapon* w = p->weapon.get()) primaryInHand_ = w->gameObject()->name();
        }
        ClickOn(world, "Canvas/Box/Play");
        actions_.push_back({Action::kFrames, {}, 2});
        ++step_;
        return;
    }
    // Reached only after the click on the play button and its pause have left the queue.
    phase_ = Phase::kPlay;
}

// ---- the summary ----

std::string PlaygroundBot::SummaryJson() const {
    // These are the values on record, which may differ from the plan where a slider missed its
    // target.
    const PlaygroundModel& r = DO::Playground();
    nlohmann::ordered_json j;
    j["settings"] = {{"playerSpeed", r.playerSpeed},
                     {"playerStrength", r.playerStrength},
                     {"playerKickTotal", r.playerKickTotal},
                     {"unlimitedAmmo", r.unlimitedAmmo},
                     {"primaryWeapon", r.primaryWeapon},
                     {"secondaryWeapon", r.secondaryWeapon},
                     {"meleeWeapon", r.meleeWeapon},
                     {"suit", r.suit},
                     {"totalZombiePreWave", r.totalZombiePreWave},
                     {"zombieDistance", r.zombieDistance},
                     {"waveInterval", r.waveInterval},
                     {"zombiesWeight", r.zombiesWeight},
                     {"stageItems", r.stageItems.size()}};
    // Set to an empty object first, so that a run without kills still prints {} under this key.
    j["killsByKind"] = nlohmann::ordered_json::object();
    int kills = 0;
    for (auto& [kind, n] : PlaygroundSetting::killsByKind.get()) {
        j["killsByKind"][kind] = n;
        kills += n;
    }
    j["kills"] = kills;
    // Since the last restart of the waves, from which on the mix set in the panel is in force.
    j["killsByKindSinceRestart"] = nlohmann::ordered_json::object();
    for (auto& [kind, n] : PlaygroundSetting::killsByKind.get()) {
        // A kind absent from the snapshot counts from zero: 12 kills now and 5 at the restart give
        // 7. Before the first restart the snapshot is empty and the figures equal the totals.
        auto before = killsAtRestart_.find(kind);
        j["killsByKindSinceRestart"][kind] =
            n - (before == killsAtRestart_.end() ? 0 : before->second);
    }
    // What stands on the street now: the placed tools rebuilt from the record or set down.
    int tools = 0;
    // Without a current world the count stays 0.
    if (engine::World* w = engine::World::Current())
        for (Tool* t : w->FindObjectsOfType<Tool>())
            if (t->placed) ++tools;
    j["toolsOnStreet"] = tools;
    j["restarts"] = restarts_;
    j["clears"] = clears_;
    j["chosen"] = chosen_;
    j["speedBefore"] = speedBefore_;
    j["speedAfter"] = speedAfter_;
    j["inHandAfter"] = primaryInHand_;
    return j.dump();
}

}  // namespace deadlanes
