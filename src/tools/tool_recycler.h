#pragma once
// Takes placed tools back. It sits on a melee weapon (on the item's template, or added by a
// suit): while the player holds that weapon the placed tool nearest to him flashes and a recycle
// button floats over it. The button sends the player into the place-item movement; 2.3 s later
// the tool is gone and, by the chance `recycleRate`, its item is back in the campaign's stock and
// its button back in the item bar. A failed recycle breaks the tool with its hit effect.
//
// Only the tool that was picked out when the button was pressed is taken: while the player bends
// down the weapon comes back into the hand and the pick moves on, and a tool destroyed in the
// meantime is simply lost, never swapped for another.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/handle.h"

namespace engine {
class AudioClip;
class SpriteRenderer;
namespace ui {
class Canvas;
}
}  // namespace engine

namespace deadlanes {

class Tool;

class ToolRecycler : public engine::Component {
    DL_COMPONENT(ToolRecycler)
  public:
    float recycleRate = 1;      // chance of success, 0 to 1
    float detectRadius = 0.2f;  // of the search circle
    int toolLayer = 0;          // layer mask (a bit per layer) of the placed tools
    engine::Gradient flashColor;
    float flashDuration = 1;                   // seconds of one flash
    engine::Ref<engine::GameObject> buttonUi;  // template of the floating button's canvas
    const engine::AudioClip* recycleFailSound = nullptr;
    const engine::AudioClip* recycleSound = nullptr;
    bool checkingEnabled = false;
    float spriteFlashFrame = 0;  // seconds into the current flash
    engine::Ref<Tool> selectedTool;
    std::vector<engine::Ref<engine::SpriteRenderer>> selectedToolSprites;
    engine::Ref<Tool> frameSelectedTool;  // nearest placed tool of the last detection
    engine::Ref<engine::ui::Canvas> buttonUiInstance;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<ToolRecycler>& m);
    void OnEnabled() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;
    void OnDestroyed() override;

    // The player of the scene has a melee weapon in hand and it is this one.
    bool IsUsing() const;
    // The recycle button: takes back the selected tool (at once in the playground).
    void Uninstall();
    void UninstallComplate();
    void SelectTool(Tool* tool);
    void UnselectTool();
    void UpdateSelectedTool();
    void DetectTool();
    // Whether a recycle is under way (the button was pressed, the tool not yet taken).
    bool Recycling() const { return recycling_; }

  private:
    void RecycleItem(Tool& tool);
    void PlayAt(const engine::AudioClip* clip, engine::GameObject* where);
    engine::Ref<Tool> pressedTool_;  // what the button was pressed for
    bool recycling_ = false;
};

}  // namespace deadlanes
