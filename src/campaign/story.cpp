/*
 * Plays the scripted scenes as a state machine on the game's storyState number. OnUpdate lets a
 * key press continue a waiting line and then runs Step, which takes over the player's input and,
 * by the number, frames the camera, walks him in, waits for the first kill and brings on the bus.
 * Step itself sets 3, 101, 102 and 201; for other numbers it acts on what it finds. At 0 or less
 * it leaves the player alone.
 */
#include "campaign/story.h"

#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/text/localization.h"
#include "engine/ui/text.h"
#include "frontend/input_hint.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "player/smooth_follow.h"
#include "tools/bus.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Story, void)

namespace {

// A zombie of the story set on the lane under its feet, after the character.
void Cast(Zombie* zombie, Player* player) {
    if (!zombie) return;
    zombie->player = player;
    Body* body = zombie->body.get();
    int lane = Ground::NearestLane(zombie->gameObject()->position().y);
    // Without a lane, or with its ground gone, the body keeps the layer it has.
    if (body && lane >= 0)
        if (GameObject* ground = Ground::groundColliders[static_cast<size_t>(lane)].get())
            body->SetColliderLayer(ground->layer());
}

}  // namespace

void Story::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("campaignGame", campaignGame);
    v("startZombie", startZombie);
    v("bus", bus);
    v("busZombies", busZombies);
    v("camFollower", camFollower);
    v("cam", cam);
    v("shootHint", shootHint);
    v("firstZombieLure", firstZombieLure);
    v("firstZombieAhead", firstZombieAhead, Between(0, 100));
    v("busForce", busForce, Between(0, 1e7));
    v("busStopDistance", busStopDistance, Between(0, 100));
    v("brakeAudio", brakeAudio);
}

void Story::OnStarted() {
    if (!campaignGame) campaignGame = CampaignGame::Instance();
    ShowShootHint(false);
}

void Story::CastFirstZombie(Player* player) {
    // Set before the null check, so a missing zombie is not tried again on every step.
    castFirst_ = true;
    // The first zombie comes on only when the story plays; a day without it never sees it.
    Zombie* zombie = startZombie.get();
    if (!zombie) return;
    zombie->gameObject()->SetParent(nullptr, true);
    zombie->gameObject()->SetActive(true);
    Cast(zombie, player);
}

const char* Story::ShootHintTerm() {
    switch (ActiveInput::Current()) {
        case InputKind::Gamepad:
            return "StoryHintShootPad";
        case InputKind::Touch:
            return "StoryHintShootTouch";
        case InputKind::Keyboard:
            break;
    }
    return "StoryHintShootMouse";
}

void Story::ShowShootHint(bool on) {
    ui::Text* hint = shootHint.get();
    if (!hint) return;
    if (hint->gameObject()->activeSelf() != on) hint->gameObject()->SetActive(on);
    // Set again on each call, so a change of input device or language shows while the hint is up.
    if (on) hint->SetText(Localization::Translate(ShootHintTerm(), "Shoot it!"));
}

void Story::OnUpdate() {
    CampaignGame* game = campaignGame.get();
    if (!game) return;
    // A waiting line goes on with Enter or the pad's A as well as with its button.
    if (GameObject* next = game->dialogueButton.get();
        next && next->activeSelf() && game->storyState > 0 &&
        (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) ||
         Input::GetGamepadButtonDown(GamepadButton::A)))
        game->ContinueStory();
    Step(*game);
}

void Story::Step(CampaignGame& game) {
    const int state = game.storyState;
    if (state <= 0) {
        ShowShootHint(false);
        return;
    }
    Player* p = game.player.get();
    if (!p) return;
    // The day's pieces stay hidden (a throw brings the item bar back).
    for (auto& view : game.storyHiddenViews)
        if (GameObject* o = view.get(); o && o->activeSelf()) o->SetActive(false);
    GameObject* me = p->gameObject();
    if (!castFirst_) CastFirstZombie(p);
    // Cleared on every step of the story, so the player gets no movement input unless a branch
    // below gives it.
    p->xInput = 0;
    p->yInput = 0;
    Zombie* first = startZombie.get();
    Body* firstBody = first ? first->body.get() : nullptr;
    // A zombie that is missing counts as down, or the story would wait for a kill that cannot
    // come.
    const bool firstDown = !first || !firstBody || firstBody->isDead;
    // The hint shows while the timeline waits for the kill (not while a line waits).
    GameObject* waiting = game.dialogueButton.get();
    Animator* timeline = game.animator.get();
    ShowShootHint(state == 2 && !firstDown && timeline && !timeline->enabled() &&
                  !(waiting && waiting->activeSelf()));

    if (GameObject* lure = firstZombieLure.get(); lure && first && !firstDown) {
        // The lure keeps ahead of the player but at the zombie's own height, so it draws the
        // zombie along its lane and not across. With the player at x -11 and 3 ahead, it lies at
        // -8.
        lure->SetPosition(
            Vec3(me->position().x + firstZombieAhead, first->gameObject()->position().y, 0));
        first->tmpTarget = lure;
    }

    SmoothFollow* follower = camFollower.get();
    if (state == 1) {
        // The followed target is saved once; on the next step the follower already points at cam,
        // and saving that would lose the real one.
        if (follower && cam && !framing_) {
            followed_ = follower->targetTransform;
            framing_ = true;
        }
        if (follower && cam) {
            follower->targetTransform = cam;
            // The opening shot starts framed, not with the camera gliding over from the day's spot.
            if (!shotFramed_) {
                Vec3 c = cam->position();
                follower->gameObject()->SetPosition(
                    Vec3(c.x + follower->offsetX, c.y + follower->offsetY, follower->depth));
                shotFramed_ = true;
            }
        }
        // Held here through state 1, left of the -11 mark below, so the walk in starts as soon as
        // the state moves on.
        me->SetPosition(Vec3(-15, -1.5f, 0));
        // A shot that fells the first zombie before the walk in moves the story on at once.
        if (firstDown) game.SetStoryState(3);
        return;
    }
    if (framing_ && follower) {
        // Falls back on the player when the saved target is gone.
        follower->targetTransform = followed_.get() ? followed_ : Ref<GameObject>(me);
        framing_ = false;
    }
    // Until he has walked from -15 to -11 nothing below runs, so a kill made in state 2 on the way
    // counts once he arrives.
    if (me->position().x < -11) {
        p->xInput = 1;
        p->yInput = 0.3f;
        return;
    }
    if (state == 4) {
        p->xInput = 1;
        return;
    }
    if ((state == 1 || state == 2) && firstDown) {
        game.SetStoryState(3);
        return;
    }
    Bus* theBus = bus.get();
    GameObject* busObject = theBus ? theBus->gameObject() : nullptr;
    // Runs for one step, as it sets 101 at the end. Bus and crowd start at the same spot, 15 ahead
    // of the player; either may be missing.
    if (state == 100) {
        Vec3 at(me->position().x + 15, -1.7f, 0);
        if (busObject) {
            busObject->SetPosition(at);
            busObject->SetActive(true);
        }
        if (GameObject* crowd = busZombies.get()) {
            crowd->SetPosition(at);
            crowd->SetActive(true);
            // Out of their holder onto the street, each on the lane under its feet.
            std::vector<GameObject*> members(crowd->children().begin(), crowd->children().end());
            for (GameObject* member : members) {
                member->SetParent(nullptr, true);
                Cast(member->GetComponent<Zombie>(), p);
            }
        }
        game.SetStoryState(101);
        return;
    }
    if (state == 101) {
        // Pushed to the left on every step of this state; leaving for 102 ends the push and also
        // keeps the brake sound to one playing.
        if (Rigidbody* body = theBus ? theBus->rb.get() : nullptr)
            body->AddForce(Vec2(-busForce, 0));
        if (busObject &&
            Distance(me->position().xy(), busObject->position().xy()) < busStopDistance) {
            if (AudioSource* source = theBus->audioSource.get(); source && brakeAudio)
                source->PlayOneShot(brakeAudio);
            game.SetStoryState(102);
        }
        return;
    }
    if (state == 103) {
        // The scale mirrors the figure to face left, while the animator is given a positive xInput
        // although he walks the other way.
        me->SetLocalScale(Vec3(-1, 1, 1));
        p->xInput = -1;
        if (PlayerBody* rig = p->body.get())
            if (Animator* a = rig->animator.get()) a->SetFloat("xInput", 1);
        return;
    }
    if (state == 200) {
        // Undoes the mirroring of state 103 and sets the turned bus 15 ahead, at x 12.5, keeping
        // its height. Setting 201 makes this happen once.
        me->SetLocalScale(Vec3(1, 1, 1));
        me->SetPosition(Vec3(-2.5f, -1.5f, 0));
        if (busObject) {
            busObject->SetLocalScale(Vec3(-1, 1, 1));
            Vec3 b = busObject->position();
            busObject->SetPosition(Vec3(me->position().x + 15, b.y, b.z));
        }
        game.SetStoryState(201);
    }
}

}  // namespace deadlanes
