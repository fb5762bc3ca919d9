/*
 * Runs the playground's settings panel: its controls edit the DO::Playground() record and pass the
 * change on to the player and the wave game. Init binds the controls to their handlers and then
 * runs those handlers on the stored values. The zombie mix takes another path: it lives in
 * zombiesWeight, goes into the record through SavePlayground and into the game through
 * SetZombieSeed. Open sets the time scale to 0, and Close, Exit and GotoCampaign set it back to 1.
 * WatchZombies counts the kills each frame, whether the panel is open or not.
 */
#include "playground/playground_setting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "campaign/item_picture.h"
#include "data/config.h"
#include "data/do.h"
#include "data/item.h"
#include "data/item_catalogue.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/content.h"
#include "engine/core/kept_instance.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "frontend/alert.h"
#include "player/player.h"
#include "player/player_body.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(PlaygroundSetting, void)

namespace {

engine::KeptInstance<PlaygroundSetting> instance;
const engine::Color kFadeColor{0, 0, 0, 1};
constexpr float kFadeSpeed = 5;
constexpr int kTooManyZombies = 30;

// The term is passed as its own fallback text.
std::string Tr(const std::string& term) {
    return engine::Localization::Translate(term, term);
}

// Passes null through, so callers can hand over the result of Find unchecked.
engine::ui::Text* TextOf(engine::GameObject* o) {
    return o ? o->GetComponent<engine::ui::Text>() : nullptr;
}

void SetActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// Reaches the object behind a component reference, or null for an empty one. The plain overload
// below is preferred for a reference that already holds an object.
template <class T>
engine::GameObject* ObjectOf(const engine::Ref<T>& r) {
    T* t = r.get();
    return t ? t->gameObject() : nullptr;
}
engine::GameObject* ObjectOf(const engine::Ref<engine::GameObject>& r) {
    return r.get();
}

void DestroyChildren(engine::GameObject* o) {
    if (!o) return;
    for (engine::GameObject* c : o->children()) o->world().Destroy(c);
}

// Every slot name besides Melee and Suit means a weapon, so Primary and Secondary list the same
// items.
ItemType WantedKind(const std::string& slot) {
    if (slot == "Melee") return ItemType::MeleeWeapon;
    if (slot == "Suit") return ItemType::Suit;
    return ItemType::Weapon;
}

}  // namespace

// Null until a panel is created and again after it is destroyed, so callers have to check.
PlaygroundSetting* PlaygroundSetting::Instance() {
    return instance.get();
}

void PlaygroundSetting::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("player", player);
    v("canvas", canvas);
    v("speedSlider", speedSlider);
    v("speedText", speedText);
    v("strengthSlider", strengthSlider);
    v("strengthText", strengthText);
    v("kickSlider", kickSlider);
    v("kickText", kickText);
    v("unlimitedAmmoToggle", unlimitedAmmoToggle);
    v("totalZombieSlider", totalZombieSlider);
    v("totalZombieText", totalZombieText);
    v("zombieDistanceSlider", zombieDistanceSlider);
    v("zombieDistanceText", zombieDistanceText);
    v("waveIntervalSlider", waveIntervalSlider);
    v("waveIntervalText", waveIntervalText);
    v("tooManyWarning", tooManyWarning);
    v("primaryWeaponSlot", primaryWeaponSlot);
    v("secondaryWeaponSlot", secondaryWeaponSlot);
    v("meleeWeaponSlot", meleeWeaponSlot);
    v("suitSlot", suitSlot);
    v("itemList", itemList);
    v("itemViewTemplate", itemViewTemplate);
    v("itemChooser", itemChooser);
    v("zombieList", zombieList);
    v("zombieViewTemplate", zombieViewTemplate);
    v("toolsTipsTemplate", toolsTipsTemplate);
    v("focusRing", focusRing);
    v("onSelectWeapoSlot", onSelectWeapoSlot);
}

void PlaygroundSetting::RegisterMethods(engine::MethodTable<PlaygroundSetting>& m) {
    m.Add("Open", &PlaygroundSetting::Open);
    m.Add("Close", &PlaygroundSetting::Close);
    // Apply and Close are the same action: the handlers have already put each change into effect,
    // and Close saves.
    m.Add("Apply", &PlaygroundSetting::Close);
    m.Add("Exit", &PlaygroundSetting::Exit);
    m.Add("ClearMap", &PlaygroundSetting::ClearMap);
    m.Add("RefreshMap", &PlaygroundSetting::RefreshMap);
    m.Add("RefreshWave", &PlaygroundSetting::RefreshWave);
    m.Add("GotoCampaign", &PlaygroundSetting::GotoCampaign);
    m.Add("OpenItemList", &PlaygroundSetting::OpenItemList);
    m.Add("CloseItemList", &PlaygroundSetting::CloseItemList);
    m.Add("ChangePlayerPrimaryWeapon", &PlaygroundSetting::ChangePlayerPrimaryWeapon);
    m.Add("ChangePlayerSecondaryWeapon", &PlaygroundSetting::ChangePlayerSecondaryWeapon);
    m.Add("ChangePlayerMeleeWeapon", &PlaygroundSetting::ChangePlayerMeleeWeapon);
    m.Add("ChangePlayerSuit", &PlaygroundSetting::ChangePlayerSuit);
    m.Add("SavePlayground", &PlaygroundSetting::SavePlayground);
    m.Add("SettingCheck", &PlaygroundSetting::SettingCheck);
}

// ---- rules ----

std::string PlaygroundSetting::HandlerText(const std::string& termText, const std::string& value,
                                           const std::string& closing) {
    // The caller closes the color tag, and may put a unit before it: the value 20 with the closing
    // "m</color>" gives a colored "20m".
    return termText + ": <color=#FFB200>" + value + closing;
}

// The two flags pick the scene only where they differ. A finished day without its shopping goes to
// the shop, shopping done before the day is finished goes to the preparation, and two equal flags
// go to the game itself.
std::string PlaygroundSetting::CampaignSceneFor(bool dayFinish, bool dayShoppingFinish) {
    if (dayFinish && !dayShoppingFinish) return "CampaignShop";
    if (!dayFinish && dayShoppingFinish) return "CampaignPrepare";
    return "CampaignGame";
}

// Splits an entry such as "Walker, 5" into the name Walker and the weight 5. The first comma
// divides it, so a name cannot contain one, and spaces are skipped around the number but kept in
// the name. On failure the weight is left untouched, though the name may already be written, and
// the reason goes to why unless that is null.
bool PlaygroundSetting::ParseWeightEntry(const std::string& entry, std::string& name, int& weight,
                                         std::string* why) {
    size_t comma = entry.find(',');
    if (comma == std::string::npos) {
        if (why) *why = "it has no comma between the kind and its weight";
        return false;
    }
    name = entry.substr(0, comma);
    if (name.empty()) {
        if (why) *why = "it names no zombie kind before the comma";
        return false;
    }
    std::string number = entry.substr(comma + 1);
    const char* start = number.c_str();
    while (*start == ' ') ++start;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    long v = std::strtol(start, &end, 10);
    while (end && *end == ' ') ++end;
    // Three failures meet here: no digits at all leaves end at start, as with "Walker,"; text
    // after the number stops end early, as with "5x"; and a number too large for long sets ERANGE.
    if (end == start || (end && *end != '\0') || errno == ERANGE) {
        if (why) *why = "its weight \"" + number + "\" is not a whole number";
        return false;
    }
    // The upper bound matters where long is wider than int: 3000000000 becomes INT_MAX instead of
    // a broken cast.
    weight = static_cast<int>(std::clamp<long>(v, 0, INT_MAX));  // a negative weight counts as 0
    return true;
}

// Takes the panel's own count, because ResetZombies raises zombieKillCount to the wave's total for
// zombies nobody killed.
int PlaygroundSetting::RealKills() {
    PlaygroundSetting* panel = Instance();
    return panel ? panel->sceneKills_ : 0;
}

// ---- life cycle ----

void PlaygroundSetting::OnCreated() {
    instance.set(this);
    SetActive(ObjectOf(canvas), false);
    // Without an itemChooser the parent of the item list serves as the chooser. IsChooserOpen,
    // OpenItemList, CloseItemList and Focusables make the same choice and must stay in step with
    // this one.
    SetActive(itemChooser ? itemChooser.get() : (itemList ? itemList->parent() : nullptr), false);
}

void PlaygroundSetting::OnStarted() {
    Init();
    // Needed once more after Init: UpdateTotalZombie runs the check before SetZombieList has
    // filled the weights, when their sum is still 0 and the warning comes on.
    SettingCheck();
}

void PlaygroundSetting::OnDestroyed() {
    // Another panel may have taken the place already, and its entry must not be wiped.
    if (instance.get() == this) instance.set(nullptr);
}

// The game tied to the player goes first, then the global one. Either may be missing, so the
// result can be null.
CampaignGame* PlaygroundSetting::Game() const {
    if (Player* p = player.get())
        if (CampaignGame* g = p->campaignGame.get()) return g;
    return CampaignGame::Instance();
}

// Can be null as well. The handlers then still update the record and the label and skip the rest.
Player* PlaygroundSetting::ThePlayer() const {
    if (Player* p = player.get()) return p;
    return Player::Instance();
}

bool PlaygroundSetting::IsOpen() const {
    engine::GameObject* c = ObjectOf(canvas);
    return c && c->activeSelf();
}

bool PlaygroundSetting::IsChooserOpen() const {
    engine::GameObject* chooser =
        itemChooser ? itemChooser.get() : (itemList ? itemList->parent() : nullptr);
    // The whole hierarchy counts here: a chooser that is switched on under a hidden parent is not
    // open.
    return chooser && chooser->activeInHierarchy();
}

void PlaygroundSetting::OnUpdate() {
    // Comes before the open check because the kills happen while the panel is closed.
    WatchZombies();
    if (!IsOpen()) return;
    long frame = gameObject()->world().frameCount();
    if (frame == openedFrame_) return;  // the key that opened the panel does not close it too
    bool back = engine::Input::GetKeyDown(engine::Key::Escape) ||
                engine::Input::GetGamepadButtonDown(engine::GamepadButton::Back) ||
                engine::Input::GetGamepadButtonDown(engine::GamepadButton::B) ||
                engine::Input::GetGamepadButtonDown(engine::GamepadButton::Start);
    if (!back) {
        PadNavigate();
        return;
    }
    // One press closes one layer, the front one: first the alert, then the chooser, and the panel
    // last.
    if (Alert* alert = Alert::Instance(); alert && alert->IsShown()) {
        alert->Close();
    } else if (IsChooserOpen()) {
        CloseItemList();
    } else {
        Close();
    }
}

// ---- Init ----

void PlaygroundSetting::Init() {
    // A second run would add every listener and every list row twice.
    if (initDone_) return;
    initDone_ = true;
    PlaygroundModel& record = DO::Playground();
    using engine::ui::Slider;
    // The ranges have to be set before the values are loaded, since the slider fits a value into
    // the range it has at that moment. The distance and interval sliders are not set up here and
    // keep the range they came with.
    auto setUp = [](Slider* s, float min, float max, bool whole) {
        if (!s) return;
        s->minValue = min;
        s->maxValue = max;
        s->wholeNumbers = whole;
    };
    auto listen = [](Slider* s, std::function<void(float)> fn) {
        if (s) s->onValueChanged.AddListener([fn](const engine::Arg& a) { fn(a.number); });
    };
    // Gives back the value as the slider holds it: a stored speed of 1 returns as 2, the lower end
    // of its range. Without a slider the stored value passes through unchanged.
    auto fromRecord = [](Slider* s, float stored) {
        if (!s) return stored;
        s->SetValueWithoutNotify(stored);
        return s->value;
    };
    Slider* speed = speedSlider.get();
    Slider* strength = strengthSlider.get();
    Slider* kick = kickSlider.get();
    Slider* total = totalZombieSlider.get();
    Slider* distance = zombieDistanceSlider.get();
    Slider* interval = waveIntervalSlider.get();
    setUp(speed, 2, static_cast<float>(Config::playerMaxSpeed), false);
    setUp(strength, 2, static_cast<float>(Config::playerMaxStrength), false);
    setUp(kick, 1, static_cast<float>(Config::playerMaxKickTotal), true);
    setUp(total, 0, static_cast<float>(Config::playgroundMaxTotalZombie), true);
    listen(speed, [this](float v) { UpdateSpeed(v); });
    listen(strength, [this](float v) { UpdateStrength(v); });
    listen(kick, [this](float v) { UpdateKickTotal(static_cast<int>(v)); });
    listen(total, [this](float v) { UpdateTotalZombie(static_cast<int>(v)); });
    listen(distance, [this](float v) { UpdateZombieDistance(static_cast<int>(v)); });
    listen(interval, [this](float v) { UpdateWaveInterval(static_cast<int>(v)); });
    if (auto* t = unlimitedAmmoToggle.get())
        t->onValueChanged.AddListener(
            [this](const engine::Arg& a) { UpdateUnlimitedAmmo(a.number != 0); });

    // Each control from the record, and its handler once more, so that a stored value outside
    // the control's range comes back clamped and is written back so.
    UpdateSpeed(fromRecord(speed, record.playerSpeed));
    UpdateStrength(fromRecord(strength, record.playerStrength));
    UpdateKickTotal(static_cast<int>(fromRecord(kick, static_cast<float>(record.playerKickTotal))));
    // Without a toggle the handler is not run, so the record keeps its setting and no magazine is
    // refilled.
    if (auto* t = unlimitedAmmoToggle.get()) {
        t->SetIsOnWithoutNotify(record.unlimitedAmmo);
        UpdateUnlimitedAmmo(t->isOn);
    }
    UpdateTotalZombie(
        static_cast<int>(fromRecord(total, static_cast<float>(record.totalZombiePreWave))));
    UpdateZombieDistance(
        static_cast<int>(fromRecord(distance, static_cast<float>(record.zombieDistance))));
    UpdateWaveInterval(
        static_cast<int>(fromRecord(interval, static_cast<float>(record.waveInterval))));

    // The cache is shared by the whole class and is built only when empty. It must be filled
    // before the slots and the item list below, which take their items from it.
    if (CampaignGame::itemCache.empty()) ItemCatalogue::BuildItemCache(gameObject()->world());
    ShowItemInSlot(record.primaryWeapon, primaryWeaponSlot.get());
    ShowItemInSlot(record.secondaryWeapon, secondaryWeaponSlot.get());
    ShowItemInSlot(record.meleeWeapon, meleeWeaponSlot.get());
    ShowItemInSlot(record.suit, suitSlot.get());

    SetItemList();
    SetZombieList();
    // Must follow SetZombieList: the spawn list is built here from the weights loaded there.
    ResetZombies();

    // The scene's animator idles in its "Game" state where its controller has one.
    if (CampaignGame* game = Game())
        if (engine::Animator* a = game->animator.get())
            if (a->controller && a->controller->FindState("Game") >= 0) a->Play("Game", 0);
    AddToolsTips();
}

// An empty or unknown name leaves the slot as it is, with any earlier picture still in it.
void PlaygroundSetting::ShowItemInSlot(const std::string& name, engine::GameObject* slot) {
    if (name.empty() || !slot) return;
    if (Item* item = CampaignGame::itemCache.Find(name)) SetItemToSlot(item, slot);
}

void PlaygroundSetting::AddToolsTips() {
    CampaignGame* game = Game();
    engine::GameObject* tips = toolsTipsTemplate.get();
    if (!game || !tips) return;
    // The bar's buttons sit in its list; a bar of few entries leads the player to the campaign,
    // where more are won.
    engine::GameObject* bar = game->itemListView.get();
    if (!bar) bar = game->toolsView.get();
    // A bar with 3 entries gets the tip as its fourth, while one with 4 gets none.
    if (!bar || bar->childCount() >= 4) return;
    engine::GameObject* copy = gameObject()->world().Instantiate(tips, bar);
    // The button is expected on the template's first child. Without it the tip still shows but
    // leads nowhere.
    engine::GameObject* first = copy ? copy->child(0) : nullptr;
    if (!first) return;
    if (auto* b = first->GetComponent<engine::ui::Button>())
        b->onClick.AddListener([this](const engine::Arg&) { GotoCampaign(); });
}

// ---- handlers ----

void PlaygroundSetting::UpdateSpeed(float value) {
    // The record keeps the panel's value alone, and the suit's share is added only on the player.
    // The sum is always formed afresh, so running this again does not add the suit twice. With 4
    // from the panel and 0.5 from the suit the player's speed is 4.5, the weapon's animator gets
    // 4.5 * 0.25 + 0.5 = 1.625 and the body's animator gets 4.5.
    DO::Playground().playerSpeed = value;
    if (auto* t = speedText.get())
        t->SetText(HandlerText(Tr("Speed"), engine::FormatNumber(value, "n1"), "</color>"));
    Player* p = ThePlayer();
    PlayerBody* rig = p ? p->body.get() : nullptr;
    if (!p || !rig) return;
    p->speed = value + rig->speed;
    if (Weapon* w = p->weapon.get())
        if (engine::Animator* a = w->animator.get()) a->SetFloat("speed", p->speed * 0.25f + 0.5f);
    if (engine::Animator* a = rig->animator.get()) a->SetFloat("speed", p->speed);
}

void PlaygroundSetting::UpdateStrength(float value) {
    // Same split as for the speed: the plain value is stored, and the suit's strength is added on
    // the player only.
    DO::Playground().playerStrength = value;
    if (auto* t = strengthText.get())
        t->SetText(HandlerText(Tr("Strength"), engine::FormatNumber(value, "n1"), "</color>"));
    Player* p = ThePlayer();
    PlayerBody* rig = p ? p->body.get() : nullptr;
    if (p && rig) p->strength = value + rig->strength;
}

void PlaygroundSetting::UpdateKickTotal(int value) {
    // Stored without the suit's kicks, or the next load would add them a second time.
    DO::Playground().playerKickTotal = value;
    if (auto* t = kickText.get())
        t->SetText(HandlerText(Tr("KickLevel"), engine::FormatNumber(value, "n0"), "</color>"));
    Player* p = ThePlayer();
    PlayerBody* rig = p ? p->body.get() : nullptr;
    if (p && rig) p->kickTotal = value + rig->kick;
}

void PlaygroundSetting::UpdateUnlimitedAmmo(bool on) {
    DO::Playground().unlimitedAmmo = on;
    // Switching it on changes only the record. Switching it off also fills the current weapon to
    // its capacity, whatever it held before.
    if (on) return;
    Player* p = ThePlayer();
    if (Weapon* w = p ? p->weapon.get() : nullptr) w->ammo = w->capacity;
}

void PlaygroundSetting::UpdateTotalZombie(int value) {
    DO::Playground().totalZombiePreWave = value;
    if (auto* t = totalZombieText.get())
        t->SetText(HandlerText(Tr("ZombieQty"), engine::FormatNumber(value, "n0"), "</color>"));
    // The warning starts above the limit: 30 does not show it, 31 does.
    SetActive(ObjectOf(tooManyWarning), value > kTooManyZombies);
    if (initDone_) SettingCheck();  // 0 per wave shows at once that no zombie will come
}

void PlaygroundSetting::UpdateZombieDistance(int value) {
    DO::Playground().zombieDistance = value;
    if (auto* t = zombieDistanceText.get())
        t->SetText(HandlerText(Tr("Distance"), engine::FormatNumber(value, "n0"), "m</color>"));
}

void PlaygroundSetting::UpdateWaveInterval(int value) {
    DO::Playground().waveInterval = value;
    if (auto* t = waveIntervalText.get())
        t->SetText(HandlerText(Tr("Interval"), engine::FormatNumber(value, "n0"), " sec</color>"));
    // Sets the length of a rest but leaves nextWaveTime alone. ResetZombies is what starts a fresh
    // countdown.
    if (CampaignGame* game = Game()) game->restTimePreWave = static_cast<float>(value);
}

// ---- opening and closing ----

void PlaygroundSetting::Open() {
    engine::World& world = gameObject()->world();
    // The panel does not open over a scene change that is already under way.
    if (world.isFading()) return;
    long frame = world.frameCount();
    if (frame == closedFrame_) return;  // the Escape that closed the panel does not reopen it
    if (IsOpen()) return;
    // A tool still waiting for its confirmation is called off before the panel covers the game.
    if (CampaignGame* game = Game()) {
        engine::GameObject* confirm = game->toolsConfirmView.get();
        if (confirm && confirm->activeSelf()) game->CancelPlaceTools();
    }
    SetActive(ObjectOf(canvas), true);
    openedFrame_ = frame;
    // Stops the game behind the panel. The pad's key repeat runs on unscaled time and so keeps
    // working.
    world.SetTimeScale(0);
}

void PlaygroundSetting::Close() {
    // Every close saves, and ClearMap, RefreshMap and RefreshWave rely on this instead of saving
    // themselves.
    SavePlayground();
    CloseItemList();
    // Has to come after CloseItemList, which puts a pad focus back on the remembered slot. Cleared
    // earlier, panelFocus_ could not serve there; left set, the ring would have a target in a
    // hidden panel.
    focus_ = nullptr;
    panelFocus_ = nullptr;
    ShowFocus();
    SetActive(ObjectOf(canvas), false);
    // Open compares this with its own frame.
    closedFrame_ = gameObject()->world().frameCount();
    gameObject()->world().SetTimeScale(1);
}

void PlaygroundSetting::Exit() {
    // The mix set in the panel lives in its own map until it is saved: keep it.
    SavePlayground();
    CampaignGame::exited = true;
    // Close is not called on this way out, so time is started again here.
    gameObject()->world().SetTimeScale(1);
    gameObject()->world().LoadSceneWithFade("Main", kFadeColor, kFadeSpeed);
}

void PlaygroundSetting::ClearMap() {
    // Empties the stage in the record only. Close then saves that record and starts time again.
    DO::Playground().stageItems.clear();
    gameObject()->world().LoadSceneWithFade("PlaygroundGame", kFadeColor, kFadeSpeed);
    Close();
}

// Loads the scene again like ClearMap, but keeps the stage items in the record.
void PlaygroundSetting::RefreshMap() {
    gameObject()->world().LoadSceneWithFade("PlaygroundGame", kFadeColor, kFadeSpeed);
    Close();
}

void PlaygroundSetting::RefreshWave() {
    // Brings the mix edited in the panel into the game without loading the scene again.
    ResetZombies();
    Close();
}

void PlaygroundSetting::GotoCampaign() {
    SavePlayground();
    // The reload comes before the flags are read, so that the scene is picked from the campaign
    // record as reloaded.
    DO::ReLoadCampaign();
    const CampaignModel& campaign = DO::Campaign();
    gameObject()->world().SetTimeScale(1);
    gameObject()->world().LoadSceneWithFade(
        CampaignSceneFor(campaign.dayFinish, campaign.dayShoppingFinish), kFadeColor, kFadeSpeed);
}

// ---- the item chooser ----

void PlaygroundSetting::SetItemToSlot(Item* item, engine::GameObject* slot) {
    if (!item || !slot) return;
    // The slot holds only the picture: every earlier one goes (two changes in one frame leave
    // one picture, not two).
    DestroyChildren(slot);
    item_picture::Add(*item, slot);
}

// Builds one row for each cached item, once, in the order of the day it becomes buyable. Rows of
// all kinds are made here, and OpenItemList later shows or hides them to suit the slot.
void PlaygroundSetting::SetItemList() {
    engine::GameObject* list = itemList.get();
    engine::GameObject* row = itemViewTemplate.get();
    if (!list || !row) return;
    std::vector<std::pair<std::string, Item*>> entries = CampaignGame::itemCache.entries();
    // Works on a copy of the entries, so the cache keeps its order. The stable sort leaves items
    // of the same day in the order the cache gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second->buyableAfterDay < b.second->buyableAfterDay;
    });
    const std::vector<std::string>& reached = DO::Player().reachedItems;
    engine::World& world = gameObject()->world();
    for (auto& [name, item] : entries) {
        engine::GameObject* copy = world.Instantiate(row, list);
        if (!copy) continue;
        // The row's name is the key by which OpenItemList finds the item again.
        copy->SetName(name);
        if (auto* t = TextOf(copy->Find("Text"))) t->SetText(item->Title());
        engine::GameObject* button = copy->Find("Button");
        // The picture goes on the button, or into its "Icon" where the row has one.
        engine::GameObject* icon = button ? button->Find("Icon") : nullptr;
        SetItemToSlot(item, icon ? icon : button);
        bool owned = std::find(reached.begin(), reached.end(), name) != reached.end();
        SetActive(copy->Find("Locked"), !owned);
        auto* b = button ? button->GetComponent<engine::ui::Button>() : nullptr;
        if (!b) continue;
        if (owned) {
            ItemType type = item->type;
            // The listener outlives this loop, so it captures copies of the type and the name, not
            // the loop's references.
            std::string itemName = name;
            b->onClick.AddListener([this, type, itemName](const engine::Arg&) {
                // Suits and melee weapons have one slot each, so their type decides. Other weapons
                // fit two slots, and there the slot the chooser was opened for decides. With
                // neither Primary nor Secondary set, such a weapon is not equipped.
                if (type == ItemType::Suit)
                    ChangePlayerSuit(itemName);
                else if (type == ItemType::MeleeWeapon)
                    ChangePlayerMeleeWeapon(itemName);
                else if (type == ItemType::Weapon && onSelectWeapoSlot == "Primary")
                    ChangePlayerPrimaryWeapon(itemName);
                else if (type == ItemType::Weapon && onSelectWeapoSlot == "Secondary")
                    ChangePlayerSecondaryWeapon(itemName);
                // Runs whichever case was taken, even when nothing was equipped.
                CloseItemList();
            });
        } else {
            // An item not yet reached explains itself and leaves the chooser open.
            b->onClick.AddListener([](const engine::Arg&) {
                if (Alert* alert = Alert::Instance()) alert->Show(Tr("UnlockFromGame"));
            });
        }
    }
}

void PlaygroundSetting::OpenItemList(const std::string& slot) {
    // Remembered for the rows' click listeners, which were made in SetItemList before any slot was
    // chosen.
    onSelectWeapoSlot = slot;
    ItemType wanted = WantedKind(slot);
    if (engine::GameObject* list = itemList.get()) {
        for (engine::GameObject* row : list->children()) {
            Item* item = CampaignGame::itemCache.Find(row->name());
            // A row whose name is not in the cache stays visible for every slot.
            row->SetActive(!item || item->type == wanted);
        }
    }
    engine::GameObject* chooser =
        itemChooser ? itemChooser.get() : (itemList ? itemList->parent() : nullptr);
    SetActive(chooser, true);
    SetMixScrolling(false);  // the pad scrolls the chooser now, not the mix behind it
    if (chooser)
        if (auto* scroll = chooser->GetComponentInChildren<engine::ui::ScrollRect>())
            scroll->SetVerticalNormalizedPosition(0);  // the list opens at its top
}

void PlaygroundSetting::CloseItemList() {
    SetActive(itemChooser ? itemChooser.get() : (itemList ? itemList->parent() : nullptr), false);
    SetMixScrolling(true);
    // With no pad focus there is nothing to give back, and the ring stays hidden for mouse users.
    if (focus_) {
        focus_ = panelFocus_;  // back to the slot the chooser was opened from
        ShowFocus();
    }
}

// ---- the pad ----

std::vector<engine::ui::Selectable*> PlaygroundSetting::Focusables() const {
    // Lists what the pad can reach right now: the chooser's controls while it is open, otherwise
    // those in the canvas's Box. Hidden, disabled and non-interactable controls are left out. The
    // list is built anew for each call, because opening, closing and filtering change it.
    std::vector<engine::ui::Selectable*> out;
    auto usable = [](engine::ui::Selectable* s) {
        return s->enabled() && s->IsInteractable() && s->gameObject()->activeInHierarchy();
    };
    engine::GameObject* root = nullptr;
    // An open chooser proves that one of the two references is set, so itemList can be followed
    // here without its own check.
    if (IsChooserOpen())
        root = itemChooser ? itemChooser.get() : itemList->parent();
    else if (engine::GameObject* c = canvas.get())
        root = c->Find("Box");
    if (!root) return out;
    engine::ui::Selectable* close = nullptr;
    for (engine::ui::Selectable* s : root->GetComponentsInChildren<engine::ui::Selectable>()) {
        if (!usable(s)) continue;
        if (s->gameObject()->name() == "Close")
            close = s;
        else
            out.push_back(s);
    }
    // Close goes to the end wherever it stands in the tree, so that the first press lands on a
    // setting or a tile when there is one.
    if (close) out.push_back(close);
    return out;
}

engine::ui::Selectable* PlaygroundSetting::Focused() const {
    return focus_.get();
}

void PlaygroundSetting::MoveFocus(int by) {
    std::vector<engine::ui::Selectable*> all = Focusables();
    if (all.empty()) return;
    // A focus that is not in the current list, such as a slot behind the open chooser, starts over
    // at the first entry, whatever the step. Otherwise the step is added and held at the ends
    // without wrapping: in a list of 5, index 2 plus 3 stops at index 4.
    auto at = std::find(all.begin(), all.end(), focus_.get());
    int i = at == all.end() ? 0 : static_cast<int>(at - all.begin()) + by;
    i = std::clamp(i, 0, static_cast<int>(all.size()) - 1);
    focus_ = all[static_cast<size_t>(i)];
    // A row of a scrolling list comes into view.
    engine::GameObject* o = focus_->gameObject();
    for (engine::GameObject* up = o->parent(); up; up = up->parent())
        if (auto* scroll = up->GetComponent<engine::ui::ScrollRect>()) {
            // Climbs from the control to the direct child of the scrolled content, so that the
            // whole row comes into view and not just its slider or button. Only the nearest
            // scrolling ancestor is moved. Its content must be set, since it is followed without a
            // check.
            engine::GameObject* row = o;
            while (row->parent() && row->parent()->parent() &&
                   row->parent() != scroll->content->gameObject())
                row = row->parent();
            if (auto* r = row->GetComponent<engine::ui::RectTransform>()) scroll->ScrollToShow(*r);
            break;
        }
    ShowFocus();
}

void PlaygroundSetting::ShowFocus() {
    engine::ui::RectTransform* ring = focusRing.get();
    if (!ring) return;
    engine::ui::Selectable* s = focus_.get();
    auto* target = s ? s->GetComponent<engine::ui::RectTransform>() : nullptr;
    // No focus, or a focused control without a rectangle, hides the ring.
    ring->gameObject()->SetActive(target != nullptr);
    if (!target) return;
    auto* parent = ring->gameObject()->parent()
                       ? ring->gameObject()->parent()->GetComponent<engine::ui::RectTransform>()
                       : nullptr;
    engine::ui::Rect r = target->rect();
    // The ring is placed relative to its parent's lower left corner, or to the canvas's where the
    // parent has no rectangle.
    engine::Vec2 origin = parent ? parent->rect().min() : engine::Vec2{0, 0};
    if (!parent)
        if (auto* c = ring->canvas()) origin = c->rect().min();
    const float pad = 6;
    // With the anchors and the pivot in the lower left corner, the position is simply the offset
    // from the origin. A target at (100, 50) of size (80, 30) with the origin (20, 10) puts the
    // ring at (74, 34) with size (92, 42), which leaves 6 units on each side.
    ring->anchorMin = ring->anchorMax = ring->pivot = {0, 0};
    ring->anchoredPosition = r.min() - origin - engine::Vec2{pad, pad};
    ring->sizeDelta = r.size() + engine::Vec2{2 * pad, 2 * pad};
}

void PlaygroundSetting::PadNavigate() {
    using engine::GamepadAxis;
    using engine::GamepadButton;
    using engine::Input;
    if (!Input::gamepadConnected()) return;
    // While an alert is shown the pad can only dismiss it, and the panel behind does not move.
    if (Alert* alert = Alert::Instance(); alert && alert->IsShown()) {
        if (Input::GetGamepadButtonDown(GamepadButton::A)) alert->Close();
        return;
    }
    // 0 is no direction, 1 up, 2 down, 3 left and 4 right. The D-pad and the stick feed the same
    // value, and up and down are tested first, so a diagonal counts as vertical.
    int direction = 0;
    if (Input::GetGamepadButton(GamepadButton::DpadUp) ||
        Input::GetGamepadAxis(GamepadAxis::LeftY) > 0.5f)
        direction = 1;
    else if (Input::GetGamepadButton(GamepadButton::DpadDown) ||
             Input::GetGamepadAxis(GamepadAxis::LeftY) < -0.5f)
        direction = 2;
    else if (Input::GetGamepadButton(GamepadButton::DpadLeft) ||
             Input::GetGamepadAxis(GamepadAxis::LeftX) < -0.5f)
        direction = 3;
    else if (Input::GetGamepadButton(GamepadButton::DpadRight) ||
             Input::GetGamepadAxis(GamepadAxis::LeftX) > 0.5f)
        direction = 4;
    // A direction acts when pressed, then again and again while it is held.
    const double now = gameObject()->world().unscaledTime();
    bool act = false;
    // A new direction acts at once and waits 0.4 seconds, then repeats every 0.1 seconds at most:
    // pressed at 10.0 it acts at 10.0, 10.4, 10.5 and so on. The clock must be the unscaled one,
    // because the panel holds the time scale at 0. A slow frame yields a single repeat, not
    // several to catch up.
    if (direction != heldDirection_) {
        act = direction != 0;
        repeatAt_ = now + 0.4;
    } else if (direction != 0 && now >= repeatAt_) {
        act = true;
        repeatAt_ = now + 0.1;
    }
    // Stored on release too, so that pressing the same direction again counts as a new press.
    heldDirection_ = direction;
    if (act) {
        if (!focus_) {
            MoveFocus(0);  // the first press shows where the pad is
        } else if (auto* slider = dynamic_cast<engine::ui::Slider*>(focus_.get());
                   slider && (direction == 3 || direction == 4)) {
            // Left and right change a slider instead of moving on, by 1 or by 0.1. SetValue is
            // used and not the variant without notice, so that the slider's listeners run as they
            // do for a drag.
            float step = slider->wholeNumbers ? 1.0f : 0.1f;
            slider->SetValue(slider->value + (direction == 4 ? step : -step));
        } else if (IsChooserOpen() && (direction == 1 || direction == 2)) {
            // Tiles sit in rows: up and down go a row at a time.
            std::vector<engine::ui::Selectable*> all = Focusables();
            // Counts the first row's tiles by their height: all within 1 unit of the first tile
            // belong to it. With 4 in a row, down goes from index 5 to 9. Past the last row
            // MoveFocus stops at the end of the list, which is the Close button where there is
            // one. A count of 0 still moves by 1.
            int perRow = 0;
            float firstY = 0;
            for (engine::ui::Selectable* t : all) {
                auto* r = t->GetComponent<engine::ui::RectTransform>();
                if (!r || t->gameObject()->name() == "Close") continue;
                if (perRow == 0) firstY = r->rect().y;
                if (std::abs(r->rect().y - firstY) > 1) break;
                ++perRow;
            }
            MoveFocus(direction == 2 ? std::max(perRow, 1) : -std::max(perRow, 1));
        } else {
            // Outside the chooser's rows the controls form one line, so up and left go back and
            // down and right go on.
            MoveFocus(direction == 1 || direction == 3 ? -1 : 1);
        }
    }
    if (Input::GetGamepadButtonDown(GamepadButton::A) && focus_) {
        engine::ui::Selectable* s = focus_.get();
        if (auto* b = dynamic_cast<engine::ui::Button*>(s)) {
            // Noted before the press, because the button's listener may open or close the chooser.
            bool wasChooser = IsChooserOpen();
            // Only a control of the panel itself is remembered. A chooser tile would be hidden by
            // the time CloseItemList returns the focus.
            if (!wasChooser) panelFocus_ = s;
            b->Press();
            if (!wasChooser && IsChooserOpen()) {
                focus_ = nullptr;
                MoveFocus(0);  // into the chooser, at its first tile
            }
        } else if (auto* t = dynamic_cast<engine::ui::Toggle*>(s)) {
            t->SetIsOn(!t->isOn);
        }
    }
    if (Input::GetMouseButtonDown(0)) {
        focus_ = nullptr;  // the mouse took over
        ShowFocus();
    }
}

void PlaygroundSetting::SetMixScrolling(bool on) {
    // The scroller is found two levels above the list, past the viewport. If the tree is built
    // otherwise, nothing is switched.
    engine::GameObject* list = zombieList.get();
    engine::GameObject* viewport = list ? list->parent() : nullptr;
    engine::GameObject* scroller = viewport ? viewport->parent() : nullptr;
    if (auto* s = scroller ? scroller->GetComponent<engine::ui::ScrollRect>() : nullptr)
        s->SetEnabled(on);
}

// ---- equipping ----

void PlaygroundSetting::ApplyWeaponSlot(const std::string& slotField, const std::string& item,
                                        engine::GameObject* slot) {
    // The order matters. The record takes the new item first, because EquipAll is not told which
    // one changed. Then the slot's picture is renewed, the player is equipped, and the panel's
    // numbers are applied last.
    PlaygroundModel& record = DO::Playground();
    if (slotField == "primaryWeapon")
        record.primaryWeapon = item;
    else if (slotField == "secondaryWeapon")
        record.secondaryWeapon = item;
    else if (slotField == "meleeWeapon")
        record.meleeWeapon = item;
    else
        record.suit = item;
    ShowItemInSlot(item, slot);
    Player* p = ThePlayer();
    if (!p) return;
    // A throw or a placing that was under way belongs to the rig that is about to be thrown
    // away: its end would never come and the new rig could never take a weapon in hand.
    if (p->isPlacingItem) {
        p->isPlacingItem = false;
        p->releaseLeftHand = false;
        p->releaseRightHand = false;
    }
    p->EquipAll();
    // The statistics of the new suit with the values of the panel (and its animator floats).
    PlaygroundModel& r = DO::Playground();
    // These add the shares found on the player's current body, so before EquipAll they would use
    // the old suit's.
    UpdateSpeed(r.playerSpeed);
    UpdateStrength(r.playerStrength);
    UpdateKickTotal(r.playerKickTotal);
}

void PlaygroundSetting::RemoveLeftoverOnPrimaryHolder() {
    Player* p = ThePlayer();
    PlayerBody* rig = p ? p->body.get() : nullptr;
    engine::GameObject* holder = rig ? rig->primaryWeaponHolder.get() : nullptr;
    // Only the holder's first child is looked at, so one call removes one object at most.
    if (!holder || holder->childCount() == 0) return;
    engine::GameObject* first = holder->child(0);
    // Only a leftover of the previous equipment goes; the weapons just chosen stay.
    for (Weapon* kept : {p->primaryWeapon.get(), p->secondaryWeapon.get()})
        if (kept && kept->gameObject() == first) return;
    gameObject()->world().Destroy(first);
}

void PlaygroundSetting::ChangePlayerPrimaryWeapon(const std::string& item) {
    ApplyWeaponSlot("primaryWeapon", item, primaryWeaponSlot.get());
    RemoveLeftoverOnPrimaryHolder();
}

void PlaygroundSetting::ChangePlayerSecondaryWeapon(const std::string& item) {
    ApplyWeaponSlot("secondaryWeapon", item, secondaryWeaponSlot.get());
    // This change goes through EquipAll as well, so the primary holder is checked here too.
    RemoveLeftoverOnPrimaryHolder();
}

void PlaygroundSetting::ChangePlayerMeleeWeapon(const std::string& item) {
    ApplyWeaponSlot("meleeWeapon", item, meleeWeaponSlot.get());
}

void PlaygroundSetting::ChangePlayerSuit(const std::string& item) {
    ApplyWeaponSlot("suit", item, suitSlot.get());
}

// ---- the zombie mix ----

int PlaygroundSetting::WeightOf(const std::string& name) const {
    // A kind without an entry weighs 0, the same as one set to 0.
    for (auto& [n, w] : zombiesWeight)
        if (n == name) return w;
    return 0;
}

void PlaygroundSetting::SetWeight(const std::string& name, int weight) {
    // Changes the entry in place or appends a new one, so a name appears once and the order stays.
    // SavePlayground writes the entries in that order.
    for (auto& [n, w] : zombiesWeight)
        if (n == name) {
            w = weight;
            return;
        }
    zombiesWeight.emplace_back(name, weight);
}

// Loads the weights first and builds the rows after. The early return without a list or template
// comes between the two, so the stored mix still counts when there is nothing to show it in.
void PlaygroundSetting::SetZombieList() {
    engine::World& world = gameObject()->world();
    std::vector<Zombie*> kinds = world.content().LoadAll<Zombie>("Zombies/");
    std::stable_sort(kinds.begin(), kinds.end(), [](const Zombie* a, const Zombie* b) {
        return a->deployAfterDay < b->deployAfterDay;
    });
    // Each kind starts at 0 in the order of its deploy day, and the record is laid over that. A
    // kind the record does not mention therefore stays at 0.
    for (Zombie* z : kinds) SetWeight(z->gameObject()->name(), 0);
    for (const std::string& entry : DO::Playground().zombiesWeight) {
        std::string name, why;
        int weight = 0;
        // A bad entry costs only itself: it is logged with its reason and the remaining ones are
        // still read.
        if (!ParseWeightEntry(entry, name, weight, &why)) {
            engine::Log::Warning("Playground record: the zombie mix entry \"" + entry +
                                 "\" is skipped because " + why +
                                 "; set the mix again in the playground's settings.");
            continue;
        }
        SetWeight(name, weight);
    }
    engine::GameObject* list = zombieList.get();
    engine::GameObject* row = zombieViewTemplate.get();
    if (!list || !row) return;
    const int reachedDay = DO::Player().reachedDay;
    for (Zombie* z : kinds) {
        const std::string name = z->gameObject()->name();
        engine::GameObject* copy = world.Instantiate(row, list);
        if (!copy) continue;
        copy->SetName(name);
        engine::GameObject* textObject = copy->Find("Text");
        auto* text = TextOf(textObject);
        if (text) text->SetText(Tr(name));
        engine::GameObject* sliderObject = copy->Find("Slider");
        auto* slider = sliderObject ? sliderObject->GetComponent<engine::ui::Slider>() : nullptr;
        // The deploy day itself already counts as reached: a kind of day 5 is locked at day 4 and
        // open at day 5.
        if (reachedDay < z->deployAfterDay) {
            if (slider) slider->SetValueWithoutNotify(0);
            // Overrides a weight from the record, so that a locked kind cannot enter the spawn
            // list. The next save stores the 0.
            SetWeight(name, 0);
            if (sliderObject) world.Destroy(sliderObject);
            if (auto* r =
                    textObject ? textObject->GetComponent<engine::ui::RectTransform>() : nullptr)
                r->sizeDelta = {150, 50};
            if (text)
                text->SetText(text->text + "\n<color=\"#FFB200\"><size=16>" + Tr("UnlockFromGame") +
                              "</size></color>");
            SetActive(copy->Find("Locked"), true);
            SetActive(copy->Find("Value"), false);
        } else {
            SetActive(copy->Find("Locked"), false);
            // A row without a slider keeps its loaded weight but offers no way to change it.
            if (!slider) continue;
            slider->SetValueWithoutNotify(static_cast<float>(WeightOf(name)));
            engine::GameObject* valueObject = copy->Find("Value");
            // Holds the object by value, since the slider's listener calls it long after this loop
            // has ended.
            auto showValue = [valueObject](int w) {
                if (auto* t = TextOf(valueObject)) t->SetText(std::to_string(w));
            };
            showValue(WeightOf(name));
            // A change goes only to zombiesWeight. The record follows with SavePlayground, and the
            // wave with the next SetZombieSeed.
            slider->onValueChanged.AddListener([this, name, showValue](const engine::Arg& a) {
                int w = static_cast<int>(a.number);
                SetWeight(name, w);
                showValue(w);
                SettingCheck();
            });
        }
    }
}

// Turns the weights into a list in which each kind stands as often as it weighs: weights of 3 and
// 1 give four entries, three of them the first kind. An even draw from it would give 75 and 25
// percent. When all weights are 0 the list stays empty.
void PlaygroundSetting::SetZombieSeed() {
    CampaignGame* game = Game();
    if (!game) return;
    game->zombieSeed.clear();
    for (engine::GameObject* t : gameObject()->world().content().LoadFolder("Zombies/")) {
        int weight = WeightOf(t->name());
        for (int i = 0; i < weight; ++i) game->zombieSeed.emplace_back(t);
    }
}

void PlaygroundSetting::ResetZombies() {
    // Counts the kills made since the last frame's look, before the watch list is cleared below.
    WatchZombies();
    engine::World& world = gameObject()->world();
    for (engine::GameObject* z : world.FindGameObjectsWithTag("Zombie")) {
        // Gone at the end of the frame; until then still listed, and not to be watched again.
        if (Zombie* zombie = z->GetComponent<Zombie>()) removed_.emplace_back(zombie);
        world.Destroy(z);
    }
    // The zombies destroyed above must not be found missing by the next WatchZombies, which would
    // count them as kills.
    watched_.clear();
    CampaignGame* game = Game();
    if (game) {
        // Ends the wave on paper: with 20 zombies and 7 killed the count jumps to 20, and the
        // screen's timer changes from the remaining zombies to the rest.
        CampaignGame::zombieKillCount = game->zombieTotal;
        // The zombies of this wave still to come count as sent too: the wave ends here, even
        // when none of them could be sent (a mix of zeros).
        game->zombieCount = game->zombieTotal;
        // The next wave is due one full interval from now: at time 100 with an interval of 5 it
        // comes at 105.
        game->nextWaveTime =
            engine::Time::time() + static_cast<float>(DO::Playground().waveInterval);
    }
    // Comes last and works from the weights as they stand now, including changes not yet saved.
    SetZombieSeed();
}

void PlaygroundSetting::SavePlayground() {
    std::vector<std::string> list;
    list.reserve(zombiesWeight.size());
    // Writes entries such as "Walker,3", the form ParseWeightEntry reads back. Kinds with weight 0
    // are written too.
    for (auto& [name, weight] : zombiesWeight) list.push_back(name + "," + std::to_string(weight));
    DO::Playground().zombiesWeight = std::move(list);
    DO::SavePlayground();
    SettingCheck();
}

void PlaygroundSetting::SettingCheck() {
    int sum = 0;
    for (auto& [name, weight] : zombiesWeight) sum += weight;
    // Either cause alone means that no zombie will come: none wanted in a wave, or no kind with a
    // weight.
    bool warn = DO::Playground().totalZombiePreWave == 0 || sum == 0;
    engine::GameObject* w = gameObject()->Find("Warning");
    if (!w) w = gameObject()->FindDeep("Warning");  // inside the panel's own canvas
    if (w) w->SetActive(warn);
}

// ---- kills by kind ----

void PlaygroundSetting::WatchZombies() {
    CampaignGame* game = Game();
    if (!game) return;
    std::map<std::string, int>& kills = killsByKind.get();
    // A zombie takes itself off the list when it dies, and its body may be tidied away soon
    // after: one that was watched and is off the list now, or dead on it, was killed. A restart
    // stops watching before it removes the zombies, so those count for nobody.
    auto listed = [game](const Zombie* z) {
        return std::any_of(game->zombies.begin(), game->zombies.end(),
                           [z](const engine::Ref<Zombie>& r) { return r.get() == z; });
    };
    // The test also does the counting: each entry it drops adds one kill to its kind and one to
    // the scene's sum. A reference that has become null belongs to a zombie already removed, and
    // counts as well. The check for null comes first, so nothing is read through it.
    std::erase_if(watched_, [&](auto& entry) {
        Zombie* z = entry.first.get();
        Body* body = z ? z->body.get() : nullptr;
        if (z && listed(z) && !(body && body->isDead)) return false;
        ++kills[entry.second];
        ++sceneKills_;
        return true;
    });
    // Once a removed zombie is really gone its reference is null and no longer needed, so the list
    // does not grow with every restart.
    std::erase_if(removed_, [](const engine::Ref<Zombie>& r) { return r.get() == nullptr; });
    for (auto& ref : game->zombies) {
        Zombie* z = ref.get();
        if (!z) continue;
        // Zombies that ResetZombies destroyed can still be on the game's list for the rest of the
        // frame. Watched again, they would turn into kills when they vanish.
        if (std::any_of(removed_.begin(), removed_.end(),
                        [z](const engine::Ref<Zombie>& r) { return r.get() == z; }))
            continue;
        bool known = std::any_of(watched_.begin(), watched_.end(),
                                 [z](auto& entry) { return entry.first.get() == z; });
        // The kind is stored beside the reference, because the zombie and its name may be gone
        // when the kill is counted.
        if (!known) watched_.emplace_back(z, Item::StripClone(z->gameObject()->name()));
    }
}

}  // namespace deadlanes
