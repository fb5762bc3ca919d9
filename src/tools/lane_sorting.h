#pragma once
// The part of a ground tool that zombies stand in (the saw's blade and housing, the front row of
// spikes) is drawn over the zombies of the tool's own lane and under those of nearer lanes.
namespace engine {
class SortingGroup;
}

namespace deadlanes {

// The drawing order just over the zombies of the lane nearest the height y (they draw at
// 2 x lane + 1, lane 1 the farthest); `fallback` without lanes.
int OrderInFrontOfLane(float y, int fallback);
// Gives `group` that order for the tool standing at height y; nothing when it has it already.
void SortInFrontOfLane(engine::SortingGroup* group, float y);

}  // namespace deadlanes
