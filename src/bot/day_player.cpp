#include "bot/day_player.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "player/player.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

namespace deadlanes {

using engine::GameObject;
using engine::Input;
using engine::Key;
using engine::Vec2;
using engine::Vec3;

namespace {

// How the bot plays: distances in world units, times in frames of 1/60 s.
constexpr float kKeepAway = 2.2f;      // walks back when a zombie comes closer than this
constexpr float kFireRange = 13.0f;    // opens fire on zombies nearer than this
constexpr float kWalkOnBeyond = 9.0f;  // walks toward the zombies when the nearest is further
constexpr int kKickEvery = 30;
constexpr int kRestBeforeWave = 90;  // frames of rest before it calls the next wave itself
constexpr int kMaxToolsPerRest = 1;
constexpr float kStreetEnd = 24.0f;      // it does not walk on past this x
constexpr float kStreetStart = -6.0f;    // nor back past this one
constexpr int kSwitchAimAfter = 240;     // frames of firing without a kill before it aims elsewhere
constexpr int kGiveUpReloadAfter = 360;  // frames of a reload before it takes the melee weapon
constexpr int kMeleeFor = 600;           // frames it keeps to the melee weapon at least
constexpr float kTooClose = 0.6f;        // a zombie nearer than this may be inside its reach
constexpr int kStepAwayAfter = 240;      // frames without a kill before it steps away from it
constexpr int kStepAwayFor = 40;
const char* const kAimPoints[] = {"HeadRb", "CalfRb", "ChestRb", "LeftThighRb"};

bool ScreenCentre(GameObject* o, Vec2& at) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* rt = o->GetComponent<engine::ui::RectTransform>();
    if (!rt || rt->screenRect().width <= 0) return false;
    at = rt->screenRect().center();
    return true;
}

// The gun a swap would take is loaded: swapping to one that is reloading as well only breaks
// off both reloads.
bool OtherGunIsReady(Player& player, Weapon* inHand) {
    Weapon* other = inHand == player.primaryWeapon.get() ? player.secondaryWeapon.get()
                                                         : player.primaryWeapon.get();
    return other && other != inHand && !other->onReload && other->ammo > 0;
}

}  // namespace

GameObject* DayPlayer::NearestZombie(CampaignGame& game, Player& player, float& distance) const {
    Vec3 me = player.gameObject()->position();
    GameObject* best = nullptr;
    distance = std::numeric_limits<float>::infinity();
    for (auto& ref : game.zombies) {
        Zombie* z = ref.get();
        if (!z || !z->gameObject()->activeInHierarchy()) continue;
        Body* body = z->body.get();
        if (body && body->isDead) continue;
        float d = z->gameObject()->position().x - me.x;
        float ad = std::fabs(d) + 0.3f * std::fabs(z->gameObject()->position().y - me.y);
        if (ad < distance) {
            distance = ad;
            best = z->gameObject();
        }
    }
    return best;
}

void DayPlayer::Aim(Vec3 worldPoint) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    Vec3 s = cam->WorldToScreenPoint(worldPoint);
    Vec2 at(s.x, s.y);
    if (at.x != mouse_.x || at.y != mouse_.y) {
        mouse_ = at;
        Input::InjectMouseMove(at);
    }
}

void DayPlayer::HoldKey(Key key, bool& held, bool down) {
    if (held == down) return;
    held = down;
    if (down)
        Input::InjectKeyDown(key);
    else
        Input::InjectKeyUp(key);
}

void DayPlayer::Tap(Key key) {
    Input::InjectKeyDown(key);
    Input::InjectKeyUp(key);
}

void DayPlayer::Click(Vec2 screen) {
    if (mouseDown_) {
        Input::InjectMouseButton(0, false);
        mouseDown_ = false;
    }
    mouse_ = screen;
    Input::InjectMouse(screen, 1);
    Input::InjectMouse(screen, 0);
}

void DayPlayer::Release() {
    HoldKey(Key::A, walkingBack_, false);
    HoldKey(Key::D, walkingOn_, false);
    if (mouseDown_) Input::InjectMouseButton(0, false);
    mouseDown_ = false;
}

// Clicks the first tool button that has units left, in the bar's order.
bool DayPlayer::PlaceATool(CampaignGame& game, Player& player) {
    GameObject* bar = game.itemListView.get();
    if (!bar || player.isPlacingItem || player.placingTool || player.changingWeapon) return false;
    for (GameObject* button : bar->children()) {
        if (!button->activeInHierarchy()) continue;
        const std::string& name = button->name();
        if (name == "Smartwatch" || name == "Turret") continue;
        GameObject* count = button->Find("Count");
        auto* text = count ? count->GetComponent<engine::ui::Text>() : nullptr;
        if (text && (text->text.empty() || text->text == "0")) continue;
        Vec2 at;
        if (!ScreenCentre(button, at)) continue;
        Click(at);
        return true;
    }
    return false;
}

bool DayPlayer::ConfirmPlacement(CampaignGame& game) {
    GameObject* confirm = game.toolsConfirmView.get();
    Vec2 at;
    if (!ScreenCentre(confirm ? confirm->Find("Confirm") : nullptr, at)) return false;
    Click(at);
    return true;
}

void DayPlayer::Step(engine::World& world) {
    ++frame_;
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    if (!player) player = Player::Instance();
    if (!game || !player || player->isDead || game->finished) {
        Release();
        return;
    }
    if (engine::Time::timeScale() == 0) {  // paused (a menu, a tool's own panel): let it be
        Release();
        return;
    }

    // A tool being placed: confirm it where it stands, in front of the player.
    if (placingFrames_ >= 0) {
        ++placingFrames_;
        if (placingFrames_ == 20) {
            if (ConfirmPlacement(*game)) ++toolsPlaced_;
        } else if (placingFrames_ > 90) {
            placingFrames_ = -1;
        }
        if (placingFrames_ >= 0) return;
    }

    float distance = 0;
    GameObject* target = NearestZombie(*game, *player, distance);
    Vec3 me = player->gameObject()->position();
    Weapon* weapon = player->weapon.get();
    // A gun whose reload drags on for seconds while zombies are at hand: the melee weapon, as a
    // player would take it; the gun again once they are dealt with.
    reloadFrames_ = weapon && weapon->onReload ? reloadFrames_ + 1 : 0;
    bool pressed = target && distance < kKeepAway * 1.5f;
    if (weapon && reloadFrames_ > kGiveUpReloadAfter && pressed && !player->isPlacingItem &&
        frame_ - lastSwapFrame_ > 90) {
        Tap(Key::E);
        lastSwapFrame_ = frame_;
        meleeUntil_ = frame_ + kMeleeFor;
    } else if (!weapon && meleeUntil_ >= 0 &&
               (!target ||
                (frame_ > meleeUntil_ && (!pressed || frame_ - lastKillFrame_ > kMeleeFor))) &&
               !player->isPlacingItem && frame_ - lastSwapFrame_ > 90) {
        Tap(Key::Q);
        lastSwapFrame_ = frame_;
        meleeUntil_ = -1;
    }

    if (!target) {
        // Between waves: let go, reload, set a tool down, then call the wave.
        HoldKey(Key::A, walkingBack_, false);
        HoldKey(Key::D, walkingOn_, false);
        if (mouseDown_) {
            Input::InjectMouseButton(0, false);
            mouseDown_ = false;
        }
        ++restFrames_;
        if (weapon && !weapon->onReload && weapon->ammo < weapon->capacity &&
            frame_ - lastReloadFrame_ > 60) {
            Tap(Key::R);
            lastReloadFrame_ = frame_;
        }
        if (restFrames_ == 30 && toolTriesThisRest_ < kMaxToolsPerRest) {
            ++toolTriesThisRest_;
            if (PlaceATool(*game, *player)) {
                placingFrames_ = 0;
                return;
            }
        }
        bool ready = !weapon || !weapon->onReload;
        if (game->isWaveCleared && restFrames_ > kRestBeforeWave && ready &&
            frame_ - lastWaveKeyFrame_ > 60) {
            Tap(Key::Tab);
            lastWaveKeyFrame_ = frame_;
        }
        return;
    }
    restFrames_ = 0;
    toolTriesThisRest_ = 0;

    // Aim at the head; when shots do nothing for a while (a shield, a helmet), somewhere else.
    if (CampaignGame::zombieKillCount != lastKills_) {
        lastKills_ = CampaignGame::zombieKillCount;
        lastKillFrame_ = frame_;
    }
    int aimIndex = ((frame_ - lastKillFrame_) / kSwitchAimAfter) % 4;
    GameObject* head = target->FindDeep(kAimPoints[aimIndex]);
    if (!head) head = target->FindDeep("HeadRb");
    if (!head) head = target->FindDeep("ChestRb");
    Vec3 aim = head ? head->position() : target->position() + Vec3(0, 1.3f, 0);
    Aim(aim);

    // Keep some room; walk on when the zombies hang back.
    float dx = target->position().x - me.x;
    // With a melee weapon in hand it closes in instead.
    bool melee = !weapon;
    // A zombie right on top of it and nothing dying for seconds (too close for the muzzle or the
    // swing): a few steps away for room, back or, at the street's start, on past it.
    if (stepAwayUntil_ < frame_ && std::fabs(dx) < kTooClose &&
        frame_ - lastKillFrame_ > kStepAwayAfter && frame_ - lastStepAwayFrame_ > kStepAwayAfter) {
        stepAwayUntil_ = frame_ + kStepAwayFor;
        lastStepAwayFrame_ = frame_;
        stepAwayOn_ = me.x <= kStreetStart + 1;
    }
    bool stepAway = frame_ <= stepAwayUntil_;
    HoldKey(Key::A, walkingBack_,
            stepAway ? !stepAwayOn_
                     : !melee && dx > 0 && dx < kKeepAway && player->zombieContactCount == 0 &&
                           me.x > kStreetStart);
    HoldKey(Key::D, walkingOn_,
            stepAway ? stepAwayOn_
                     : (dx > kWalkOnBeyond || (melee && dx > 1.2f)) && !walkingBack_ &&
                           me.x < kStreetEnd);

    // Kick what holds on to it.
    if (player->zombieContactCount > 0 && frame_ - lastKickFrame_ > kKickEvery) {
        Tap(Key::Space);
        lastKickFrame_ = frame_;
    }

    // Reload an empty gun; swap to the other one when the reload drags on.
    if (weapon && weapon->ammo <= 0 && !weapon->onReload && frame_ - lastReloadFrame_ > 30) {
        Tap(Key::R);
        lastReloadFrame_ = frame_;
    } else if (weapon && weapon->onReload && distance < kKeepAway * 1.5f &&
               frame_ - lastReloadFrame_ > 150 && frame_ - lastSwapFrame_ > 300 &&
               OtherGunIsReady(*player, weapon)) {
        Tap(Key::Q);
        lastSwapFrame_ = frame_;
    }

    // Fire: automatics are held, the rest clicked.
    bool canFire = distance < kFireRange && weapon && !weapon->onReload && weapon->ammo > 0;
    if (!weapon && distance < 1.6f) canFire = true;  // melee in hand: swing at it
    if (canFire) {
        bool hold = weapon && weapon->automatic;
        ++fireFrames_;
        bool want = hold || (fireFrames_ % 8) < 4;
        if (want != mouseDown_) {
            mouseDown_ = want;
            Input::InjectMouseButton(0, want);
            if (want) ++shotPresses_;
        }
    } else if (mouseDown_) {
        mouseDown_ = false;
        Input::InjectMouseButton(0, false);
    }
}

}  // namespace deadlanes
