/*
 * Runs the bar of tools and pets in both modes, the campaign and the playground. BuildBar makes
 * the buttons and brings the pets into the scene. A tool's button leads to ChoosePlaceTools, which
 * creates a ghost held in the player's placingTool; FollowPlayer moves it along until
 * ConfirmPlaceTools throws it or sets it down, or CancelPlaceTools destroys it. A pet's button
 * leads to SwitchPetState, which follows the rule of the pet's kind. The campaign counts and
 * spends units in its record, while the playground spends nothing.
 */
#include "campaign/item_bar.h"

#include <algorithm>
#include <charconv>

#include "animals/bear.h"
#include "animals/cat.h"
#include "animals/chicken.h"
#include "animals/dog.h"
#include "animals/tiger.h"
#include "campaign/campaign_game.h"
#include "campaign/placement_input.h"
#include "data/do.h"
#include "data/item.h"
#include "data/item_catalogue.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "hazards/mortar.h"
#include "player/player.h"
#include "player/player_body.h"
#include "tools/drone.h"
#include "tools/tool.h"
#include "weapons/penny.h"
#include "weapons/thown_object.h"
#include "weapons/weapon.h"

using namespace engine;
using engine::ui::Button;
using engine::ui::Image;
using engine::ui::Text;

namespace deadlanes {

namespace {

// Marks a tool with no units left and a pet that was switched. SwitchPetState compares against
// this exact colour, so both uses must share the constant.
const Color kRed(1, 0, 0, 1);
const Color kBlack(0, 0, 0, 1);

// The campaign's list holds one entry per owned unit, so names repeat; CountOwned and RemoveOne
// rely on that.
const std::vector<std::string>& OwnedList(const CampaignGame& game) {
    return game.isPlayground ? DO::Player().reachedItems : DO::Campaign().availableItems;
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Takes out the first match only, which is one unit; a name that is not in the list changes
// nothing.
void RemoveOne(std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
}

// Null when the item, its template or the template's Tool is absent, so callers need a single
// check.
Tool* TemplateTool(const Item* item) {
    GameObject* t = item ? item->template_.get() : nullptr;
    return t ? t->GetComponent<Tool>() : nullptr;
}

// The path may go several levels down, as in "HotKey/Text". A null object, a child that is not
// there and a child without the component all give null.
template <class T>
T* ChildComponent(GameObject* object, const char* path) {
    GameObject* child = object ? object->Find(path) : nullptr;
    return child ? child->GetComponent<T>() : nullptr;
}

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (GameObject* o = object.get()) o->SetActive(shown);
}

// The whole number a "Count" text shows; 0 for an empty or odd text.
int CountOf(GameObject* button) {
    Text* count = ChildComponent<Text>(button, "Count");
    if (!count) return 0;
    int n = 0;
    const std::string& s = count->text;
    // The result code can be ignored because a failed parse leaves n at 0.
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

void PlayFail(CampaignGame& game) {
    if (AudioSource* source = game.audioSource.get(); source && game.placeToolFailAudio)
        source->PlayOneShot(game.placeToolFailAudio);
}

// The confirm control's own button.
Button* ConfirmButton(CampaignGame& game) {
    return ChildComponent<Button>(game.toolsConfirmView.get(), "Confirm");
}

bool Reloading(const Player* player) {
    const Weapon* weapon = player ? player->weapon.get() : nullptr;
    return weapon && weapon->onReload;
}

}  // namespace

// Counts the campaign's entries of that name: a list of "Milk", "Banana", "Milk" gives 2 for
// "Milk".
int ItemBar::CountOwned(const std::string& name) {
    const auto& list = DO::Campaign().availableItems;
    return static_cast<int>(std::count(list.begin(), list.end(), name));
}

// No number is shown where no unit is ever spent: for tools in the playground, and for the
// Smartwatch, whose button only opens a view.
std::string ItemBar::CountText(CampaignGame& game, const std::string& name) {
    if (game.isPlayground || name == "Smartwatch") return "";
    return std::to_string(CountOwned(name));
}

// Answers from the template, so no copy has to be made to find out.
bool ItemBar::IsThrowable(const Item* item) {
    Tool* tool = TemplateTool(item);
    return tool && tool->thrownObject;
}

// Falls back on the player's global instance when the game holds no player.
Tool* ItemBar::PlacingTool(CampaignGame& game) {
    Player* player = game.player ? game.player.get() : Player::Instance();
    return player ? player->placingTool.get() : nullptr;
}

void ItemBar::BuildBar(CampaignGame& game) {
    // Must come before the loop, which walks this cache; ChoosePlaceTools looks its items up there
    // as well.
    ItemCatalogue::BuildItemCache(game.gameObject()->world());
    if (!game.gameObject()->GetComponent<PlacementInput>())
        game.gameObject()->AddComponent<PlacementInput>();
    // The loop walks the catalogue and merely checks it against this list, so a tool owned three
    // times gets one button with the count 3, and the buttons stand in catalogue order.
    const std::vector<std::string>& owned = OwnedList(game);
    int hotKey = 1;
    for (auto& [name, item] : CampaignGame::itemCache.entries()) {
        if (!Contains(owned, name)) continue;
        if (item->type != ItemType::Tool && item->type != ItemType::Pet) continue;
        if (game.isPlayground && name == "Smartwatch") continue;
        // A campaign brings along only its current pet, even if the list names others; the
        // playground has no such limit.
        if (!game.isPlayground && item->type == ItemType::Pet && name != DO::Campaign().pet)
            continue;
        GameObject* button = AddItemButtonToListView(game, item);
        if (!button) continue;
        GameObject* label = button->Find("HotKey");
        // Numbers go to throwable tools alone, and the counter moves only for them: a throwable, a
        // placed and another throwable tool show 1, nothing and 2. After 9 the labels are hidden.
        if (game.itemShowHotKey && IsThrowable(item) && hotKey <= 9) {
            if (label) label->SetActive(true);
            if (Text* text = ChildComponent<Text>(button, "HotKey/Text"))
                text->SetText(std::to_string(hotKey));
            ++hotKey;
        } else if (label) {
            label->SetActive(false);
        }
    }
}

namespace {

// A kind found by its component class.
template <class T>
PetKind Kind(PetKind::Switch rule) {
    PetKind kind;
    kind.find = [](GameObject* o) -> Component* { return o->GetComponent<T>(); };
    kind.rule = rule;
    return kind;
}

// A companion that follows and fights: its button flips canAttack.
template <class T>
PetKind Fighter() {
    // The casts below are valid only for a component that this same kind's `find` returned;
    // SwitchPetState gets both together from KindOf.
    PetKind kind = Kind<T>(PetKind::Switch::CanAttack);
    kind.flipCanAttack = [](Component& c) {
        T& t = static_cast<T&>(c);
        t.canAttack = !t.canAttack;
    };
    kind.canAttackOf = [](const Component& c) { return static_cast<const T&>(c).canAttack; };
    return kind;
}

// KindOf tries the kinds in this order and takes the first match, so an object carrying two of
// these components counts as the earlier one.
std::vector<PetKind> MakePetKinds() {
    using S = PetKind::Switch;
    std::vector<PetKind> kinds;
    // The dog, the tiger and the bear keep following; their button lets them fight or not.
    kinds.push_back(Fighter<Dog>());
    kinds.push_back(Fighter<Tiger>());
    kinds.push_back(Fighter<Bear>());
    // The cat strolls along; in the campaign it comes without a button.
    PetKind cat = Kind<Cat>(S::EnabledInPlayground);
    cat.campaignButton = false;
    kinds.push_back(cat);
    // The chicken lays and is left alone: no button, and none in the playground.
    PetKind chicken = Kind<Chicken>(S::None);
    chicken.comesToPlayground = false;
    chicken.campaignButton = chicken.playgroundButton = false;
    kinds.push_back(chicken);
    // Support fire is switched by the launcher itself, in both modes.
    kinds.push_back(Kind<Mortar>(S::Enabled));
    // The drone follows and shoots; the penny is switched by its own enabled state.
    kinds.push_back(Fighter<Drone>());
    kinds.push_back(Kind<Penny>(S::Enabled));
    return kinds;
}

}  // namespace

const std::vector<PetKind>& ItemBar::PetKinds() {
    // Built on the first call and kept for the whole run, so the pointers KindOf hands out stay
    // valid.
    static const std::vector<PetKind> kinds = MakePetKinds();
    return kinds;
}

// Works on a template as well as on a pet in the scene. `component` is cleared first, so it is
// null whenever no kind matches.
const PetKind* ItemBar::KindOf(GameObject* pet, Component** component) {
    if (component) *component = nullptr;
    if (!pet) return nullptr;
    for (const PetKind& kind : PetKinds())
        if (Component* c = kind.find(pet)) {
            if (component) *component = c;
            return &kind;
        }
    return nullptr;
}

// Gives one message for each pet whose template matches no kind; an empty list means none was
// found.
std::vector<std::string> ItemBar::CheckCompanions(World& world) {
    std::vector<std::string> problems;
    for (Item* item : ItemCatalogue::LoadAll(world)) {
        if (item->type != ItemType::Pet) continue;
        GameObject* t = item->template_.get();
        if (!t || KindOf(t)) continue;  // a missing template is the catalogue check's
        problems.push_back("content/Items/" + item->gameObject()->name() +
                           ".json: its \"template\" " + t->name() +
                           " carries no companion's component (Dog, Tiger, Bear, Cat, Chicken, "
                           "Mortar, Drone or Penny); put one on its root");
    }
    return problems;
}

// A null result does not mean that nothing happened: a pet is created before its button is
// considered, so it may already be in the scene, as with the campaign's cat and chicken.
GameObject* ItemBar::AddItemButtonToListView(CampaignGame& game, Item* item) {
    if (!item) return nullptr;
    World& world = game.gameObject()->world();
    const std::string key = Item::StripClone(item->gameObject()->name());
    GameObject* pet = nullptr;
    if (item->type == ItemType::Pet) {
        GameObject* t = item->template_.get();
        if (!t) return nullptr;
        const PetKind* kind = KindOf(t);
        // Has to be decided before Instantiate, or a pet that stays out of the playground would
        // enter it all the same.
        if (game.isPlayground && kind && !kind->comesToPlayground) return nullptr;
        // The companion enters the scene where the player stands.
        Player* player = game.player.get();
        Vec3 at = player ? player->gameObject()->position() : Vec3();
        pet = world.Instantiate(t, at, 0);
        pet->SetActive(true);
        // A pet of no known kind passes this test and still gets a button.
        if (kind && !(game.isPlayground ? kind->playgroundButton : kind->campaignButton))
            return nullptr;
    }
    GameObject* list = game.itemListView.get();
    GameObject* buttonTemplate = game.itemButtonView.get();
    if (!list || !buttonTemplate) return nullptr;

    const Sprite* icon = nullptr;
    // The picture sits either directly under the item or inside a mask; with neither, the icon
    // stays null.
    GameObject* spriteObject = item->gameObject()->Find("Sprite");
    if (!spriteObject) spriteObject = item->gameObject()->Find("Mask/Sprite");
    if (spriteObject)
        if (auto* r = spriteObject->GetComponent<SpriteRenderer>()) icon = r->sprite;

    GameObject* button = world.Instantiate(buttonTemplate, list);
    // The button's name is the link back to the item: ChoosePlaceTools and ConfirmPlaceTools read
    // it to find the catalogue entry and the units owned.
    button->SetName(key);
    button->SetActive(true);
    if (Image* image = ChildComponent<Image>(button, "Image")) image->SetSprite(icon);
    if (GameObject* label = button->Find("HotKey")) label->SetActive(false);

    Button* click = button->GetComponent<Button>();
    // The listeners hold references instead of plain pointers and check them on each click,
    // because the game, the button or the pet may be gone by then.
    Ref<CampaignGame> gameRef(&game);
    Ref<GameObject> buttonRef(button);
    if (item->type == ItemType::Tool) {
        if (Text* count = ChildComponent<Text>(button, "Count"))
            count->SetText(CountText(game, key));
        if (!game.isPlayground && key != "Smartwatch" && CountOwned(key) == 0)
            if (Image* image = ChildComponent<Image>(button, "Image")) image->color = kRed;
        if (click)
            click->onClick.AddListener([gameRef, buttonRef](const Arg&) {
                CampaignGame* g = gameRef.get();
                GameObject* b = buttonRef.get();
                if (!g || !b) return;
                Player* player = g->player.get();
                // A tool already confirmed is still on its way, and a new choice now would destroy
                // it in the player's hands.
                if (player && player->isPlacingItem) return;
                ChoosePlaceTools(*g, b);
            });
    } else if (pet) {
        if (Text* count = ChildComponent<Text>(button, "Count")) count->SetText("");
        Ref<GameObject> petRef(pet);
        if (click)
            click->onClick.AddListener([gameRef, buttonRef, petRef](const Arg&) {
                CampaignGame* g = gameRef.get();
                GameObject* b = buttonRef.get();
                if (g && b) SwitchPetState(*g, petRef.get(), ChildComponent<Image>(b, "Image"));
            });
        if (game.isPlayground) {
            // A pet without a stored state counts as on. It was activated above, so only a stored
            // 0 leads to the switch, which then hides the body, colours the button and writes the
            // same state back.
            bool storedOn = Prefs::GetInt("PlaygroundPetState_" + pet->name(), 1) == 1;
            if (storedOn != pet->activeSelf())
                SwitchPetState(game, pet, ChildComponent<Image>(button, "Image"));
        }
    }
    return button;
}

// `on` is the state the playground shows and stores. The campaign changes only the component, or
// just its canAttack flag for a fighter.
void ItemBar::SwitchPetState(CampaignGame& game, GameObject* pet, ui::Image* buttonImage) {
    if (!pet) return;
    using S = PetKind::Switch;
    Component* component = nullptr;
    const PetKind* kind = KindOf(pet, &component);
    bool on = true;
    if (kind && component) {
        switch (kind->rule) {
            case S::CanAttack:
                if (kind->flipCanAttack) kind->flipCanAttack(*component);
                // In the playground a fighter is switched off altogether, so its enabled state
                // flips along with canAttack.
                if (game.isPlayground) component->SetEnabled(!component->enabled());
                on = component->enabled();
                break;
            case S::EnabledInPlayground:
                if (game.isPlayground) component->SetEnabled(!component->enabled());
                on = component->enabled();
                break;
            case S::Enabled:
                component->SetEnabled(!component->enabled());
                on = component->enabled();
                break;
            case S::None:
                break;
        }
    }
    if (game.isPlayground) {
        // Only the body is hidden and the sound muted; the pet's own object stays active.
        if (GameObject* body = pet->Find("Body")) {
            body->SetActive(on);
            if (AudioSource* source = pet->GetComponent<AudioSource>())
                source->SetEnabled(body->activeSelf());
        }
        Prefs::SetInt("PlaygroundPetState_" + pet->name(), on ? 1 : 0);
    }
    // The colour flips from what the button shows, not from `on`: the first press turns it red,
    // the next black.
    if (buttonImage) buttonImage->color = buttonImage->color == kRed ? kBlack : kRed;
}

// Ends either with a ghost in the player's hands and the confirm control in place of the tools, or
// with the fail sound and no tool chosen. No unit is spent until the confirm.
void ItemBar::ChoosePlaceTools(CampaignGame& game, GameObject* itemButtonView) {
    if (!itemButtonView) return;
    const std::string name = itemButtonView->name();
    if (name == "Smartwatch") {
        SetShown(game.smartwatch, true);
        return;
    }
    Player* player = game.player.get();
    // A new choice replaces a ghost still waiting for its confirm.
    if (Tool* old = PlacingTool(game)) {
        game.gameObject()->world().Destroy(old->gameObject());
        if (player) player->placingTool = nullptr;
    }
    game.placingToolItemButtonView = itemButtonView;
    Item* item = CampaignGame::itemCache.Find(name);
    GameObject* t = item ? item->template_.get() : nullptr;
    Tool* tool = nullptr;
    // The number on the button decides whether a campaign tool can be chosen. Playground buttons
    // have an empty text, which reads as 0, so that mode has to be let through separately.
    if (t && (game.isPlayground || CountOf(itemButtonView) != 0)) {
        World& world = game.gameObject()->world();
        GameObject* ghost = world.Instantiate(t, Vec3(kGhostStartX, kGhostStartY, 0), 0);
        ghost->SetActive(true);
        tool = ghost->GetComponent<Tool>();
        if (!tool) world.Destroy(ghost);  // a catalogue tool without its Tool cannot be placed
    }
    if (!tool) {
        PlayFail(game);
        if (player) player->placingTool = nullptr;
        // Forgetting the button as well makes a later confirm fail cleanly instead of acting on
        // the refused choice.
        game.placingToolItemButtonView = nullptr;
        return;
    }
    if (player) player->placingTool = tool;
    tool->OnPlace();
    SetShown(game.toolsView, false);
    if (GameObject* confirm = game.toolsConfirmView.get()) {
        // The confirm control appears exactly where the chosen item's button is.
        confirm->SetPosition(itemButtonView->position());
        confirm->SetActive(true);
    }
    // An earlier confirm refused during a reload may have left the button greyed.
    if (Button* button = ConfirmButton(game)) button->SetInteractable(true);
}

namespace {

// A thrown item leaves the hand: one unit spent (unless it can be picked up again) and the throw
// started.
void StartThrow(CampaignGame& game, Player& player, ThownObject& thrown,
                const std::string& itemName, Animator* animator) {
    if (!game.isPlayground && !thrown.pickupable)
        RemoveOne(DO::Campaign().availableItems, itemName);
    // From here on ConfirmPlaceTools and the tool buttons refuse further input until the flag is
    // cleared.
    player.isPlacingItem = true;
    if (animator) animator->SetTrigger(itemName == "Banana" ? "banana" : "thrownItem");
}

// The playground's street keeps one turret and one milk at a time: the earlier one goes when
// another is set down.
void AddToPlayground(World& world, Tool& ghost, const StageItem& stageItem) {
    auto& stage = DO::Playground().stageItems;
    // Finds the objects of that name already on the street. The ghost is a copy of the same
    // template and can carry the same name, so it is left out, or it would be destroyed along with
    // them.
    auto others = [&](const std::string& objectName) {
        std::vector<GameObject*> found;
        for (GameObject* o : world.FindGameObjectsWithTag("Player"))
            if (o->name() == objectName && o != ghost.gameObject()) found.push_back(o);
        return found;
    };
    if (stageItem.name == "Turret") {
        // One turret at a time.
        std::erase_if(stage, [](const StageItem& s) { return s.name == "Turret"; });
        for (GameObject* o : others("Turret(Clone)")) world.Destroy(o);
    } else if (stageItem.name == "Milk") {
        // Unlike the turrets, of which all go, just one recorded milk and one milk object make way
        // for the new one.
        auto it = std::find_if(stage.begin(), stage.end(),
                               [](const StageItem& s) { return s.name == "Milk"; });
        if (it != stage.end()) stage.erase(it);
        auto milk = others("Milk(Clone)");
        if (!milk.empty()) world.Destroy(milk.front());
    }
    // The new entry goes in last; added earlier, it could be erased with the old ones.
    stage.push_back(stageItem);
}

// A tool set down where its ghost stands: written into the street's record, then placed (at
// once in the playground, by the hands' animation in the campaign).
void SetDown(CampaignGame& game, Player& player, Tool& ghost, const std::string& itemName,
             PlayerBody* body, Animator* animator) {
    // The record takes the ghost's position at the moment of confirming.
    Vec3 p = ghost.gameObject()->position();
    StageItem stageItem{itemName, Vec2(p.x, p.y), ghost.usedItemName};
    if (game.isPlayground) {
        AddToPlayground(game.gameObject()->world(), ghost, stageItem);
    } else {
        RemoveOne(DO::Campaign().availableItems, itemName);
        DO::Campaign().stageItems.push_back(stageItem);
    }
    player.isPlacingItem = true;
    // The playground runs the start and end of placing back to back, without waiting for an
    // animation.
    if (game.isPlayground) {
        if (body) {
            body->StartPlaceItem();
            body->EndPlaceItem();
        } else {
            ghost.Placed();
        }
    } else {
        // In the campaign both hands let go and the animation is triggered; without an animator
        // the placing is finished at once, through the body if there is one, otherwise on the tool
        // itself.
        player.releaseLeftHand = true;
        player.releaseRightHand = true;
        if (animator)
            animator->SetTrigger("placeItem");
        else if (body)
            body->EndPlaceItem();
        else
            ghost.Placed();
    }
}

}  // namespace

// The checks run in order: a tool on its way is ignored silently, a reload refuses and greys the
// button, and anything else that is not in place only plays the fail sound. After a refusal the
// ghost and the confirm control stay, so the player can move and try again.
void ItemBar::ConfirmPlaceTools(CampaignGame& game) {
    Player* player = game.player.get();
    // Once confirmed, the tool is on its way until the animation ends: a second confirm (the
    // button and a click on the street together) would spend a second unit and throw again.
    if (player && player->isPlacingItem) return;
    if (Reloading(player)) {
        // Hands busy with the magazine: refused like any other confirm, and the confirm button
        // waits, greyed, until the reload is over (FollowPlayer). The ghost stays for then.
        PlayFail(game);
        if (Button* confirm = ConfirmButton(game)) confirm->SetInteractable(false);
        return;
    }
    Tool* ghost = PlacingTool(game);
    GameObject* button = game.placingToolItemButtonView.get();
    // A null player passes both checks above and is caught here, before it is dereferenced.
    if (!ghost || !ghost->placeable || !button || !player) {
        PlayFail(game);
    } else {
        const std::string itemName = button->name();
        PlayerBody* body = player->body.get();
        Animator* animator = body ? body->animator.get() : nullptr;
        ThownObject* thrown = ghost->thrownObject.get();
        if (thrown)
            StartThrow(game, *player, *thrown, itemName, animator);
        else
            SetDown(game, *player, *ghost, itemName, body, animator);
        if (!game.isPlayground) {
            // A throw that can be picked up again keeps its unit in the list but shows 0. Since
            // ChoosePlaceTools goes by the number shown, the tool cannot be chosen again until
            // that text changes.
            int count = thrown && thrown->pickupable ? 0 : CountOwned(itemName);
            if (Text* text = ChildComponent<Text>(button, "Count"))
                text->SetText(std::to_string(count));
            if (count == 0)
                if (Image* image = ChildComponent<Image>(button, "Image")) image->color = kRed;
        }
        SetShown(game.toolsView, true);
        SetShown(game.toolsConfirmView, false);
    }
    // Only the playground is saved here; the campaign's spent unit and its new stage item are
    // changed in the record without a save in this method.
    if (game.isPlayground) DO::SavePlayground();
}

// Does nothing without a ghost. An unconfirmed ghost has cost no unit, so nothing is given back.
void ItemBar::CancelPlaceTools(CampaignGame& game) {
    Tool* ghost = PlacingTool(game);
    if (!ghost) return;
    game.gameObject()->world().Destroy(ghost->gameObject());
    if (Player* player = game.player.get()) player->placingTool = nullptr;
    game.placingToolItemButtonView = nullptr;
    SetShown(game.toolsView, true);
    SetShown(game.toolsConfirmView, false);
    // The next choice must not start with a button greyed by an earlier reload.
    if (Button* confirm = ConfirmButton(game)) confirm->SetInteractable(true);
}

void ItemBar::FollowPlayer(CampaignGame& game) {
    // Has to be called repeatedly, since each call moves the ghost once and looks once whether the
    // reload is over.
    Tool* ghost = PlacingTool(game);
    Player* player = game.player.get();
    // A confirm refused during a reload waits for its end.
    if (Button* confirm = ConfirmButton(game);
        confirm && !confirm->interactable && !Reloading(player))
        confirm->SetInteractable(true);
    // Comes after the button's check, so a greyed button recovers even when there is no ghost to
    // move. A ghost whose onPlace is off stays where it stands.
    if (!ghost || !player || !ghost->onPlace) return;
    Vec3 p = player->gameObject()->position();
    ghost->gameObject()->SetPosition(Vec3(p.x + kGhostOffsetX, p.y + kGhostOffsetY, 0));
}

}  // namespace deadlanes
