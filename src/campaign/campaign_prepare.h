#pragma once
// The prepare screen (scene "CampaignPrepare"), before every campaign day: the day's tip, the
// five equipment slots (primary, secondary and melee weapon, suit, companion) and the list of
// owned items, filtered for the slot being filled. The choices go into the campaign record;
// the start button saves it and starts the day behind the loading canvas.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace deadlanes {

class Item;

class CampaignPrepare : public engine::Component {
    DL_COMPONENT(CampaignPrepare)
  public:
    engine::Ref<engine::GameObject> itemListView;      // rows go here, one per owned unit
    engine::Ref<engine::GameObject> itemViewTemplate;  // a row: "Pic", "Name", "Button"
    engine::Ref<engine::GameObject> itemListCanvas;    // the list's canvas, shown while open
    engine::Ref<engine::GameObject> dayCanvasObject;   // the loading canvas with the day
    engine::Ref<engine::GameObject> onSelectItemView;  // the slot whose list is open
    engine::Ref<engine::GameObject> primaryWeaponItemView;
    engine::Ref<engine::GameObject> secondaryWeaponItemView;
    engine::Ref<engine::GameObject> meleeWeaponItemView;
    engine::Ref<engine::GameObject> suitItemView;
    engine::Ref<engine::GameObject> petItemView;
    engine::Ref<engine::GameObject> tips;     // one child per day, the first for day 1
    engine::Ref<engine::GameObject> dayTips;  // the tip shown today
    std::vector<std::string> unavailableItems;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<CampaignPrepare>& m);
    void OnStarted() override;

    void OpenItemList(engine::GameObject* itemView);
    void Equip(engine::GameObject* item);
    void Unequip();
    void CloseItemList();
    void Finish();
    void UpdateItemView(const std::string& itemName, engine::GameObject* itemView);
    Item* AddItemPic(const std::string& itemName, engine::GameObject* parent);

    // The rows of the list, in order (tests and the bot read them).
    const std::vector<engine::Ref<engine::GameObject>>& rows() const { return rows_; }
    bool started() const { return started_; }

  private:
    void RedrawSlots();
    std::vector<engine::Ref<engine::GameObject>> rows_;
    bool started_ = false;  // Finish has started the day
};

}  // namespace deadlanes
