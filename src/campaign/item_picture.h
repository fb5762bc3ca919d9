#pragma once
// The picture of a catalogue entry in a UI holder (the slots and rows of the prepare screen and
// the shop): a UI image of the entry's main sprite, kept to its proportions. The entry itself is
// not copied into the menu: a weapon or a pet would come alive there with its sounds and hooks.
namespace engine {
class GameObject;
}

namespace deadlanes {

class Item;

namespace item_picture {

// Adds the picture as the holder's last child, filling it; nullptr when the entry has no sprite.
engine::GameObject* Add(const Item& item, engine::GameObject* holder);

}  // namespace item_picture
}  // namespace deadlanes
