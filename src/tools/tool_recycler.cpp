/*
 * Lets the player take back a placed tool while this object is the player's melee weapon. Each
 * fixed step DetectTool picks the nearest placed tool, SelectTool shows the button over it, and
 * UpdateSelectedTool makes it flash. A click or key calls Uninstall, which in the campaign plays
 * an animation and finishes later in UninstallComplate, and in the playground finishes at once.
 * RecycleItem then rolls for success, destroys the tool and, on a campaign success, returns it to
 * the stock and the item bar.
 */
#include "tools/tool_recycler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "player/player.h"
#include "player/player_body.h"
#include "tools/tool.h"
#include "weapons/melee_weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(ToolRecycler, void)

namespace {
const Color kWhite(1, 1, 1, 1);
// The bar's colour of an item that is in stock (an exhausted one is red).
const Color kInStock(1, 1, 1, 1);
// Seconds between the press and the tool's removal in the campaign.
constexpr float kUninstallDelay = 2.3f;

void Paint(const std::vector<Ref<SpriteRenderer>>& sprites, Color c) {
    for (auto& ref : sprites)
        if (SpriteRenderer* r = ref.get()) r->color = c;
}

// Removes at most one entry, found by position with the same 0.1 tolerance as Tool::Die.
void RemoveStageEntryAt(Vec3 at) {
    auto& stage = DO::Campaign().stageItems;
    auto it = std::find_if(stage.begin(), stage.end(), [at](const StageItem& s) {
        float dx = s.pos.x - at.x, dy = s.pos.y - at.y;
        return std::sqrt(dx * dx + dy * dy) < 0.1f;
    });
    if (it != stage.end()) stage.erase(it);
}
}  // namespace

void ToolRecycler::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("recycleRate", recycleRate, Between(0, 1));
    v("detectRadius", detectRadius, Between(0, 100));
    v("toolLayer", toolLayer);
    v("flashColor", flashColor);
    v("flashDuration", flashDuration, Between(0.01, 60));
    v("buttonUi", buttonUi);
    v("recycleFailSound", recycleFailSound);
    v("recycleSound", recycleSound);
    v("checkingEnabled", checkingEnabled);
    v("spriteFlashFrame", spriteFlashFrame);
    v("selectedTool", selectedTool);
    v("selectedToolSprites", selectedToolSprites);
    v("frameSelectedTool", frameSelectedTool);
    v("buttonUiInstance", buttonUiInstance);
}

void ToolRecycler::RegisterMethods(MethodTable<ToolRecycler>& m) {
    m.Add("Uninstall", &ToolRecycler::Uninstall);
    m.Add("UninstallComplate", &ToolRecycler::UninstallComplate);
}

void ToolRecycler::OnEnabled() {
    checkingEnabled = true;
    // The button outlives a disable, so enabling the object again reuses it and does not add a
    // second listener.
    if (buttonUiInstance || !buttonUi) return;
    GameObject* copy = gameObject()->world().Instantiate(buttonUi.get());
    if (!copy) return;
    copy->SetActive(true);
    ui::Canvas* canvas = copy->GetComponent<ui::Canvas>();
    if (!canvas) {
        gameObject()->world().Destroy(copy);
        return;
    }
    // Stays hidden until SelectTool enables it.
    canvas->SetEnabled(false);
    canvas->sortingOrder = 100;
    buttonUiInstance = canvas;
    if (ui::Button* button = copy->GetComponentInChildren<ui::Button>(true)) {
        // The listener holds a handle, not the bare pointer: the button is a separate object, and
        // a click that comes after the recycler is gone then does nothing.
        Ref<ToolRecycler> self(this);
        button->onClick.AddListener([self](const Arg&) {
            if (ToolRecycler* r = self.get()) r->Uninstall();
        });
    }
}

// The button was created on its own in the world, so it has to be destroyed here explicitly.
void ToolRecycler::OnDestroyed() {
    if (ui::Canvas* canvas = buttonUiInstance.get())
        gameObject()->world().Destroy(canvas->gameObject());
}

bool ToolRecycler::IsUsing() const {
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    MeleeWeapon* melee = player ? player->meleeWeapon.get() : nullptr;
    return melee && melee->gameObject() == gameObject();
}

void ToolRecycler::OnFixedUpdate() {
    if (IsUsing()) {
        DetectTool();
        UpdateSelectedTool();
    } else if (selectedTool) {
        // Another melee weapon is in use: the tint and the button are cleared.
        UnselectTool();
    }
}

// Keys and the pad: the recycle button is pressed by F, or the pad's Back (View) button, while
// it is shown.
void ToolRecycler::OnUpdate() {
    ui::Canvas* canvas = buttonUiInstance.get();
    // The enabled check also blocks the keys during a running recycle, since Uninstall hides the
    // canvas.
    if (!canvas || !canvas->enabled() || !selectedTool) return;
    if (Input::GetKeyDown(Key::F) || Input::GetGamepadButtonDown(GamepadButton::Back)) Uninstall();
}

void ToolRecycler::DetectTool() {
    Player* player = Player::Instance();
    if (!player) return;
    if (player->placingTool) {
        UnselectTool();
        return;
    }
    // With checking off, the current selection stays as it is.
    if (!checkingEnabled) return;
    Vec3 p = player->gameObject()->position();
    // A circle cast with no direction: every tool the circle overlaps, in the order made.
    std::vector<RaycastHit> hits =
        Physics::CircleCastAll(Vec2(p.x, p.y + 0.2f), detectRadius, Vec2(0, 0),
                               Physics::kMaxDistance, static_cast<uint32_t>(toolLayer));
    if (hits.empty()) {
        if (selectedTool) UnselectTool();
        return;
    }
    // Set by any tool in the circle, placed or not. If the circle holds only unplaced tools,
    // frameSelectedTool keeps its former value and the selection stands.
    Tool* lastSeen = nullptr;
    float nearest = std::numeric_limits<float>::infinity();
    for (const RaycastHit& hit : hits) {
        Collider* col = hit.collider;
        Tool* tool = col ? col->gameObject()->GetComponent<Tool>() : nullptr;
        if (!tool) continue;
        lastSeen = tool;
        if (!tool->placed) continue;
        Vec3 c = col->gameObject()->position();
        float d = std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y));
        // The strict comparison gives a tie to the tool found first.
        if (d < nearest) {
            nearest = d;
            frameSelectedTool = tool;
        }
    }
    if (!lastSeen) {
        UnselectTool();
        return;
    }
    // Selects on a change only; selecting the same tool each step would reset the flash to its
    // start.
    if (Tool* nearestTool = frameSelectedTool.get();
        nearestTool && nearestTool != selectedTool.get())
        SelectTool(nearestTool);
}

void ToolRecycler::SelectTool(Tool* tool) {
    // Must come before the sprite list is replaced, because UnselectTool uses that list to paint
    // the old tool white.
    if (selectedTool && selectedTool.get() != tool) UnselectTool();
    selectedTool = tool;
    selectedToolSprites.clear();
    if (!tool) return;
    for (SpriteRenderer* r : tool->gameObject()->GetComponentsInChildren<SpriteRenderer>(true))
        selectedToolSprites.emplace_back(r);
    spriteFlashFrame = 0;
    if (ui::Canvas* canvas = buttonUiInstance.get()) {
        // The position is taken once, on selection; the button does not follow a tool that moves
        // later.
        canvas->gameObject()->SetPosition(tool->RecyclePosition());
        canvas->SetEnabled(true);
    }
}

void ToolRecycler::UpdateSelectedTool() {
    if (!selectedTool || selectedToolSprites.empty()) return;
    // Counts seconds, not frames. With a flashDuration of 0.5 and a step of 0.02, the colour
    // position advances 0.04 per step, and the time returns to 0 once it reaches the duration.
    spriteFlashFrame += Time::fixedDeltaTime();
    Paint(selectedToolSprites, flashColor.Evaluate(spriteFlashFrame / flashDuration));
    if (spriteFlashFrame >= flashDuration) spriteFlashFrame = 0;
}

void ToolRecycler::UnselectTool() {
    if (selectedTool) Paint(selectedToolSprites, kWhite);
    frameSelectedTool = nullptr;
    selectedTool = nullptr;
    selectedToolSprites.clear();
    spriteFlashFrame = 0;
    if (ui::Canvas* canvas = buttonUiInstance.get()) canvas->SetEnabled(false);
}

void ToolRecycler::Uninstall() {
    if (recycling_ || !selectedTool) return;
    // Kept apart from selectedTool, which UnselectTool may clear during the delay; the tool chosen
    // at the press is the one removed.
    pressedTool_ = selectedTool;
    CampaignGame* game = CampaignGame::Instance();
    // No animation or delay in the playground or without a game.
    if (!game || game->isPlayground) {
        UninstallComplate();
        return;
    }
    recycling_ = true;
    if (ui::Canvas* canvas = buttonUiInstance.get()) canvas->SetEnabled(false);
    if (ui::EventSystem* events = ui::EventSystem::current()) events->ClearSelection();
    if (Player* player = game->player.get()) {
        player->releaseLeftHand = true;
        player->releaseRightHand = true;
        player->isPlacingItem = true;
        PlayerBody* body = player->body.get();
        if (Animator* animator = body ? body->animator.get() : nullptr)
            animator->SetTrigger("placeItem");
    }
    // Scheduled before the object is switched off. recycling_ is cleared when this call arrives,
    // so further presses are ignored until then.
    Invoke("UninstallComplate", kUninstallDelay);
    gameObject()->SetActive(false);  // the weapon is put away while the player bends down
}

void ToolRecycler::UninstallComplate() {
    // Cleared ahead of the early return, so a tool that vanished during the delay does not block
    // later recycling.
    recycling_ = false;
    Tool* tool = pressedTool_.get();
    pressedTool_ = nullptr;
    if (!tool) return;  // destroyed meanwhile: nothing comes back, and nothing else is taken
    CampaignGame* game = CampaignGame::Instance();
    // The playground keeps its own stage record, which a recycle leaves as it is.
    if (!(game && game->isPlayground)) RemoveStageEntryAt(tool->gameObject()->position());
    // Comes after the stage entry is removed, which needs the tool's position. The entry goes
    // whether or not the roll succeeds.
    RecycleItem(*tool);
    UnselectTool();
}

void ToolRecycler::PlayAt(const AudioClip* clip, GameObject* where) {
    if (!clip || !where) return;
    World& world = gameObject()->world();
    // The sound gets its own object because the tool is destroyed right after; it lives slightly
    // longer than the clip.
    GameObject* o = world.CreateObject("RecycleSound");
    o->SetPosition(where->position());
    auto* source = o->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->Play();
    world.Destroy(o, clip->length() + 0.1f);
}

void ToolRecycler::RecycleItem(Tool& tool) {
    CampaignGame* game = CampaignGame::Instance();
    const bool playground = game && game->isPlayground;
    // With a rate of 0.7, a draw of 0.4 succeeds and one of 0.9 fails.
    const bool success = recycleRate >= Random::Value();
    GameObject* object = tool.gameObject();
    if (!success && !playground) {
        tool.HitEffect();
        PlayAt(recycleFailSound, object);
    }
    // Read before Destroy, because the stock and the button search below still need it.
    const std::string name = tool.ItemName();
    if (success && !playground) PlayAt(recycleSound, object);
    object->world().Destroy(object);
    // A failed roll or the playground ends here: the tool is gone and nothing enters the stock.
    if (!success || playground || !game) return;

    auto& owned = DO::Campaign().availableItems;
    owned.push_back(name);
    // Keeps a single turret in stock: if one was owned, the push makes two and this takes one out
    // again.
    if (name == "Turret" && std::count(owned.begin(), owned.end(), name) >= 2)
        owned.erase(std::find(owned.begin(), owned.end(), name));

    GameObject* button = nullptr;
    if (GameObject* bar = game->itemListView.get())
        for (GameObject* child : bar->children())
            if (child->name() == name) {
                button = child;
                break;
            }
    // The bar has no button of this name, so one is built from the cached item. If the cache lacks
    // it too, the stock has still been updated.
    if (!button)
        if (Item* item = CampaignGame::itemCache.Find(name))
            button = ItemBar::AddItemButtonToListView(*game, item);
    if (!button) return;
    // Counted afresh from the list, not added to the shown number: two owned before the recycle
    // now show 3.
    int count = static_cast<int>(std::count(owned.begin(), owned.end(), name));
    if (count > 0)
        if (GameObject* image = button->Find("Image"))
            if (auto* i = image->GetComponent<ui::Image>()) i->color = kInStock;
    if (GameObject* text = button->Find("Count"))
        if (auto* t = text->GetComponent<ui::Text>()) t->SetText(std::to_string(count));
}

}  // namespace deadlanes
