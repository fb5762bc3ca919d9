#pragma once
// The bot's turn in the opening story, as a new player takes it: it watches the opening, reads
// each line that waits (a moment longer for a longer line) and presses the continue button,
// shoots the first zombie once it shows on the screen, and keeps its hands off everything else
// until the day begins. Told to skip, it watches the opening for a moment and presses the skip
// button instead. Only injected input, like the rest of the bot.
#include <string>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace deadlanes {

class StoryBot {
  public:
    void SetSkip(bool skip) { skip_ = skip; }
    // This frame's input while a story runs; true then (the day's play waits).
    bool Step(engine::World& world);
    // Lets go of the mouse.
    void Release();

    // "played" or "skipped" once a story was seen to its end, "" before.
    std::string Outcome() const;
    bool seen() const { return seen_; }
    // The story gave way to the day: true once, on the first frame the day's controller shows.
    bool TakeEnded();
    int linesContinued() const { return lines_; }
    int shots() const { return shots_; }
    double gameSeconds() const { return gameSeconds_; }

  private:
    void Click(engine::GameObject* control);
    void Fire(engine::World& world);
    void HoldFire(bool down);

    bool skip_ = false;
    bool seen_ = false, ended_ = false, endTaken_ = false, skipped_ = false;
    int frames_ = 0, readFrames_ = 0, fireFrames_ = 0;
    int lines_ = 0, shots_ = 0;
    bool mouseDown_ = false, clickPending_ = false;
    engine::Vec2 clickAt_;
    double startedAt_ = -1, gameSeconds_ = 0;
};

}  // namespace deadlanes
