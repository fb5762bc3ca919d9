#pragma once
// What the window tests see (--window-probe): one line on standard output, "probe " followed by a
// JSON object, whenever what a player would see has changed (at most every 50 ms of wall time,
// and at least once a second). Positions are window points from the window's top-left corner,
// the coordinates that xdotool moves the real pointer to:
//
//   {"frame": 812, "time": 13.5, "scene": "CampaignGame", "fade": 0, "alert": false,
//    "window": [1280, 720], "mouse": [640, 360], "mouseDown": false, "keyboardFocus": true,
//    "controls": [{"path": "HUD/Deploy", "kind": "button", "at": [1180, 80]}, ...],
//    "game": {"day": 1, "wave": 1, "waves": 3, "cleared": false, "finished": false,
//             "dead": false, "paused": false, "kills": 4, "zombies": 3, "player": [400, 520],
//             "playerX": 2.5, "contacts": 0, "carriesGun": true,
//             "weapon": {"ammo": 5, "capacity": 6, "reloading": false, "automatic": false},
//             "target": {"head": [820, 470], "dx": 6.2, "distance": 6.4}}}
//
// "controls" lists the buttons, fields (with their "text" and "focused"), sliders (with their
// "value") and toggles that a click at their centre would reach now (nothing above them, inside
// their scroll view, interactable); "game" is there while a day or the playground runs, "target"
// while a zombie lives, and "counter" ({"counting": true, "text": "$1,234"}) on the finish
// screen. The probe only tells a driver outside the game where to look: it injects nothing, so
// every input is the driver's own.
#include <chrono>
#include <string>

namespace engine {
class World;
}

namespace deadlanes {

class WindowProbe {
  public:
    // Reports on the frame just drawn when it is due.
    void AfterFrame(engine::World& world);

    // The report on the world as it stands, without the frame and time members: one JSON object
    // on one line.
    static std::string Describe(engine::World& world);

  private:
    long frame_ = 0;
    std::string lastScene_;
    std::string lastShown_;  // the last report without its clock
    std::chrono::steady_clock::time_point lastAt_{};
};

}  // namespace deadlanes
