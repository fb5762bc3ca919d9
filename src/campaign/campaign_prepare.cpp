/*
 * Builds a list row for the owned items that are free to use, once when the screen starts, and
 * later switches those rows on and off to suit the slot being filled. Object names carry the data:
 * a slot's name decides which record field it stands for, and a row's name is its catalogue key.
 * OpenItemList has to run first, because it stores the slot that Equip and Unequip read. Both of
 * them change the campaign record and then redraw the slots from it. These changes stay in memory
 * until Finish saves the record.
 */
#include "campaign/campaign_prepare.h"

#include <algorithm>

#include "campaign/item_picture.h"
#include "campaign/load_campaign_game.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/text/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "frontend/alert.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CampaignPrepare, void)

namespace {

// The catalogue entry of a name, or nullptr (names without a template are not items).
Item* CatalogueItem(const std::string& name) {
    // An empty name is an empty slot and "Init" marks a pet not chosen yet, so both stop here
    // before a template path is built from them.
    if (name.empty() || name == "Init") return nullptr;
    engine::GameObject* t =
        engine::World::Current()->content().LoadTemplateQuietly("Items/" + name);
    return t ? t->GetComponent<Item>() : nullptr;
}

// Which item types a slot takes, by the slot's object name.
bool FitsSlot(const std::string& slot, ItemType type) {
    // Both gun slots take the same type, so one row can serve either. A slot name not listed here
    // fits nothing, and its list opens empty.
    if (slot == "PrimaryWeapon" || slot == "SecondaryWeapon") return type == ItemType::Weapon;
    if (slot == "MeleeWeapon") return type == ItemType::MeleeWeapon;
    if (slot == "CombatSuit") return type == ItemType::Suit;
    if (slot == "Pet") return type == ItemType::Pet;
    return false;
}

void SetText(engine::GameObject* view, const char* child, const std::string& text) {
    if (!view) return;
    if (engine::GameObject* o = view->Find(child))
        if (auto* t = o->GetComponent<engine::ui::Text>()) t->SetText(text);
}

void ShowAlert(const std::string& term) {
    if (Alert* alert = Alert::Instance()) alert->Show(engine::Localization::Translate(term, term));
}

// Shows or hides a canvas object: its canvas is switched, so the rows in it keep their state.
void ShowCanvas(engine::GameObject* o, bool show) {
    if (!o) return;
    if (auto* c = o->GetComponent<engine::ui::Canvas>()) {
        // The object has to be active for its canvas to show, so it is activated first. Hiding
        // switches off just the canvas component and leaves the object active.
        if (show && !o->activeSelf()) o->SetActive(true);
        c->SetEnabled(show);
    } else {
        o->SetActive(show);
    }
}

}  // namespace

// rows_ and started_ are not visited: they are run-time state, filled by OnStarted and Finish.
void CampaignPrepare::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("itemListView", itemListView);
    v("itemViewTemplate", itemViewTemplate);
    v("itemListCanvas", itemListCanvas);
    v("dayCanvasObject", dayCanvasObject);
    v("onSelectItemView", onSelectItemView);
    v("primaryWeaponItemView", primaryWeaponItemView);
    v("secondaryWeaponItemView", secondaryWeaponItemView);
    v("meleeWeaponItemView", meleeWeaponItemView);
    v("suitItemView", suitItemView);
    v("petItemView", petItemView);
    v("tips", tips);
    v("dayTips", dayTips);
    v("unavailableItems", unavailableItems);
}

void CampaignPrepare::RegisterMethods(engine::MethodTable<CampaignPrepare>& m) {
    m.Add("OpenItemList", &CampaignPrepare::OpenItemList);
    m.Add("Equip", &CampaignPrepare::Equip);
    m.Add("Unequip", &CampaignPrepare::Unequip);
    m.Add("CloseItemList", &CampaignPrepare::CloseItemList);
    m.Add("Finish", &CampaignPrepare::Finish);
}

void CampaignPrepare::OnStarted() {
    CampaignModel& campaign = DO::Campaign();

    // Today's tip; the last one repeats after the last day that has one.
    if (engine::GameObject* holder = tips.get(); holder && holder->childCount() > 0) {
        // With 10 tips, day 1 gives index 0 and day 12 gives min(11, 9) = 9. The max comes before
        // the cast because a negative number turned into size_t would become huge.
        size_t index = static_cast<size_t>(std::max(campaign.day - 1, 0));
        index = std::min(index, holder->childCount() - 1);
        for (size_t i = 0; i < holder->childCount(); ++i) holder->child(i)->SetActive(i == index);
        dayTips = holder->child(index);
    }

    // Weapons mounted on turrets on the street are not in hand.
    for (const StageItem& s : campaign.stageItems)
        if (!s.usedItemName.empty()) unavailableItems.push_back(s.usedItemName);

    engine::GameObject* list = itemListView.get();
    engine::GameObject* rowTemplate = itemViewTemplate.get();
    for (const std::string& name : campaign.availableItems) {
        if (name.empty()) continue;
        if (std::find(unavailableItems.begin(), unavailableItems.end(), name) !=
            unavailableItems.end())
            continue;
        // A recorded name without a catalogue entry gets no row, so Equip cannot put it into a
        // slot from here.
        Item* entry = CatalogueItem(name);
        if (!entry || !list || !rowTemplate) continue;
        engine::GameObject* row = engine::Instantiate(rowTemplate, list);
        row->SetName(name);
        row->SetActive(true);
        Item* item = AddItemPic(name, row->Find("Pic"));
        // A pet still at "Init" takes the first companion in the list. An unequipped pet is stored
        // as "" instead, so the player's choice to go without one is not overridden here.
        if (campaign.pet == "Init" && entry->type == ItemType::Pet) campaign.pet = name;
        SetText(row, "Name", item ? item->Title() : engine::Localization::Translate(name, name));
        if (engine::GameObject* b = row->Find("Button"))
            if (auto* button = b->GetComponent<engine::ui::Button>()) {
                // The listener keeps a handle and not a bare pointer, so a click after the row is
                // gone finds null and does nothing.
                engine::Ref<engine::GameObject> rowRef = row;
                button->onClick.AddListener([this, rowRef](const engine::Arg&) {
                    if (engine::GameObject* r = rowRef.get()) Equip(r);
                });
            }
        rows_.push_back(row);
    }

    // Runs after the loop, since the loop may just have chosen the pet that the slots have to
    // show.
    RedrawSlots();
    ShowCanvas(itemListCanvas.get(), false);
    if (engine::GameObject* d = dayCanvasObject.get()) d->SetActive(false);
}

// The result is null for an unknown item and also when there is no picture holder, so callers need
// a fallback title in both cases.
Item* CampaignPrepare::AddItemPic(const std::string& itemName, engine::GameObject* parent) {
    if (!parent) return nullptr;
    // The holder shows one picture: the one before goes (at once out of sight).
    for (engine::GameObject* child : parent->children())
        if (child->activeSelf()) {
            // Switching the child off first also keeps a later call from picking it again, as the
            // search looks for active children. The break leaves the loop before the changed child
            // list is walked further.
            child->SetActive(false);
            engine::Destroy(child);
            break;
        }
    Item* item = CatalogueItem(itemName);
    if (item) item_picture::Add(*item, parent);
    return item;
}

// For an empty slot the name finds no item: the old picture goes, and the label falls back to the
// translated name of the slot itself.
void CampaignPrepare::UpdateItemView(const std::string& itemName, engine::GameObject* itemView) {
    if (!itemView) return;
    Item* item = AddItemPic(itemName, itemView->Find("Pic"));
    SetText(
        itemView, "Name",
        item ? item->Title() : engine::Localization::Translate(itemView->name(), itemView->name()));
}

void CampaignPrepare::RedrawSlots() {
    const CampaignModel& campaign = DO::Campaign();
    UpdateItemView(campaign.primaryWeapon, primaryWeaponItemView.get());
    UpdateItemView(campaign.secondaryWeapon, secondaryWeaponItemView.get());
    UpdateItemView(campaign.meleeWeapon, meleeWeaponItemView.get());
    UpdateItemView(campaign.suit, suitItemView.get());
    if (engine::GameObject* pet = petItemView.get()) {
        // "Init" hides the pet slot, as no companion has been picked. An emptied pet ("") keeps
        // the slot visible, so it can be filled again.
        pet->SetActive(campaign.pet != "Init");
        if (campaign.pet != "Init") UpdateItemView(campaign.pet, pet);
    }
}

void CampaignPrepare::OpenItemList(engine::GameObject* itemView) {
    if (!itemView) return;
    const std::string& slot = itemView->name();
    for (const auto& ref : rows_) {
        engine::GameObject* row = ref.get();
        if (!row) continue;
        Item* item = CatalogueItem(row->name());
        // Rows are switched, not rebuilt, so the same objects and their listeners serve the five
        // slots. The type is looked up again from the row's name.
        row->SetActive(item && FitsSlot(slot, item->type));
    }
    onSelectItemView = itemView;
    ShowCanvas(itemListCanvas.get(), true);
}

void CampaignPrepare::Equip(engine::GameObject* item) {
    engine::GameObject* slot = onSelectItemView.get();
    if (!item || !slot) return;
    const std::string name = item->name();
    CampaignModel& campaign = DO::Campaign();
    const std::string& which = slot->name();
    if (which == "PrimaryWeapon") {
        campaign.primaryWeapon = name;
        // One name cannot sit in both gun slots. Choosing the current secondary weapon as primary
        // empties the secondary slot; the two are not swapped.
        if (campaign.secondaryWeapon == name) campaign.secondaryWeapon = "";
    } else if (which == "SecondaryWeapon") {
        campaign.secondaryWeapon = name;
        if (campaign.primaryWeapon == name) campaign.primaryWeapon = "";
    } else if (which == "MeleeWeapon") {
        campaign.meleeWeapon = name;
    } else if (which == "CombatSuit") {
        campaign.suit = name;
    } else if (which == "Pet") {
        campaign.pet = name;
    }
    RedrawSlots();
    CloseItemList();
}

// The suit is the one slot that cannot be emptied: the player gets an alert and the record keeps
// it. Without a selected slot no branch matches, and the list just closes.
void CampaignPrepare::Unequip() {
    engine::GameObject* slot = onSelectItemView.get();
    CampaignModel& campaign = DO::Campaign();
    const std::string which = slot ? slot->name() : "";
    if (which == "PrimaryWeapon")
        campaign.primaryWeapon = "";
    else if (which == "SecondaryWeapon")
        campaign.secondaryWeapon = "";
    else if (which == "MeleeWeapon")
        campaign.meleeWeapon = "";
    else if (which == "Pet")
        campaign.pet = "";
    else if (which == "CombatSuit")
        ShowAlert("UnequipSuitAlert");
    RedrawSlots();
    CloseItemList();
}

void CampaignPrepare::CloseItemList() {
    // The selected slot is kept after closing; the next OpenItemList replaces it.
    ShowCanvas(itemListCanvas.get(), false);
}

void CampaignPrepare::Finish() {
    if (started_) return;  // the day starts once, however often the button is pressed
    CampaignModel& campaign = DO::Campaign();
    // One weapon of whichever kind is enough. This check comes before started_ is set, so a player
    // sent back by the alert can equip something and press again.
    if (campaign.primaryWeapon.empty() && campaign.secondaryWeapon.empty() &&
        campaign.meleeWeapon.empty()) {
        ShowAlert("NoWeaponAlert");
        return;
    }
    started_ = true;
    // The record is saved before the scene change, so the chosen equipment is stored by the time
    // the day loads.
    DO::SaveCampaign();
    engine::GameObject* canvas = dayCanvasObject.get();
    if (canvas) canvas->SetActive(true);
    // The loading canvas enters the game scene itself; without one the scene is loaded here.
    if (!canvas || !canvas->GetComponentInChildren<LoadCampaignGame>(true))
        gameObject()->world().LoadScene("CampaignGame");
}

}  // namespace deadlanes
