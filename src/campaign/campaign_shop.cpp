/*
 * Lists the items on offer, sells them for campaign money or gold, and moves the campaign on to
 * the next day. OnCreated notes what the player owns, and OnStarted uses that list to decide which
 * rows appear and which are out of stock. A row's buttons lead to Choose, which takes the price,
 * applies the item and saves both records. The day's purchase list, dayShoppingItems, ties the
 * parts together: it blocks repeat sales, limits their number and tells OnFixedUpdate when to end
 * the visit. Finish advances the day once and leaves for the prepare screen.
 */
#include "campaign/campaign_shop.h"

#include <algorithm>

#include "campaign/item_picture.h"
#include "data/config.h"
#include "data/do.h"
#include "data/item.h"
#include "data/item_catalogue.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "frontend/alert.h"
#include "online/analytics.h"
#include "player/player_body.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CampaignShop, void)

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

engine::GameObject* Child(engine::GameObject* o, const char* path) {
    return o ? o->Find(path) : nullptr;
}

void SetActive(engine::GameObject* o, const char* path, bool on) {
    if (engine::GameObject* c = Child(o, path)) c->SetActive(on);
}

engine::ui::Text* TextAt(engine::GameObject* o, const char* path) {
    engine::GameObject* c = Child(o, path);
    return c ? c->GetComponent<engine::ui::Text>() : nullptr;
}

std::string Tr(const std::string& term) {
    return engine::Localization::Translate(term, term);
}

void ShowAlert(const std::string& term) {
    if (Alert* alert = Alert::Instance()) alert->Show(Tr(term));
}

// A value as the details show it: whole numbers without a point, others with up to two places.
std::string Plain(float v) {
    return engine::FormatNumber(v, "0.##");
}

// The end text replaces the line break instead of adding to it, so a caller that passes a unit has
// to bring its own, as in "KG\n".
std::string Line(const std::string& labelTerm, const std::string& value, const char* end = "\n") {
    return "<color=#777>" + Tr(labelTerm) + ":</color> " + value + end;
}

}  // namespace

void CampaignShop::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("itemListView", itemListView);
    v("itemViewTemplate", itemViewTemplate);
    v("messageCanvas", messageCanvas);
    v("askRatingCanvas", askRatingCanvas);
    v("dayCheck", dayCheck);
    v("isFinished", isFinished);
    v("playerItemNameList", playerItemNameList);
    v("buyAudio", buyAudio);
    v("audioSource", audioSource);
    v("itemNumberTextView", itemNumberTextView);
    v("itemNumberTextDialog", itemNumberTextDialog);
    v("buyMax", buyMax);
    v("allowGoldItem", allowGoldItem);
}

void CampaignShop::RegisterMethods(engine::MethodTable<CampaignShop>& m) {
    m.Add("Finish", &CampaignShop::Finish);
    m.Add("Next", &CampaignShop::Next);
    m.Add("ShowMessage", &CampaignShop::ShowMessage);
    m.Add("CloseMessage", &CampaignShop::CloseMessage);
    m.Add("OpenURL", &CampaignShop::OpenURL);
    m.Add("CloseAskRating", &CampaignShop::CloseAskRating);
}

// Weapons on turrets and in hand are added to the owned names, so they count as owned even if the
// available list lacks them. The list is a snapshot: purchases in this visit do not change it.
// OnStarted's row checks depend on it.
void CampaignShop::OnCreated() {
    isFinished = false;
    const CampaignModel& campaign = DO::Campaign();
    playerItemNameList = campaign.availableItems;
    for (const StageItem& s : campaign.stageItems)
        if (!s.usedItemName.empty()) playerItemNameList.push_back(s.usedItemName);
    for (const std::string* w :
         {&campaign.primaryWeapon, &campaign.secondaryWeapon, &campaign.meleeWeapon})
        if (!w->empty()) playerItemNameList.push_back(*w);
}

// Buying before the item's day adds half the base price per day of waiting. A base price of 10
// three days early costs 10 + 10 * 3 / 2 = 25. The division drops fractions, so a base price of 5
// one day early costs 5 + 5 / 2 = 7.
int CampaignShop::GoldPrice(const Item& item, int day, bool dayCheck) {
    // Nothing is given away for gold: a cheap item still costs one.
    int g = std::max(item.cost / Config::goldExRate, 1);
    if (dayCheck && day < item.buyableAfterDay) g = g + g * (item.buyableAfterDay - day) / 2;
    return g;
}

// The order of the tests matters: with a limit of one purchase, left is 1 and equals buyMax, so
// the start message wins over the last one.
std::string CampaignShop::MessageTerm(int left, int buyMax) {
    if (left == buyMax) return "ShopMessageStart";
    if (left == 1) return "ShopMessageLast";
    if (left <= 0) return "ShopMessageEnd";
    return "ShopMessageLoop";
}

bool CampaignShop::OutOfStock(const Item& item) const {
    const CampaignModel& c = DO::Campaign();
    const std::string name = item.CatalogueName();
    // Owned names are checked as well as today's purchases, so an item already in the player's
    // hands is not sold a second time.
    if (Contains(c.dayShoppingItems, name) || Contains(playerItemNameList, name)) return true;
    // Zero means the item stays on sale for good. Otherwise it can still be bought on the given
    // day itself and is gone from the next day on.
    if (item.unbuyableAfterDay != 0 && item.unbuyableAfterDay < c.day) return true;
    if (name == "KickTraining" && c.playerKickTotal >= Config::playerMaxKickTotal) return true;
    // A limit of 0 means no limit. The count covers the units standing on the street in the
    // campaign record.
    if (item.limit > 0) {
        auto placed = std::count_if(c.stageItems.begin(), c.stageItems.end(),
                                    [&](const StageItem& s) { return s.name == name; });
        if (placed >= item.limit) return true;
    }
    // Breakfast raises the maximum as well as the health, so it stays useful until both are full.
    // First aid below needs the health test alone.
    if (name == "Breakfast" && c.playerMaxHealth >= Config::playerMaxHealth &&
        c.playerHealth >= c.playerMaxHealth)
        return true;
    if (name == "FirstAid" && c.playerHealth >= c.playerMaxHealth) return true;
    if (name == "StrengthTraining" && c.playerStrength >= Config::playerMaxStrength) return true;
    if (name == "SpeedTraining" && c.playerSpeed >= Config::playerMaxSpeed) return true;
    return false;
}

void CampaignShop::OnStarted() {
    AskForRatingOnce();
    // Rows are built once per visit in the shop's sort order. A purchase changes its own row in
    // Choose, and the others keep the state they got here.
    std::vector<Item*> items =
        ItemCatalogue::SortForShop(ItemCatalogue::LoadAll(gameObject()->world()));
    engine::GameObject* list = itemListView.get();
    engine::GameObject* rowTemplate = itemViewTemplate.get();
    if (items.empty() || !list || !rowTemplate) return;
    for (Item* item : items)
        if (Listed(*item)) AddRow(item, engine::Instantiate(rowTemplate, list));
}

void CampaignShop::AskForRatingOnce() {
    PlayerModel& player = DO::Player();
    const int day = DO::Campaign().day;
    // The comparison is strict: with a setting of 3, day 4 is the first day that asks. The flag is
    // saved even if there is no canvas to show, so the question is not tried again.
    if (Config::showAskRatingAfterDay < day && !player.askRating) {
        if (engine::ui::Canvas* c = askRatingCanvas.get()) {
            c->gameObject()->SetActive(true);
            c->SetEnabled(true);
        }
        player.askRating = true;
        DO::SavePlayer();
    }
}

bool CampaignShop::Listed(const Item& item) const {
    if (!item.showable) return false;
    if (item.type == ItemType::Gold && !allowGoldItem) return false;
    // An item that needs another shows once the player owns that one (or what it makes).
    if (Item* required = item.requireItem.get()) {
        // Either name is enough: the required item's catalogue name, or the name of the object it
        // makes with the clone suffix removed.
        const std::string requiredName = required->CatalogueName();
        engine::GameObject* made = item.template_.get();
        const std::string templateName = made ? Item::StripClone(made->name()) : "";
        if (!Contains(playerItemNameList, requiredName) &&
            (templateName.empty() || !Contains(playerItemNameList, templateName)))
            return false;
    }
    return true;
}

void CampaignShop::AddRow(Item* item, engine::GameObject* view) {
    // FindRow searches by this object name, so it has to be the catalogue name.
    view->SetName(item->CatalogueName());
    view->SetActive(true);
    Row row;
    row.view = view;
    row.item = item;
    if (auto* b = view->GetComponent<engine::ui::Button>()) {
        engine::Ref<Item> ref = item;
        b->onClick.AddListener([this, ref](const engine::Arg&) {
            if (Item* i = ref.get()) ShowItemDetails(i);
        });
    }

    SetActive(view, "New", item->buyableAfterDay == DO::Campaign().day);
    if (engine::GameObject* pic = Child(view, "Pic")) {
        if (pic->childCount() > 0) {
            engine::GameObject* placeholder = pic->child(0);
            // The placeholder is hidden before it is destroyed, so it cannot show beside the real
            // picture.
            placeholder->SetActive(false);
            engine::Destroy(placeholder);
        }
        item_picture::Add(*item, pic);
    }
    std::string title = item->Title();
    if (item->quantity > 1) title += " X " + std::to_string(item->quantity);
    if (engine::ui::Text* t = TextAt(view, "Name")) t->SetText(title);

    row.outOfStock = OutOfStock(*item);
    SetActive(view, "Action/OutOfStockText", row.outOfStock);
    SetActive(view, "Action/BoughtText", false);
    SetActive(view, "Action/MoneyButton", !row.outOfStock);
    // Gold packs are sold for money alone; a gold price on them would trade gold for gold.
    SetActive(view, "Action/GoldButton", !row.outOfStock && item->type != ItemType::Gold);
    if (!row.outOfStock) {
        SetMoneyPrice(row, view, item);
        if (item->type != ItemType::Gold) SetGoldPrice(row, view, item);
    }
    // The row is stored by value, so this has to come after the price methods, which fill in its
    // costs and flags.
    rows_.push_back(row);
}

void CampaignShop::SetMoneyPrice(Row& row, engine::GameObject* view, Item* item) {
    row.cost = item->cost;
    // The lock holds back the money price alone. The gold button stays open before the item's day,
    // at the raised price from GoldPrice.
    row.moneyLocked = dayCheck && DO::Campaign().day < item->buyableAfterDay;
    engine::GameObject* money = Child(view, "Action/MoneyButton");
    if (!money) return;
    engine::ui::Text* text = TextAt(money, "Text");
    auto* button = money->GetComponent<engine::ui::Button>();
    if (row.moneyLocked) {
        if (text) {
            text->SetText("");
            text->fontSize = 16;
        }
        SetActive(money, "Image", false);
        SetActive(money, "Lock", true);
        if (button) button->SetInteractable(false);
        // A locked button gets no listener, so no path from it leads to Choose.
        return;
    }
    if (text) text->SetText("$" + engine::FormatNumber(item->cost, "n0"));
    SetActive(money, "Lock", false);
    if (button) {
        engine::Ref<engine::GameObject> v = view;
        engine::Ref<Item> ref = item;
        // The price is captured along with the label, so the amount charged is the one the button
        // shows.
        int cost = item->cost;
        button->onClick.AddListener([this, v, ref, cost](const engine::Arg&) {
            if (Item* i = ref.get()) Choose(v.get(), i, cost, false);
        });
    }
}

void CampaignShop::SetGoldPrice(Row& row, engine::GameObject* view, Item* item) {
    row.hasGold = true;
    // The result is kept in the row and reused for both the label and the click, so the two agree.
    row.goldCost = GoldPrice(*item, DO::Campaign().day, dayCheck);
    engine::GameObject* gold = Child(view, "Action/GoldButton");
    if (!gold) return;
    if (engine::ui::Text* text = TextAt(gold, "Text"))
        text->SetText(engine::FormatNumber(row.goldCost, "n0"));
    if (auto* button = gold->GetComponent<engine::ui::Button>()) {
        engine::Ref<engine::GameObject> v = view;
        engine::Ref<Item> ref = item;
        int g = row.goldCost;
        button->onClick.AddListener([this, v, ref, g](const engine::Arg&) {
            if (Item* i = ref.get()) Choose(v.get(), i, g, true);
        });
    }
}

const CampaignShop::Row* CampaignShop::FindRow(const std::string& name) const {
    for (const Row& r : rows_)
        if (r.view.get() && r.view->name() == name) return &r;
    // Null means no live row has this name, for instance because Listed left the item out; callers
    // have to check.
    return nullptr;
}

void CampaignShop::Choose(engine::GameObject* itemView, Item* item, int cost, bool useGold) {
    if (!item || isFinished) return;  // nothing is sold once the visit has ended
    CampaignModel& c = DO::Campaign();
    // The visit ends at the next fixed update, not at the moment of the last purchase. This test
    // stops a further click in between from going over the limit.
    if (static_cast<int>(c.dayShoppingItems.size()) >= buyMax) return;
    PlayerModel& player = DO::Player();
    if (useGold) {
        // Both payment branches return before changing a record when the funds are short. From
        // here on the price is taken, and the rest of the method has to deliver the item.
        if (player.gold < cost) {
            ShowAlert("NotEnoughGold");
            return;
        }
        player.gold -= cost;
        c.goldUsed += cost;
    } else {
        if (c.balance < cost) {
            ShowAlert("NotEnoughMoney");
            return;
        }
        c.balance -= cost;
    }

    const std::string name = item->CatalogueName();
    if (name == "Breakfast") {
        // The old maximum is kept because the healing is based on it. With a maximum of 100,
        // health 50 and a cap of at least 105, the maximum becomes 105 and health 0.3 * 100 + 50 +
        // 5 = 85.
        float m = c.playerMaxHealth;
        c.playerMaxHealth = std::min(m + 5, Config::playerMaxHealth);
        c.playerHealth = std::min(0.3f * m + c.playerHealth + 5, c.playerMaxHealth);
    } else if (name == "FirstAid") {
        // Heals 40 plus a tenth of the maximum: from 30 out of 100 the health goes to 10 + 40 + 30
        // = 80. The maximum itself does not change.
        c.playerHealth =
            std::min(0.1f * c.playerMaxHealth + 40 + c.playerHealth, c.playerMaxHealth);
    } else if (name == "StrengthTraining") {
        c.playerStrength = std::min(c.playerStrength + 0.25f, Config::playerMaxStrength);
    } else if (name == "SpeedTraining") {
        c.playerSpeed = std::min(c.playerSpeed + 0.25f, Config::playerMaxSpeed);
    } else if (name == "KickTraining") {
        c.playerKickTotal = std::min(c.playerKickTotal + 1, Config::playerMaxKickTotal);
    } else if (item->type == ItemType::Gold) {
        player.gold += item->GoldAmount();
    } else {
        // An item with a requirement works as an upgrade: one unit of the old item leaves the
        // list, and the new one takes over the weapon slot that held it. The slot has to change
        // too, or it would still name the item that was replaced.
        if (Item* required = item->requireItem.get()) {
            const std::string old = required->CatalogueName();
            auto it = std::find(c.availableItems.begin(), c.availableItems.end(), old);
            if (it != c.availableItems.end()) c.availableItems.erase(it);
            if (c.primaryWeapon == old)
                c.primaryWeapon = name;
            else if (c.secondaryWeapon == old)
                c.secondaryWeapon = name;
            else if (c.meleeWeapon == old)
                c.meleeWeapon = name;
        }
        // The list holds one entry per unit, so a quantity of 3 adds the name three times. Zero or
        // less adds none.
        for (int i = 0; i < std::max(item->quantity, 0); ++i) c.availableItems.push_back(name);
    }

    SetActive(itemView, "Action/MoneyButton", false);
    SetActive(itemView, "Action/GoldButton", false);
    SetActive(itemView, "Action/BoughtText", true);
    if (engine::AudioSource* a = audioSource.get()) a->PlayOneShot(buyAudio);

    // This entry uses up one of the visit's purchases, whatever the item was. It has to be added
    // before the save, so that the stored record counts the purchase too.
    c.dayShoppingItems.push_back(name);
    if (!Contains(player.reachedItems, name)) player.reachedItems.push_back(name);
    // One step for both records: a crash keeps the item and what it cost together, or neither.
    DO::SaveCampaignAndPlayer();
    Analytics::CampaignBuy(name);
}

void CampaignShop::OnFixedUpdate() {
    const int left = buyMax - static_cast<int>(DO::Campaign().dayShoppingItems.size());
    const std::string term = MessageTerm(left, buyMax);
    std::string text = Tr(term);
    // The placeholder is 13 characters long, braces included, and the replace relies on that
    // length. A translation without it is shown as it is.
    if (auto at = text.find("{ITEM_NUMBER}"); at != std::string::npos)
        text.replace(at, 13, std::to_string(std::max(left, 0)));
    // The text is compared first because this runs at every fixed step; without the test the
    // dialog would be switched off and on each time.
    if (engine::ui::Text* t = itemNumberTextView.get(); t && t->GetText() != text) {
        t->SetText(text);
        // Switched off and on so the layout measures the new text.
        if (engine::GameObject* d = itemNumberTextDialog.get()) {
            d->SetActive(false);
            d->SetActive(true);
        }
    }
    shownTerm_ = term;
    // The last allowed purchase ends the visit without a button press. Once isFinished is set,
    // this no longer fires while the scene fades out.
    if (left <= 0 && !isFinished) Finish();
}

void CampaignShop::Finish() {
    // Finish can be reached from its registered method and from OnFixedUpdate. The flag lets one
    // call through, so the day goes up by one and not by two.
    if (isFinished) return;
    isFinished = true;
    CampaignModel& c = DO::Campaign();
    c.day += 1;
    c.dayFinish = false;
    c.dayShoppingFinish = true;
    DO::SaveCampaign();
    DO::SavePlayer();
    Next();
}

// Changes the scene and nothing else: the day and the flags have to be set and saved before, as
// Finish does.
void CampaignShop::Next() {
    gameObject()->world().LoadSceneWithFade("CampaignPrepare", engine::Color{0, 0, 0, 1}, 5);
}

std::string CampaignShop::ItemDetails(const Item& item) {
    std::string text = "<size=30><color=#AAA>" + item.Title() + "</color></size>\n" +
                       item.Description() + "\n\n<color=#777>" + Tr("ItemType") + ":</color> " +
                       Tr(ItemTypeName(item.type, "Tool")) + "\n";
    // The figures come from the object the item makes. If it is missing or lacks the expected
    // component, the switch stops early and the header, with the weight for weapons, is still
    // returned.
    engine::GameObject* made = item.template_.get();
    switch (item.type) {
        case ItemType::Weapon: {
            text += Line("Weight", Plain(item.weight), "KG\n");
            const Weapon* w = made ? made->GetComponent<Weapon>() : nullptr;
            if (!w) break;
            // The last charge level gives the upper end of the ranges. Damage 10 with a last level
            // of 40 reads "10 - 40", and a burst of 3 makes it "10 - 40 x 3".
            const ChargeConfig* charge =
                w->chargeConfigs.empty() ? nullptr : &w->chargeConfigs.back();
            text += Line("FiringMode", Tr(w->FireMode()));
            std::string damage = Plain(w->damage);
            if (charge) damage += " - " + Plain(charge->damage);
            if (w->burstCount >= 1) damage += " x " + std::to_string(w->burstCount);
            text += Line("Damage", damage);
            // A weapon that holds fewer than two rounds has no meaningful rate of fire, so it
            // shows "N/A".
            text +=
                Line("RateOfFire", w->capacity < 2 ? "N/A" : engine::FormatNumber(w->rpm, "n0"));
            text += Line("MagazineSize", std::to_string(w->capacity));
            text += Line("Penetration", Plain(w->penetration) +
                                            (charge ? " - " + Plain(charge->penetration) : ""));
            text += Line("StoppingPower", Plain(w->stoppingPower) +
                                              (charge ? " - " + Plain(charge->stoppingPower) : ""));
            text += Line("SupportTurret", Tr(item.turretUsable ? "Support" : "NotSupport"));
            break;
        }
        case ItemType::MeleeWeapon: {
            text += Line("Weight", Plain(item.weight), "KG\n");
            const MeleeWeapon* m = made ? made->GetComponent<MeleeWeapon>() : nullptr;
            if (!m) break;
            text += Line("Damage", Plain(m->damage));
            text += Line("Range", Plain(m->range) + "m");
            text += Line("KnockbackPower", Plain(m->knockbackPower));
            text += Line("Decapitation", engine::FormatNumber(m->decapitationChance, "P0"));
            break;
        }
        case ItemType::Suit: {
            // A suit's figures sit on the first child of its template, not on the template itself.
            engine::GameObject* first = made && made->childCount() > 0 ? made->child(0) : nullptr;
            const PlayerBody* body = first ? first->GetComponent<PlayerBody>() : nullptr;
            if (!body) break;
            // Positive values get a plus sign, negative ones already carry their minus, and zero
            // stays bare: 0.5 gives "+0.5" and -1 gives "-1".
            auto bonus = [](float v) { return (v > 0 ? "+" : "") + Plain(v); };
            text += Line("Armor", engine::FormatNumber(body->armor, "n0"));
            text += Line("Strength", bonus(body->strength));
            text += Line("Speed", bonus(body->speed));
            text += Line("ChemicalProtection", engine::FormatNumber(body->vomitResistance, "P0"));
            break;
        }
        case ItemType::Tool:
            // Zero reads as unlimited here, in line with OutOfStock, which skips the count for
            // such items.
            text += Line("QuotaInMap", item.limit == 0 ? Tr("Unlimited")
                                                       : engine::FormatNumber(item.limit, "n0"));
            break;
        default:  // services, companions and gold packs: the header says it all
            break;
    }
    return text;
}

void CampaignShop::ShowItemDetails(Item* item) {
    if (item) ShowMessage(ItemDetails(*item));
}

void CampaignShop::ShowMessage(const std::string& text) {
    engine::GameObject* canvas = messageCanvas.get();
    if (!canvas) return;
    // Both switches are needed: CloseMessage turns the object off, and the canvas component may be
    // disabled on its own.
    canvas->SetActive(true);
    if (auto* c = canvas->GetComponent<engine::ui::Canvas>()) c->SetEnabled(true);
    if (engine::ui::Text* t = TextAt(canvas, "Text")) t->SetText(text);
}

void CampaignShop::CloseMessage() {
    if (engine::GameObject* canvas = messageCanvas.get()) canvas->SetActive(false);
}

void CampaignShop::OpenURL(std::string url) {
    // An empty address opens the rating page, so a rating button needs no address of its own.
    engine::OpenURL(url.empty() ? Config::urlRating() : url);
}

void CampaignShop::CloseAskRating() {
    // Disables the canvas component and leaves its object active, unlike CloseMessage. askRating
    // was already saved when the question was shown, so closing stores nothing.
    if (engine::ui::Canvas* c = askRatingCanvas.get()) c->SetEnabled(false);
}

}  // namespace deadlanes
