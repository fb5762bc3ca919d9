/*
 * Finds one sprite for a catalogue entry and shows it through a new UI image under the holder. The
 * search result is settled before any object is created, so a failed call leaves the holder
 * unchanged.
 */
#include "campaign/item_picture.h"

#include "data/item.h"
#include "engine/core/world.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace deadlanes::item_picture {

namespace {

// The first sprite of the tree, parents before children: the body of a gun, the head of a suit.
const engine::Sprite* FirstSprite(const engine::GameObject* root) {
    if (!root) return nullptr;
    for (auto* r : root->GetComponentsInChildren<engine::SpriteRenderer>(true))
        if (r->sprite) return r->sprite;
    return nullptr;
}

}  // namespace

engine::GameObject* Add(const Item& item, engine::GameObject* holder) {
    if (!holder) return nullptr;
    const engine::Sprite* sprite = FirstSprite(item.gameObject());
    // The entry's own object goes first; the template is searched only when that has no sprite.
    if (!sprite) sprite = FirstSprite(item.template_.get());
    if (!sprite) return nullptr;
    engine::GameObject* picture =
        holder->world().CreateObject(item.CatalogueName() + "(Clone)", holder);
    auto* rect = picture->AddComponent<engine::ui::RectTransform>();
    // Anchors at opposite corners with no extra size make the picture follow the holder's size.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    auto* image = picture->AddComponent<engine::ui::Image>();
    image->sprite = sprite;
    image->preserveAspect = true;
    // Lets clicks reach the slot or row underneath.
    image->raycastTarget = false;
    return picture;
}

}  // namespace deadlanes::item_picture
