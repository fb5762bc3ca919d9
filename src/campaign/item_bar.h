#pragma once
// The game scene's item bar and tool placement. The bar has one button per owned tool (with its
// count) and per companion; a tool button starts placing: a ghost copy follows the player, the
// player confirms (the tool is set down and kept as a StageItem of the record, or thrown) or
// cancels. The bar's objects are fields of the scene's CampaignGame (itemListView,
// itemButtonView, toolsView, toolsConfirmView, placingToolItemButtonView, smartwatch,
// placeToolFailAudio, audioSource); the controller calls these at its start and on its steps.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Component;
class GameObject;
class World;
namespace ui {
class Image;
}
}  // namespace engine

namespace deadlanes {

class CampaignGame;
class Item;
class Tool;

// How one kind of companion comes onto the street and answers its bar button. A new kind of
// companion is one more entry of ItemBar::PetKinds().
struct PetKind {
    enum class Switch {
        None,                 // the button only changes colour
        CanAttack,            // flips canAttack; in the playground also the component itself
        EnabledInPlayground,  // flips the component in the playground only
        Enabled,              // flips the component in both modes
    };
    // The companion's component of this kind, or nullptr when it is of another kind.
    std::function<engine::Component*(engine::GameObject*)> find;
    Switch rule = Switch::None;
    // Flips the component's canAttack (for Switch::CanAttack).
    std::function<void(engine::Component&)> flipCanAttack;
    std::function<bool(const engine::Component&)> canAttackOf;
    bool comesToPlayground = true;  // false: the playground makes no copy of it
    bool campaignButton = true;     // false: in the campaign it comes without a button
    bool playgroundButton = true;
};

class ItemBar {
  public:
    // Where the ghost is first made, out of sight, before it follows the player.
    static constexpr float kGhostStartX = -100, kGhostStartY = 100;
    // The ghost's place beside the player.
    static constexpr float kGhostOffsetX = 0.2f, kGhostOffsetY = 0.1f;

    // Fills the bar from itemCache: every owned tool and companion, in catalogue order, with the
    // hot-key labels 1-9 on throwable tools when the controller's itemShowHotKey is on.
    static void BuildBar(CampaignGame& game);
    // The button of one catalogue entry (and a companion's entrance); nullptr when none.
    static engine::GameObject* AddItemButtonToListView(CampaignGame& game, Item* item);
    // Switches a companion on or off; the button's image turns red or black.
    static void SwitchPetState(CampaignGame& game, engine::GameObject* pet,
                               engine::ui::Image* buttonImage);
    // Every kind of companion, first match wins. A companion of no listed kind gets a button
    // that only changes colour.
    static const std::vector<PetKind>& PetKinds();
    // The kind of a companion (or of its template) and its component; nullptr when none fits.
    static const PetKind* KindOf(engine::GameObject* pet, engine::Component** component = nullptr);
    // The content's companions that no kind knows: a catalogue companion whose template carries
    // none of the companions' components would come into the day as a lifeless copy. One line
    // each, naming the file.
    static std::vector<std::string> CheckCompanions(engine::World& world);
    static void ChoosePlaceTools(CampaignGame& game, engine::GameObject* itemButtonView);
    static void ConfirmPlaceTools(CampaignGame& game);
    static void CancelPlaceTools(CampaignGame& game);
    // Every physics step: keeps the ghost beside the player, and gives the confirm button back
    // once the reload that made it wait is over.
    static void FollowPlayer(CampaignGame& game);

    // The units of a name in an owned list.
    static int CountOwned(const std::string& name);
    // The button's "Count" text shown for a tool of the campaign (empty in the playground).
    static std::string CountText(CampaignGame& game, const std::string& name);
    // Whether the item's template carries a Tool that is thrown.
    static bool IsThrowable(const Item* item);
    // The tool being placed (the player's placingTool), or nullptr.
    static Tool* PlacingTool(CampaignGame& game);
};

}  // namespace deadlanes
