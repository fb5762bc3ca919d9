/*
 * Carries a street item from ghost to placed object to removal. OnCreated gathers the renderers
 * and collider, OnPlace turns the object into a ghost, and the trigger callbacks count overlaps to
 * decide placeable and the tint until Placed ends that phase. From then on Hurt can lower health
 * and call Die, which updates the saved campaign outside the playground and destroys the object
 * shortly after.
 */
#include "tools/tool.h"

#include <algorithm>
#include <cmath>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "player/player.h"
#include "player/player_body.h"
#include "weapons/thown_object.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Tool, void)

void Tool::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("health", health, Between(0, 1000000));
    v("spriteRenderers", spriteRenderers);
    v("col", col);
    v("colIsTrigger", colIsTrigger);
    v("placeable", placeable);
    v("onPlace", onPlace);
    v("placed", placed);
    v("damageable", damageable);
    v("hitEffect", hitEffect);
    v("thrownObject", thrownObject);
    v("usedItemName", usedItemName);
    v("onPlaceColor", onPlaceColor);
    v("contactCount", contactCount);
    v("holdOnHand", holdOnHand);
    v("recyclePivot", recyclePivot);
}

void Tool::RegisterMethods(MethodTable<Tool>& m) {
    m.Add("OnPlace", &Tool::OnPlace);
    m.Add("Placed", &Tool::Placed);
    m.Add("Cancel", &Tool::Cancel);
    m.Add("Hurt", &Tool::Hurt);
    m.Add("HitEffect", &Tool::HitEffect);
    m.Add("Die", &Tool::Die);
}

void Tool::OnCreated() {
    spriteRenderers.clear();
    for (SpriteRenderer* r : gameObject()->GetComponentsInChildren<SpriteRenderer>(true))
        spriteRenderers.emplace_back(r);
    col = gameObject()->GetComponent<Collider>();
    // Remembered before OnPlace can force the collider to be a trigger; Placed relies on it to
    // restore a solid one.
    colIsTrigger = col && col->isTrigger;
}

void Tool::OnFixedUpdate() {
    if (!holdOnHand) return;
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    PlayerBody* body = player ? player->body.get() : nullptr;
    GameObject* hand = body ? body->leftHandJoint.get() : nullptr;
    if (hand) gameObject()->SetPosition(hand->position());
}

bool Tool::IgnoredTag(const std::string& tag) {
    return tag == "Ground" || tag == "Pet" || tag == "PlayerRestrictedArea";
}

void Tool::OnTriggerEnter(Collider* other) {
    if (placed || !other || IgnoredTag(other->gameObject()->tag())) return;
    // Two overlapping colliders bring the count to 2; the first exit leaves 1 and the spot stays
    // blocked, the second reaches 0 and frees it.
    if (++contactCount < 1) return;
    placeable = false;
    // placeable is updated in any case, but the colour changes only while this object is the
    // ghost.
    if (col && col->isTrigger && onPlace) Tint(Color(1, 0, 0, 1));
}

void Tool::OnTriggerExit(Collider* other) {
    if (placed || !other || IgnoredTag(other->gameObject()->tag())) return;
    if (--contactCount > 0) return;
    placeable = true;
    if (col && col->isTrigger && onPlace) Tint(onPlaceColor);
}

void Tool::Tint(Color c) {
    for (auto& r : spriteRenderers)
        if (SpriteRenderer* s = r.get()) s->SetColor(c);
}

void Tool::OnPlace() {
    onPlace = true;
    if (col && !colIsTrigger) col->isTrigger = true;  // the ghost pushes nothing
    Tint(onPlaceColor);
}

void Tool::Placed() {
    onPlace = false;
    // From here the trigger callbacks return at once, so contactCount and placeable stay as they
    // were.
    placed = true;
    if (col && !colIsTrigger) col->isTrigger = false;
    Tint(Color(1, 1, 1, 1));
}

void Tool::Cancel() {
    // Time resumes even if no game object is found below.
    Time::SetTimeScale(1);
    GameObject* gameObj = gameObject()->world().Find("Game");
    CampaignGame* game = gameObj ? gameObj->GetComponent<CampaignGame>() : nullptr;
    if (game) ItemBar::CancelPlaceTools(*game);
}

float Tool::DayDamage(float damage, int day, bool playground) {
    if (playground) return damage;
    // The division is between integers: day 650 gives 3, so a bite of 10 does 30. The max lifts
    // the 0 of days below 200 to 1.
    return damage * static_cast<float>(std::max(day / 200, 1));
}

void Tool::Hurt(float damage) {
    if (!damageable || !placed || dying_) return;
    CampaignGame* game = CampaignGame::Instance();
    bool playground = game && game->isPlayground;
    // Without a running game the day comes from the saved campaign; the playground's 1 has no
    // effect, as DayDamage returns early there.
    int day = playground ? 1 : (game ? game->day : DO::Campaign().day);
    health -= DayDamage(damage, day, playground);
    HitEffect();
    if (health <= 0) Die();
}

void Tool::HitEffect() {
    GameObject* effect = hitEffect.get();
    if (!effect) return;
    World& world = gameObject()->world();
    GameObject* copy = world.Instantiate(effect, effect->position(), 0);
    // Switches on the copy and not the original, which may be inactive; the copy is removed after
    // 3 seconds.
    copy->SetActive(true);
    world.Destroy(copy, 3);
}

std::string Tool::ItemName() const {
    std::string name = gameObject()->name();
    static const std::string suffix = "(Clone)";
    // A loop, because a copy of a copy can carry the suffix twice: "Mine(Clone)(Clone)" becomes
    // "Mine".
    while (name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

Vec3 Tool::RecyclePosition() const {
    GameObject* pivot = recyclePivot.get();
    return pivot ? pivot->position() : gameObject()->position();
}

namespace {
// Removes the first match and leaves further equal names; an absent name changes nothing.
void RemoveOne(std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
}
}  // namespace

void Tool::Die() {
    // A dying tool is gone for the game: later bites and blasts in its last 0.1 s do nothing,
    // so its stage entry (and a spare of its kind) is never taken twice.
    if (dying_) return;
    dying_ = true;
    CampaignGame* game = CampaignGame::Instance();
    bool playground = game && game->isPlayground;
    if (!playground) {
        CampaignModel& campaign = DO::Campaign();
        Vec3 at = gameObject()->position();
        auto& stage = campaign.stageItems;
        for (auto it = stage.begin(); it != stage.end(); ++it) {
            float dx = it->pos.x - at.x, dy = it->pos.y - at.y;
            // Stage entries are recognised by place, not by name, so the tool has to stand within
            // 0.1 of its saved position. Depth is not compared.
            if (std::sqrt(dx * dx + dy * dy) >= 0.1f) continue;
            // Setting the tool down already took its item from the stock: a spare of the same
            // kind stays the player's. A turret's mounted gun is lost with the turret.
            if (!it->usedItemName.empty()) RemoveOne(campaign.availableItems, it->usedItemName);
            // Erasing invalidates the iterator, so the loop must break right after it.
            stage.erase(it);
            break;
        }
        if (gameObject()->name() == "Turret(Clone)" && game && game->itemListView) {
            for (GameObject* child : game->itemListView->children())
                if (child->name() == "Turret") gameObject()->world().Destroy(child);
        }
    }
    gameObject()->world().Destroy(gameObject(), 0.1f);
}

}  // namespace deadlanes
