#pragma once
#include <string>

#include "engine/core/math.h"

namespace deadlanes {

// One item placed on the street, kept in the campaign and playground records.
struct StageItem {
    std::string name;          // catalogue name of the placed item
    engine::Vec2 pos;          // world position where it was placed
    std::string usedItemName;  // a turret's mounted weapon; otherwise empty

    // The stored members, in the order they are written.
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("name", self.name);
        v("pos", self.pos);
        v("usedItemName", self.usedItemName);
    }

    bool operator==(const StageItem&) const = default;
};

}  // namespace deadlanes
