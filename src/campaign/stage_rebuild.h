#pragma once
// Rebuilding the placed tools of a saved stage at the start of a day. A record can hold what
// the placing never makes (a file edited by hand or imported): tools piled on one spot, or far
// off the street. Such a tool is taken off the stage with one line (at most a few lines in
// all), and in the campaign it goes back into the owned items so the player can place it
// again; the rest are built as they were placed.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class GameObject;
struct ShapePiece;
}  // namespace engine

namespace deadlanes {

class CampaignGame;

namespace stage_rebuild {

// Where a tool can have been set down: the stretch of street the player walks, across the
// lanes, with a margin. An axis with nothing to go by (no player, no lanes) is unbounded.
struct Street {
    float minX = -1e30f, maxX = 1e30f, minY = -1e30f, maxY = 1e30f;
    bool Contains(engine::Vec2 p) const {
        return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY;
    }
};
Street StreetOf(const CampaignGame& game);

// Whether two sets of convex pieces (in one space) overlap by more than touching.
bool Overlap(const std::vector<engine::ShapePiece>& a, const std::vector<engine::ShapePiece>& b);

// The stage of the game's record (campaign or playground) rebuilt: every stage item in list
// order, as the day start does it; returns the largest x of the checkpoints (0 without one).
float Rebuild(CampaignGame& game);

// At most this many lines name taken-off tools one by one; one more line counts the rest.
inline constexpr int kNamedDrops = 10;

}  // namespace stage_rebuild
}  // namespace deadlanes
