// The opening story's operations of the game controller: the timeline of the scene's animator
// calls them by name (SetStoryState, Dialogue, DialogueWait, StopStory,
// StoryPlayerThrownAirSupport, EndStory), Story calls SetStoryState as the actors reach their
// marks, and the story's buttons call ContinueStory and SkipStory.
//
// The story plays once per campaign, in the first day's scene: it starts only while the campaign
// is on day 1 and has not seen it (storyDone 0), so a day 1 played again after a lost life goes
// straight to its waves. Nothing the story does reaches the day: the street is left empty, the
// player takes no harm while it runs, and its end saves the record as the scene began, with only
// storyDone set.
#include <string>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "campaign/kill_feedback.h"
#include "campaign/story.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "player/player.h"
#include "player/player_body.h"
#include "tools/tool.h"

namespace deadlanes {

namespace {
const engine::Vec3 kGhostPlace{-100, 100, 0};
const engine::Vec2 kDriverBubble{0.5f, 2.4f};
const engine::Vec2 kPlayerBubble{0.2f, 2.4f};
}  // namespace

bool CampaignGame::BeginStory() {
    if (isPlayground) return false;
    const CampaignModel& campaign = DO::Campaign();
    if (campaign.storyDone != 0 || campaign.day > 1) return false;
    engine::World& world = gameObject()->world();
    if (!world.FindObjectOfType<Story>()) return false;  // a scene without the story's actors
    if (!animator.get()) return false;
    storyRecordJson = campaign.ToJson();
    for (auto& view : storySkipViews)
        if (engine::GameObject* o = view.get()) o->SetActive(true);
    for (auto& view : storyHiddenViews)
        if (engine::GameObject* o = view.get()) o->SetActive(false);
    // Its kills pay nothing the day keeps: no money pops up over them.
    if (KillPopups* popups = world.FindObjectOfType<KillPopups>()) popups->SetEnabled(false);
    Dialogue("");
    if (engine::GameObject* button = dialogueButton.get()) button->SetActive(false);
    SetStoryState(1);
    PlayState("Story");
    return true;
}

void CampaignGame::SetStoryState(int val) {
    engine::Log::Debug("SetStoryState " + std::to_string(val));
    if (engine::Animator* a = animator.get()) a->SetEnabled(true);
    storyState = val;
}

void CampaignGame::Dialogue(const std::string& name) {
    engine::GameObject* list = storyDialogueList.get();
    if (!list) return;
    engine::World& world = gameObject()->world();
    for (engine::GameObject* bubble : list->children()) {
        if (name.empty() || bubble->name() != name) {
            bubble->SetActive(false);
            continue;
        }
        bubble->SetActive(true);
        engine::GameObject* speaker = nullptr;
        engine::Vec2 above;
        if (name.find("Driver") != std::string::npos) {
            speaker = world.FindWithTag("Driver");
            above = kDriverBubble;
        } else if (name.find("Player") != std::string::npos) {
            Player* p = player.get();
            speaker = p ? p->gameObject() : nullptr;
            above = kPlayerBubble;
        }
        if (speaker) {
            engine::Vec3 at = speaker->position();
            bubble->SetPosition(engine::Vec3(at.x + above.x, at.y + above.y, 0));
        }
    }
}

void CampaignGame::DialogueWait(const std::string& name) {
    engine::Log::Debug("DialogueWait " + name);
    Dialogue(name);
    if (engine::GameObject* button = dialogueButton.get()) button->SetActive(true);
    StopStory();
}

void CampaignGame::StopStory() {
    engine::Log::Debug("StopStory");
    if (engine::Animator* a = animator.get()) a->SetEnabled(false);
}

void CampaignGame::ContinueStory() {
    engine::Log::Debug("ContinueStory");
    Dialogue("");
    if (engine::GameObject* button = dialogueButton.get()) button->SetActive(false);
    if (engine::Animator* a = animator.get()) a->SetEnabled(true);
}

void CampaignGame::StoryPlayerThrownAirSupport() {
    Player* p = player.get();
    if (!p || p->isDead) return;
    Item* item = itemCache.Find("AirSupport");
    engine::GameObject* original = item ? item->template_.get() : nullptr;
    if (!original) {
        engine::Log::Warning(
            "The story's air strike has no \"AirSupport\" item in the catalogue (content/Items/); "
            "the throw is left out.");
        return;
    }
    ItemBar::CancelPlaceTools(*this);  // a tool being placed by hand gives way to the throw
    engine::World& world = gameObject()->world();
    engine::GameObject* copy = world.Instantiate(original, kGhostPlace, 0.0f);
    Tool* tool = copy ? copy->GetComponent<Tool>() : nullptr;
    if (!tool) {
        if (copy) world.Destroy(copy);
        return;
    }
    // Thrown by the story, not taken from the bar: no owned unit is used up.
    p->placingTool = tool;
    copy->SetPosition(kGhostPlace);
    tool->OnPlace();
    p->isPlacingItem = true;
    p->releaseLeftHand = true;
    if (PlayerBody* rig = p->body.get())
        if (engine::Animator* a = rig->animator.get()) a->SetTrigger("thrownItem");
}

void CampaignGame::EndStory() {
    if (storyEnding_) return;
    storyEnding_ = true;
    // The day begins from the record as this scene found it: whatever the story's street did to
    // it (a tool used, a bite, a kill's money) is not the day's.
    if (auto start = CampaignModel::FromJson(storyRecordJson)) DO::Campaign() = *start;
    DO::Campaign().storyDone = 1;
    DO::SaveCampaign();
    FadeTo("CampaignGame");
}

void CampaignGame::SkipStory() {
    if (storyState <= 0) return;
    if (engine::Time::timeScale() == 0) Resume();  // skipped from the pause screen
    if (engine::Animator* a = animator.get()) a->SetEnabled(false);
    Dialogue("");
    if (engine::GameObject* button = dialogueButton.get()) button->SetActive(false);
    EndStory();
}

}  // namespace deadlanes
