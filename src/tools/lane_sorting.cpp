/*
 * Turns a height into a drawing order through its nearest lane.
 */
#include "tools/lane_sorting.h"

#include "engine/render/sorting_group.h"
#include "hazards/ground.h"

namespace deadlanes {

int OrderInFrontOfLane(float y, int fallback) {
    int lane = Ground::NearestLane(y);  // 0 for lane 1
    // Index 0 gives 4, between lane 1's zombies at 3 and lane 2's at 5.
    return lane < 0 ? fallback : 2 * (lane + 1) + 2;
}

void SortInFrontOfLane(engine::SortingGroup* group, float y) {
    if (!group) return;
    int order = OrderInFrontOfLane(y, group->sortingOrder);
    if (group->sortingOrder != order) group->sortingOrder = order;
}

}  // namespace deadlanes
