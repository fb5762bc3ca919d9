/*
 * Drives the menu's views and hands over to the campaign and playground scenes with a fade. The
 * buttons reach the methods by the names in RegisterMethods, and what the player decides is kept
 * in the records behind DO. Starting a campaign may take several passes through NewCampaign: the
 * confirmation and the naming view each lead back into it, with newCampaignConfirmed and
 * newCampaign remembering how far the player has come. The zombies behind the menu are launched
 * and pushed along in OnFixedUpdate, and removed when they reach the menu's trigger.
 */
#include "frontend/main_menu.h"

#include <algorithm>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "data/config.h"
#include "data/do.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/app_services.h"
#include "engine/platform/prefs.h"
#include "engine/text/localization.h"
#include "engine/ui/input_field.h"
#include "engine/ui/localize.h"
#include "engine/ui/text.h"
#include "frontend/background_music.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(MainMenu, void)

namespace {

// Gives nullptr for a missing view, a missing child or a child without a text, so callers need
// only one test.
engine::ui::Text* ChildText(engine::GameObject* view) {
    if (!view) return nullptr;
    engine::GameObject* t = view->Find("Text");
    return t ? t->GetComponent<engine::ui::Text>() : nullptr;
}

}  // namespace

MainMenu* MainMenu::Instance() {
    return instance_.get();
}

void MainMenu::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("zombieLauncher", zombieLauncher);
    v("zombiePreMin", zombiePreMin);
    v("zombie", zombie);
    v("continueView", continueView);
    v("lastZombieLaunchTime", lastZombieLaunchTime);
    v("zombies", zombies);
    v("menuView", menuView);
    v("namingView", namingView);
    v("confirmNewCampaignView", confirmNewCampaignView);
    v("newCampaignConfirmed", newCampaignConfirmed);
    v("namingInput", namingInput);
    v("nameText", nameText);
    v("audioSource", audioSource);
    v("failAudio", failAudio);
    v("versionText", versionText);
    v("newCampaign", newCampaign);
}

void MainMenu::RegisterMethods(engine::MethodTable<MainMenu>& m) {
    m.Add("NewCampaign", &MainMenu::NewCampaign);
    m.Add("NewCampaignConfirmed", &MainMenu::NewCampaignConfirmed);
    m.Add("ContinueCampaign", &MainMenu::ContinueCampaign);
    m.Add("Playground", &MainMenu::Playground);
    m.Add("Naming", &MainMenu::Naming);
    m.Add("ChangeName", &MainMenu::ChangeName);
    m.Add("HowToPlay", &MainMenu::HowToPlay);
    m.Add("Discord", &MainMenu::Discord);
    m.Add("MoreGame", &MainMenu::MoreGame);
    m.Add("OpenURL", &MainMenu::OpenURL);
    m.Add("QuitGame", &MainMenu::QuitGame);
    m.Add("CloseConfirm", &MainMenu::CloseConfirm);
}

void MainMenu::OnCreated() {
    // The first menu keeps the place; a second one does not replace it.
    if (!instance_.get()) instance_.set(this);
    engine::SetTargetFrameRate(60);

    PlayerModel& player = DO::Player();
    if (!player.initialized) {
        player.initialized = true;
        DO::SavePlayer();
    }
    const CampaignModel& campaign = DO::Campaign();
    // Continue is hidden only on an unfinished day 1, when there is no progress to return to. Day
    // 1 finished, or any later day, shows it.
    if (engine::GameObject* c = continueView.get())
        c->SetActive(!(campaign.day == 1 && !campaign.dayFinish));

    // Taken before NewCampaign fills in the day: once "{day}" has been replaced on the label, the
    // pattern could not be read back from there.
    if (engine::ui::Text* t = ChildText(confirmNewCampaignView.get()))
        confirmTemplate_ = t->GetText();
    if (engine::GameObject* m = menuView.get()) m->SetActive(true);
    if (engine::GameObject* n = namingView.get()) n->SetActive(false);
    if (engine::ui::Text* t = nameText.get()) t->SetText(player.playerName);
}

void MainMenu::OnStarted() {
    // Looked up by name in the world, because the player that survives may come from an earlier
    // scene and not from this one. Setting it active makes it fade in again.
    if (engine::GameObject* music = gameObject()->world().Find("BackgroundMusic"))
        if (auto* bm = music->GetComponent<BackgroundMusic>()) bm->SetActive(true);
    if (engine::ui::Text* t = versionText.get()) t->SetText("v" + engine::AppVersion());

    PlayerModel& player = DO::Player();
    // Adds the campaign's items to the player's own list, which starting a new campaign must not
    // shorten. The search keeps a name from being added twice on later visits to the menu.
    for (const std::string& name : DO::Campaign().availableItems)
        if (std::find(player.reachedItems.begin(), player.reachedItems.end(), name) ==
            player.reachedItems.end())
            player.reachedItems.push_back(name);
    DO::SavePlayer();
}

void MainMenu::OnDestroyed() {
    // Only the menu that holds the place clears it, so the end of a second menu does not
    // unregister the first.
    if (instance_.get() == this) instance_.set(nullptr);
}

void MainMenu::FadeTo(const std::string& scene) {
    gameObject()->world().LoadSceneWithFade(scene, engine::Color{0, 0, 0, 1}, 5);
}

std::string MainMenu::ContinueScene() {
    const CampaignModel& campaign = DO::Campaign();
    // The shop comes up only for a finished day whose shopping is still open. An unfinished day,
    // or one with its shopping done, goes to the preparation.
    return !campaign.dayFinish || campaign.dayShoppingFinish ? "CampaignPrepare" : "CampaignShop";
}

// With no income, or once confirmed, the campaign starts at once; otherwise the question is shown
// and the method ends there. A player without a name is sent to Naming first, and ChangeName calls
// this again when the name is set.
void MainMenu::NewCampaign() {
    const CampaignModel& campaign = DO::Campaign();
    if (campaign.totalIncome <= 0 || newCampaignConfirmed) {
        newCampaign = true;
        if (DO::Player().playerName.empty()) {
            if (engine::GameObject* c = confirmNewCampaignView.get()) c->SetActive(false);
            Naming();
            return;
        }
        DO::NewCampaign();
        FadeTo("CampaignGame");
        return;
    }
    if (engine::GameObject* c = confirmNewCampaignView.get()) c->SetActive(true);
    if (engine::ui::Text* t = ChildText(confirmNewCampaignView.get())) {
        // The question's translation keeps "{day}"; the filled text must not be localized over.
        if (auto* localize = t->GetComponent<engine::Localize>();
            localize && !localize->term.empty()) {
            // The term moves into confirmTerm_ and is cleared on the component. When the question
            // is opened again the component's term is empty, so this block is skipped and the kept
            // term is used.
            confirmTerm_ = localize->term;
            localize->SetTerm("");
        }
        // Built afresh from the translation or the template at each opening, so the pattern is
        // there to fill even after an earlier day was written to the label.
        std::string text =
            confirmTerm_.empty()
                ? confirmTemplate_
                : engine::Localization::GetTranslation(confirmTerm_).value_or(confirmTemplate_);
        // 5 is the length of "{day}". On day 12 "Day {day}?" becomes "Day 12?"; a text without the
        // pattern is shown as it is, and only the first occurrence is filled.
        if (auto at = text.find("{day}"); at != std::string::npos)
            text.replace(at, 5, std::to_string(campaign.day));
        t->SetText(text);
    }
}

void MainMenu::NewCampaignConfirmed() {
    newCampaignConfirmed = true;
    NewCampaign();
}

void MainMenu::CloseConfirm() {
    if (engine::GameObject* c = confirmNewCampaignView.get()) c->SetActive(false);
}

void MainMenu::ContinueCampaign() {
    // The record is loaded again first, because ContinueScene picks the scene from it.
    DO::ReLoadCampaign();
    FadeTo(ContinueScene());
}

void MainMenu::Playground() {
    FadeTo("PlaygroundGame");
}

void MainMenu::Naming() {
    // The field starts with the present name, so renaming edits it instead of beginning from
    // nothing.
    if (engine::ui::InputField* f = namingInput.get()) f->SetText(DO::Player().playerName);
    if (engine::GameObject* m = menuView.get()) m->SetActive(false);
    if (engine::GameObject* n = namingView.get()) n->SetActive(true);
}

void MainMenu::ChangeName() {
    engine::ui::InputField* field = namingInput.get();
    std::string name = field ? field->text : "";
    // An empty name is refused with a message in the placeholder and a sound; the record and the
    // views stay as they were. A missing input field ends here as well.
    if (name.empty()) {
        if (field)
            if (engine::ui::Text* p = field->placeholder.get())
                p->SetText(engine::Localization::Translate("CannotEmpty", p->GetText()));
        if (engine::AudioSource* a = audioSource.get()) a->PlayOneShot(failAudio);
        return;
    }
    DO::Player().playerName = name;
    DO::SavePlayer();
    if (engine::ui::Text* t = nameText.get()) t->SetText(name);
    // The naming was a step of a new campaign. The name is no longer empty, so NewCampaign now
    // gets past that test and starts the campaign instead of coming back here.
    if (newCampaign) {
        NewCampaign();
        return;
    }
    if (engine::GameObject* m = menuView.get()) m->SetActive(true);
    if (engine::GameObject* n = namingView.get()) n->SetActive(false);
}

void MainMenu::HowToPlay() {
    engine::OpenURL(Config::urlHowToPlay());
}

void MainMenu::Discord() {
    engine::OpenURL(Config::urlDiscord());
}

void MainMenu::MoreGame() {
    std::string url = Config::urlMoreGame();
    // The address is remembered before it is opened, and also when it is empty, in which case
    // nothing opens.
    engine::Prefs::SetString("urlMoreGameClicked", url);
    engine::Prefs::Save();
    if (!url.empty()) engine::OpenURL(url);
}

void MainMenu::OpenURL(std::string url) {
    // The engine:: prefix is needed: the bare name would find this method and call it without end.
    engine::OpenURL(url);
}

void MainMenu::QuitGame() {
    engine::RequestQuit();
}

void MainMenu::LaunchZombie() {
    engine::GameObject* launcher = zombieLauncher.get();
    Zombie* original = zombie.get();
    if (!launcher || !original) return;
    engine::Vec3 at = launcher->position();
    // A random lift of up to 1.2 units keeps the zombies from walking in one line.
    at.y += engine::Random::Range(0.0f, 1.2f);
    Zombie* copy = engine::Instantiate(original, at, 0);
    if (!copy) return;
    // Each copy is turned down to 0.1, since many of them may be heard at once behind the menu.
    if (Body* body = copy->body.get())
        if (engine::AudioSource* a = body->audioSource.get()) a->volume = 0.1f;
    zombies.push_back(copy);
}

void MainMenu::OnFixedUpdate() {
    // 60 / zombiePreMin is the gap in seconds: 1 for 60 a minute, 3 for 20. A rate of 0 or less
    // launches none and never reaches the division. At most one zombie is launched in a step, so a
    // long pause is not made up for.
    if (zombiePreMin > 0 && engine::Time::time() > lastZombieLaunchTime + 60 / zombiePreMin) {
        LaunchZombie();
        lastZombieLaunchTime = engine::Time::time();
    }
    // Dead references must go first: the loop below uses each zombie without testing it for null.
    std::erase_if(zombies, [](const engine::Ref<Zombie>& z) { return !z.get(); });
    for (const engine::Ref<Zombie>& ref : zombies) {
        Zombie* z = ref.get();
        engine::Rigidbody* rb = z->rb.get();
        Body* body = z->body.get();
        // Set again on every step, so that pushes and falling do not build up: the zombie keeps
        // going left at its body's speed, with no vertical movement.
        if (rb && body) rb->SetVelocity(engine::Vec2{-body->speed, 0});
    }
}

void MainMenu::OnTriggerEnter(engine::Collider* other) {
    // The root is destroyed because the collider may sit on a child of the zombie. Its entry in
    // zombies is dropped by OnFixedUpdate once the reference gives null.
    if (other && other->gameObject()) engine::Destroy(other->gameObject()->root());
}

}  // namespace deadlanes
