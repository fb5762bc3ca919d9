#pragma once
// The playground's settings panel: the character's speed, strength and kick level, unlimited
// ammunition, the four equipment slots, the zombies per wave, how far away they appear, the rest
// between waves and the mix of zombie kinds by weight. Every change goes into the playground
// record and, where the game runs, into the game at once; closing the panel saves the record.
// The panel also clears the street, reloads it, restarts the waves, leaves for the menu or goes
// to the campaign. One panel per playground scene, reached through Instance().
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/per_world.h"

namespace engine {
class GameObject;
namespace ui {
class RectTransform;
class Selectable;
class Slider;
class Text;
class Toggle;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class CampaignGame;
class Item;
class Player;
class Zombie;

class PlaygroundSetting : public engine::Component {
    DL_COMPONENT(PlaygroundSetting)
  public:
    // The panel of the running scene (nullptr when there is none).
    static PlaygroundSetting* Instance();

    engine::Ref<Player> player;
    engine::Ref<engine::GameObject> canvas;  // the panel itself, shown by Open
    engine::Ref<engine::ui::Slider> speedSlider;
    engine::Ref<engine::ui::Text> speedText;
    engine::Ref<engine::ui::Slider> strengthSlider;
    engine::Ref<engine::ui::Text> strengthText;
    engine::Ref<engine::ui::Slider> kickSlider;
    engine::Ref<engine::ui::Text> kickText;
    engine::Ref<engine::ui::Toggle> unlimitedAmmoToggle;
    engine::Ref<engine::ui::Slider> totalZombieSlider;
    engine::Ref<engine::ui::Text> totalZombieText;
    engine::Ref<engine::ui::Slider> zombieDistanceSlider;
    engine::Ref<engine::ui::Text> zombieDistanceText;
    engine::Ref<engine::ui::Slider> waveIntervalSlider;
    engine::Ref<engine::ui::Text> waveIntervalText;
    engine::Ref<engine::ui::Text> tooManyWarning;
    engine::Ref<engine::GameObject> primaryWeaponSlot, secondaryWeaponSlot, meleeWeaponSlot,
        suitSlot;
    engine::Ref<engine::GameObject> itemList, itemViewTemplate;
    // The chooser pop-up that holds the item list (default: the list's parent).
    engine::Ref<engine::GameObject> itemChooser;
    engine::Ref<engine::GameObject> zombieList, zombieViewTemplate;
    engine::Ref<engine::GameObject> toolsTipsTemplate;
    // The ring around the control the pad has in focus (the pad walks the panel's controls).
    engine::Ref<engine::ui::RectTransform> focusRing;
    // Weight of each zombie kind, in the order the kinds were first met.
    std::vector<std::pair<std::string, int>> zombiesWeight;
    std::string onSelectWeapoSlot;  // "Primary", "Secondary", "Melee" or "Suit"

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<PlaygroundSetting>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnUpdate() override;
    void OnDestroyed() override;

    // ---- the panel's buttons ----
    void Open();
    void Close();
    void Exit();
    void ClearMap();
    void RefreshMap();
    void RefreshWave();
    void GotoCampaign();
    void OpenItemList(const std::string& slot);
    void CloseItemList();
    void ChangePlayerPrimaryWeapon(const std::string& item);
    void ChangePlayerSecondaryWeapon(const std::string& item);
    void ChangePlayerMeleeWeapon(const std::string& item);
    void ChangePlayerSuit(const std::string& item);

    // ---- the controls' handlers ----
    void UpdateSpeed(float value);
    void UpdateStrength(float value);
    void UpdateKickTotal(int value);
    void UpdateUnlimitedAmmo(bool on);
    void UpdateTotalZombie(int value);
    void UpdateZombieDistance(int value);
    void UpdateWaveInterval(int value);

    void SavePlayground();
    void SettingCheck();
    void ResetZombies();
    void SetZombieSeed();
    void SetZombieList();
    void SetItemList();
    void SetItemToSlot(Item* item, engine::GameObject* slot);
    void Init();

    // The panel is showing.
    bool IsOpen() const;
    // The item chooser is showing.
    bool IsChooserOpen() const;
    // The controls the pad walks, in order: the chooser's tiles while it is open, else the
    // panel's controls top to bottom with its close button last.
    std::vector<engine::ui::Selectable*> Focusables() const;
    // The control the pad has in focus (nullptr before the pad is used).
    engine::ui::Selectable* Focused() const;
    // The weight of a kind (0 when unknown).
    int WeightOf(const std::string& name) const;
    void SetWeight(const std::string& name, int weight);

    // ---- rules, pure (also what the tests pin) ----
    // "<term>: <color=#FFB200><value></closing>".
    static std::string HandlerText(const std::string& termText, const std::string& value,
                                   const std::string& closing);
    // The scene the campaign button leads to, by the campaign record's two flags.
    static std::string CampaignSceneFor(bool dayFinish, bool dayShoppingFinish);
    // Reads a stored "name,weight" entry. False (with the reason) for one without a comma, a
    // name or a whole number; a negative weight reads as 0.
    static bool ParseWeightEntry(const std::string& entry, std::string& name, int& weight,
                                 std::string* why = nullptr);

    // Zombies really killed in this run (across reloads of the scene), by kind: a restart of
    // the waves, which counts the rest of a wave as cleared, adds nothing here.
    static inline engine::PerWorld<std::map<std::string, int>> killsByKind{};
    // Zombies really killed since this scene started (what the screen shows).
    static int RealKills();

  private:
    CampaignGame* Game() const;
    Player* ThePlayer() const;
    void ApplyWeaponSlot(const std::string& slotField, const std::string& item,
                         engine::GameObject* slot);
    void RemoveLeftoverOnPrimaryHolder();
    void WatchZombies();
    void AddToolsTips();
    void PadNavigate();
    void MoveFocus(int by);
    void ShowFocus();
    void SetMixScrolling(bool on);
    void ShowItemInSlot(const std::string& name, engine::GameObject* slot);
    bool initDone_ = false;
    int sceneKills_ = 0;
    long openedFrame_ = -1, closedFrame_ = -1;
    engine::Ref<engine::ui::Selectable> focus_, panelFocus_;
    int heldDirection_ = 0;  // the pad direction held: 1 up, 2 down, 3 left, 4 right
    double repeatAt_ = 0;
    // The zombies being watched for their death, with their kind.
    std::vector<std::pair<engine::Ref<Zombie>, std::string>> watched_;
    std::vector<engine::Ref<Zombie>> removed_;  // taken off the street by a restart
};

}  // namespace deadlanes
