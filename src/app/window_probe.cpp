/*
 * Describes the running game as one line of JSON and prints it when it is due. AfterFrame decides
 * on the timing, and Describe gathers the scene, the pointer, the reachable controls and, while a
 * game exists, the player's situation. Changes are found by comparing the finished text with the
 * last one printed, so values are rounded and the frame number and time are added only after the
 * comparison. Screen positions pass through WindowPoint, which makes the pointer, the controls and
 * the targets directly comparable.
 */
#include "app/window_probe.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/counter.h"
#include "data/do.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "frontend/alert.h"
#include "player/player.h"
#include "weapons/weapon.h"

namespace deadlanes {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using Json = nlohmann::ordered_json;

namespace {

// Within a scene, lines are at least the first of these apart, and an unchanged report is repeated
// once the second has passed. A change of scene waits for neither.
constexpr auto kMinGap = std::chrono::milliseconds(50);
constexpr auto kHeartbeat = std::chrono::seconds(1);

// Tenths are plenty for a pointer and keep the lines short and steady.
double Tenth(double v) {
    return std::round(v * 10) / 10;
}

// Screen pixels (origin bottom-left) to window points (origin top-left).
Json WindowPoint(Vec2 screen) {
    // A ratio of zero or less counts as 1, which avoids a division by zero.
    const float ppp = engine::Screen::pixelsPerPoint() > 0 ? engine::Screen::pixelsPerPoint() : 1;
    // With a height of 1440 pixels and 2 pixels per point, the pixel (200, 1340) becomes the point
    // [100, 50].
    return Json::array({Tenth(screen.x / ppp), Tenth((engine::Screen::height() - screen.y) / ppp)});
}

// Without a main camera the result is a JSON null, so a reader must expect that in place of a
// pair. Nothing here checks that the point lies inside the window.
Json WorldPoint(Vec3 world) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return nullptr;
    Vec3 s = camera->WorldToScreenPoint(world);
    return WindowPoint(Vec2(s.x, s.y));
}

// Builds the path from the object upwards, putting each parent in front: Deploy under HUD gives
// "HUD/Deploy". Siblings of the same name get the same path.
std::string PathOf(const GameObject* o) {
    std::string path = o->name();
    for (const GameObject* p = o->parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// An object counts as within itself, and a null object is within nothing, so a raycast that hit
// nothing needs no test of its own.
bool IsWithin(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

const char* KindOf(engine::ui::Selectable* s) {
    if (dynamic_cast<engine::ui::Button*>(s)) return "button";
    if (dynamic_cast<engine::ui::InputField*>(s)) return "field";
    if (dynamic_cast<engine::ui::Slider*>(s)) return "slider";
    if (dynamic_cast<engine::ui::Toggle*>(s)) return "toggle";
    // Other selectable types are still listed, under this general name.
    return "control";
}

// The controls a click at their centre reaches now.
Json Controls(engine::World& world) {
    Json out = Json::array();
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    if (!events) return out;
    for (engine::ui::Selectable* s : world.FindObjectsOfType<engine::ui::Selectable>()) {
        GameObject* o = s->gameObject();
        // These tests and the one for an empty rectangle come before the raycast, so it is made
        // only for controls that could take a click.
        if (!s->enabled() || !s->IsInteractable() ||
            !engine::ui::EventSystem::GroupsAllowInteraction(o))
            continue;
        auto* rt = o->GetComponent<engine::ui::RectTransform>();
        if (!rt || rt->screenRect().width <= 0 || rt->screenRect().height <= 0) continue;
        const Vec2 centre = rt->screenRect().center();
        // The ray may hit a child such as the button's label, which still counts as the control.
        // If something else lies on top, the hit is outside the control and it is left out.
        if (!IsWithin(events->RaycastObject(centre), o)) continue;
        Json control{{"path", PathOf(o)}, {"kind", KindOf(s)}, {"at", WindowPoint(centre)}};
        if (auto* field = dynamic_cast<engine::ui::InputField*>(s)) {
            control["text"] = field->text;
            control["focused"] = field->IsFocused();
        }
        if (auto* slider = dynamic_cast<engine::ui::Slider*>(s)) control["value"] = slider->value;
        out.push_back(std::move(control));
    }
    return out;
}

// The live zombie the player would deal with first: the nearest along the street, lanes apart
// counting a little.
Zombie* NearestZombie(CampaignGame& game, const Vec3& me, float& distance) {
    Zombie* best = nullptr;
    // Stays infinite when no zombie qualifies, so the caller may use it only with a non-null
    // result.
    distance = std::numeric_limits<float>::infinity();
    for (auto& ref : game.zombies) {
        Zombie* z = ref.get();
        if (!z || !z->gameObject()->activeInHierarchy()) continue;
        if (Body* body = z->body.get(); body && body->isDead) continue;
        const Vec3 at = z->gameObject()->position();
        // A lane's offset counts for 0.3 of its size: a zombie 4 units along and 2 across scores
        // 4.6 and comes before one 5 units along in the player's own lane.
        const float d = std::fabs(at.x - me.x) + 0.3f * std::fabs(at.y - me.y);
        if (d < distance) {
            distance = d;
            best = z;
        }
    }
    return best;
}

Json Game(CampaignGame& game) {
    Json g;
    g["day"] = game.day;
    g["wave"] = game.waveCount;
    g["waves"] = game.waveTotal;
    g["cleared"] = game.isWaveCleared;
    g["finished"] = game.finished;
    g["dead"] = game.isPlayerDead();
    // Anything that sets the time scale to zero is reported as a pause.
    g["paused"] = engine::Time::timeScale() == 0;
    g["story"] = game.storyState;
    g["kills"] = CampaignGame::zombieKillCount.get();
    // The street's record and the owned items, as the campaign record holds them now.
    if (!game.isPlayground) {
        // In the playground both members are absent, not empty.
        Json stage = Json::array(), owned = Json::array();
        for (const StageItem& s : DO::Campaign().stageItems)
            stage.push_back(Json{{"name", s.name}, {"gun", s.usedItemName}});
        for (const std::string& name : DO::Campaign().availableItems) owned.push_back(name);
        g["stage"] = std::move(stage);
        g["owned"] = std::move(owned);
    }
    // Inactive zombies are counted here but passed over by NearestZombie, so the count can be
    // above zero while "target" is null.
    int alive = 0;
    for (auto& ref : game.zombies)
        if (Zombie* z = ref.get(); z && !(z->body.get() && z->body->isDead)) ++alive;
    g["zombies"] = alive;
    // The game's own reference comes first and the global instance second. With neither, the
    // object ends here, without the members on player, weapon and target.
    Player* player = game.player.get() ? game.player.get() : Player::Instance();
    if (!player) return g;
    const Vec3 me = player->gameObject()->position();
    g["player"] = WorldPoint(me);
    g["playerX"] = Tenth(me.x);  // along the street, in world units
    g["contacts"] = player->zombieContactCount;
    g["placing"] = player->isPlacingItem;
    g["carriesGun"] = player->primaryWeapon.get() != nullptr || player->secondaryWeapon.get();
    if (Weapon* w = player->weapon.get())
        g["weapon"] = Json{{"ammo", w->ammo},
                           {"capacity", w->capacity},
                           {"reloading", w->onReload},
                           {"automatic", w->automatic}};
    else
        g["weapon"] = nullptr;
    float distance = 0;
    if (Zombie* z = NearestZombie(game, me, distance)) {
        // The aim point is the head part where there is one, otherwise a point 1.3 units above the
        // zombie's position. In the result "dx" keeps its sign, positive towards larger x, while
        // "distance" is the weighted score: 6 along and 2 across give 6 and 6.6.
        GameObject* head = z->gameObject()->FindDeep("HeadRb");
        const Vec3 aim = head ? head->position() : z->gameObject()->position() + Vec3(0, 1.3f, 0);
        g["target"] = Json{{"head", WorldPoint(aim)},
                           {"dx", Tenth(z->gameObject()->position().x - me.x)},
                           {"distance", Tenth(distance)}};
    } else {
        g["target"] = nullptr;
    }
    return g;
}

}  // namespace

std::string WindowProbe::Describe(engine::World& world) {
    Json j;
    j["scene"] = world.activeScene();
    j["fade"] = Tenth(world.fadeOverlay().a);
    Alert* alert = Alert::Instance();
    j["alert"] = alert && alert->IsShown();
    const float ppp = engine::Screen::pixelsPerPoint() > 0 ? engine::Screen::pixelsPerPoint() : 1;
    j["window"] =
        Json::array({Tenth(engine::Screen::width() / ppp), Tenth(engine::Screen::height() / ppp)});
    const Vec3 mouse = engine::Input::mousePosition();
    j["mouse"] = WindowPoint(Vec2(mouse.x, mouse.y));
    j["mouseDown"] = engine::Input::GetMouseButton(0);
    // Only a window has a keyboard focus; offscreen runs report false.
    j["keyboardFocus"] = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() != nullptr;
    j["controls"] = Controls(world);
    if (CampaignGame* game = CampaignGame::Instance()) j["game"] = Game(*game);
    // The finish screen's money, counting up before it can be taken.
    if (Counter* counter = world.FindObjectOfType<Counter>()) {
        engine::ui::Text* text = counter->textView.get();
        j["counter"] = Json{{"counting", counter->onCount}, {"text", text ? text->GetText() : ""}};
    }
    // Without an indent argument the text stays on one line, and it begins with the brace that
    // AfterFrame relies on.
    return j.dump();
}

void WindowProbe::AfterFrame(engine::World& world) {
    // Frames that print nothing are counted too, so the numbers printed may skip.
    ++frame_;
    const auto now = std::chrono::steady_clock::now();
    const bool newScene = world.activeScene() != lastScene_;
    // Returning before Describe spares the walk through the scene. A change in this gap is not
    // lost if it lasts, as the next report is compared with the last one printed.
    if (!newScene && now - lastAt_ < kMinGap) return;
    std::string shown = Describe(world);
    if (!newScene && shown == lastShown_ && now - lastAt_ < kHeartbeat) return;
    lastScene_ = world.activeScene();
    lastAt_ = now;
    char clock[80];
    // The clock text opens the object and ends in a comma, and the report follows without its own
    // first brace: {"frame":812,"time":13.50,"scene":...
    std::snprintf(clock, sizeof clock, "{\"frame\":%ld,\"time\":%.2f,", frame_,
                  static_cast<double>(world.unscaledTime()));
    std::printf("probe %s%s\n", clock, shown.c_str() + 1);
    // Output to a pipe is usually held back in a buffer, so without the flush a reading program
    // would get the lines late.
    std::fflush(stdout);
    // Moved only after printing, since the move leaves `shown` without dependable contents.
    lastShown_ = std::move(shown);
}

}  // namespace deadlanes
