#pragma once
// The main menu (scene "Main"): starts a new campaign (naming the player first when he has no
// name, and asking before a campaign with income is thrown away), continues the saved campaign at
// the screen where it stopped, opens the playground, renames the player, opens the outside links
// and quits. Behind it a steady stream of zombies walks from right to left.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/kept_instance.h"

namespace engine {
class AudioClip;
class AudioSource;
namespace ui {
class InputField;
class Text;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class Zombie;

class MainMenu : public engine::Component {
    DL_COMPONENT(MainMenu)
  public:
    // The first menu created in this world, or nullptr.
    static MainMenu* Instance();

    engine::Ref<engine::GameObject> zombieLauncher;
    float zombiePreMin = 60;     // background zombies per minute
    engine::Ref<Zombie> zombie;  // the background zombie template
    engine::Ref<engine::GameObject> continueView;
    float lastZombieLaunchTime = 0;
    std::vector<engine::Ref<Zombie>> zombies;  // background zombies alive
    engine::Ref<engine::GameObject> menuView;
    engine::Ref<engine::GameObject> namingView;
    engine::Ref<engine::GameObject> confirmNewCampaignView;  // child text "Text" holds "{day}"
    bool newCampaignConfirmed = false;
    engine::Ref<engine::ui::InputField> namingInput;
    engine::Ref<engine::ui::Text> nameText;
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* failAudio = nullptr;
    engine::Ref<engine::ui::Text> versionText;
    bool newCampaign = false;  // naming continues into the new campaign

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<MainMenu>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnDestroyed() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void NewCampaign();
    void NewCampaignConfirmed();
    void ContinueCampaign();
    void Playground();
    void Naming();
    void ChangeName();
    void HowToPlay();
    void Discord();
    void MoreGame();
    void OpenURL(std::string url);
    void QuitGame();
    // The confirmation's closing button: back to the menu.
    void CloseConfirm();

    // The scene ContinueCampaign goes to for the saved campaign record.
    static std::string ContinueScene();

  private:
    void FadeTo(const std::string& scene);
    void LaunchZombie();
    std::string confirmTemplate_;  // the confirmation text as written, with "{day}"
    std::string confirmTerm_;      // its localization term, taken over when the day is filled in
    static inline engine::KeptInstance<MainMenu> instance_;
};

}  // namespace deadlanes
