/*
 * Hands the object's SortingGroup and height to SortInFrontOfLane late in the frame, so that moves
 * made in OnUpdate already count.
 */
#include "animals/companion_sorting.h"

#include "engine/core/game_object.h"
#include "engine/render/sorting_group.h"
#include "tools/lane_sorting.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CompanionSorting, void)

void CompanionSorting::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
}

void CompanionSorting::OnLateUpdate() {
    SortInFrontOfLane(GetComponent<engine::SortingGroup>(), gameObject()->position().y);
}

}  // namespace deadlanes
