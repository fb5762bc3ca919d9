#include "bot/bot_story.h"

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/story.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/speech_bubble.h"
#include "engine/ui/text.h"
#include "player/player.h"
#include "weapons/weapon.h"

using engine::GameObject;
using engine::Input;
using engine::Vec2;
using engine::Vec3;

namespace deadlanes {

namespace {
constexpr int kWatchBeforeSkip = 150;  // frames of the opening watched before skipping
constexpr int kReadFrames = 70;        // a line is read at least this long,
constexpr int kFramesPerLetter = 3;    // and this much longer per letter

// The waiting line's length, to read it.
size_t WaitingLineLength(CampaignGame& game) {
    GameObject* list = game.storyDialogueList.get();
    if (!list) return 0;
    for (GameObject* bubble : list->children())
        if (bubble->activeSelf())
            if (auto* b = bubble->GetComponent<engine::SpeechBubble>()) return b->Line().size();
    return 0;
}
}  // namespace

std::string StoryBot::Outcome() const {
    if (!ended_) return "";
    return skipped_ ? "skipped" : "played";
}

bool StoryBot::TakeEnded() {
    if (!ended_ || endTaken_) return false;
    endTaken_ = true;
    return true;
}

void StoryBot::Release() {
    HoldFire(false);
    if (clickPending_) Input::InjectMouse(clickAt_, 0);
    clickPending_ = false;
}

void StoryBot::HoldFire(bool down) {
    if (down == mouseDown_) return;
    mouseDown_ = down;
    Input::InjectMouseButton(0, down);
    if (down) ++shots_;
}

void StoryBot::Click(GameObject* control) {
    auto* rt = control ? control->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rt || rt->screenRect().width <= 0) return;
    HoldFire(false);
    clickAt_ = rt->screenRect().center();
    Input::InjectMouse(clickAt_, 1);
    clickPending_ = true;
}

// The first zombie, once it is on the screen: the mouse on its head, pressed and let go again
// (the revolver fires once a press), reloading when the cylinder is empty.
void StoryBot::Fire(engine::World& world) {
    Story* story = world.FindObjectOfType<Story>();
    Zombie* zombie = story ? story->startZombie.get() : nullptr;
    Body* body = zombie ? zombie->body.get() : nullptr;
    engine::Camera* cam = engine::Camera::main();
    if (!body || body->isDead || !cam || !zombie->gameObject()->activeInHierarchy()) {
        HoldFire(false);
        return;
    }
    GameObject* head = zombie->gameObject()->Find("HeadRb");
    if (!head) head = body->gameObject()->Find("HeadRb");
    Vec3 at = head ? head->position() : zombie->gameObject()->position() + Vec3(0, 1.4f, 0);
    Vec3 s = cam->WorldToScreenPoint(at);
    const float width = static_cast<float>(engine::Screen::width());
    if (s.x < 0.05f * width || s.x > 0.95f * width) {  // not in sight yet
        HoldFire(false);
        return;
    }
    Input::InjectMouseMove(Vec2(s.x, s.y));
    Player* p = Player::Instance();
    Weapon* gun = p ? p->weapon.get() : nullptr;
    if (gun && !gun->onReload && gun->ammo == 0) {
        HoldFire(false);
        Input::InjectKeyDown(engine::Key::R);
        Input::InjectKeyUp(engine::Key::R);
        return;
    }
    ++fireFrames_;
    HoldFire(fireFrames_ % 12 < 4);
}

bool StoryBot::Step(engine::World& world) {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return seen_ && !ended_;  // between the story's scene and the day's
    if (game->storyState <= 0) {
        if (seen_ && !ended_) {
            ended_ = true;
            Release();
        }
        return false;
    }
    if (!seen_) startedAt_ = world.time();
    seen_ = true;
    gameSeconds_ = world.time() - startedAt_;
    ++frames_;
    if (clickPending_) {
        Input::InjectMouse(clickAt_, 0);
        clickPending_ = false;
        return true;
    }
    if (engine::Time::timeScale() == 0) return true;  // paused: nothing to do
    if (world.fadeOverlay().a > 0) {                  // the story's end: the day is coming
        HoldFire(false);
        return true;
    }
    if (skip_ && !skipped_ && frames_ > kWatchBeforeSkip) {
        // The skip button on the screen (the pause screen's entry shows only when paused).
        for (auto& view : game->storySkipViews)
            if (GameObject* b = view.get(); b && b->activeInHierarchy()) {
                Click(b);
                skipped_ = true;
                return true;
            }
    }
    if (skipped_) return true;
    GameObject* next = game->dialogueButton.get();
    if (next && next->activeInHierarchy()) {
        HoldFire(false);
        const int read =
            kReadFrames + kFramesPerLetter * static_cast<int>(WaitingLineLength(*game));
        if (++readFrames_ > read) {
            Click(next);
            readFrames_ = 0;
            ++lines_;
        }
        return true;
    }
    readFrames_ = 0;
    // It shoots when the game says so, as a new player does.
    Story* story = world.FindObjectOfType<Story>();
    engine::ui::Text* hint = story ? story->shootHint.get() : nullptr;
    if (hint && hint->gameObject()->activeInHierarchy())
        Fire(world);
    else
        HoldFire(false);
    return true;
}

}  // namespace deadlanes
