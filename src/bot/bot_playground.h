#pragma once
// What the bot does in the playground, by injected input only, as a person would: it opens the
// settings panel with the "Menu" key, sets the speed, a mix of the unlocked zombie kinds (weights
// 1, 2, 3 for the first three), 30 zombies per wave, a distance and a rest, changes the primary
// weapon and the suit in the item chooser, switches unlimited ammunition on and closes the panel.
// Then it plays (DayPlayer fights), restarts the waves once and clears the street once.
//
// DEADLANES_BOT_PLAYGROUND (environment, for long runs) changes the plan: "perWave=100,
// restartEvery=300,clearEvery=900" sets that many zombies per wave and restarts the waves and
// clears the street every so many game seconds, again and again.
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class World;
namespace ui {
class RectTransform;
class Slider;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class PlaygroundSetting;

class PlaygroundBot {
  public:
    PlaygroundBot();
    // Injects this frame's input; true while the bot is busy with the panel (the fighting
    // player then waits).
    bool Step(engine::World& world);
    // The settings in force and what the bot did, as one JSON object.
    std::string SummaryJson() const;

    // The plan (DEADLANES_BOT_PLAYGROUND may change it).
    float speed = 3.5f;
    int perWave = 30;
    int distance = 6;
    int interval = 4;
    double restartAt = 40, clearAt = 80;  // game seconds
    double restartEvery = 0, clearEvery = 0;

  private:
    enum class Phase { kWait, kOpen, kHold, kSetUp, kPlay, kRestart, kClear, kDone };
    struct Action {
        enum Kind { kKey, kClick, kSlider, kWheel, kFrames } kind = kFrames;
        engine::Vec2 at;
        int frames = 0;
    };
    bool Busy() const;
    void Schedule();
    void Plan(PlaygroundSetting& panel);
    bool RunActions();
    void Key();
    void ClickOn(engine::World& world, const std::string& path);
    void SetSlider(engine::ui::Slider* slider, float value);
    bool ShowRow(engine::ui::RectTransform* row, engine::ui::RectTransform* viewport);
    void NoteSettings(PlaygroundSetting& panel);

    Phase phase_ = Phase::kWait;
    std::vector<Action> actions_;
    size_t next_ = 0;
    int wait_ = 0;
    int step_ = 0;  // the set-up's step
    int tries_ = 0;
    int wheels_ = 0;
    double restartDue_ = 0, clearDue_ = 0;
    bool mouseDown_ = false;
    // What it did and saw.
    int restarts_ = 0, clears_ = 0;
    std::map<std::string, int> killsAtRestart_;
    std::vector<std::string> chosen_;  // primary weapon and suit chosen
    float speedBefore_ = 0, speedAfter_ = 0;
    std::string primaryInHand_;
};

}  // namespace deadlanes
