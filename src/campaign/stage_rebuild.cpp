/*
 * Instantiates the tools of a saved stage again and sorts out the entries that cannot stand.
 * Rebuild walks the record in list order and checks each entry against the limit, the street's
 * bounds and the colliders of the tools already standing. What passes is armed if it is a turret,
 * told it is placed, and adds its own colliders for later entries to be checked against. Refused
 * entries are just noted during the walk, and TakeOff removes them from the record afterwards. The
 * geometry helpers work on convex pieces in world space.
 */
#include "campaign/stage_rebuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/item.h"
#include "data/record_check.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "tools/tool.h"
#include "tools/turret.h"
#include "weapons/weapon.h"

namespace deadlanes::stage_rebuild {

using engine::ShapePiece;
using engine::Vec2;

namespace {

// Overlaps of less than this (a hundredth of a millimetre) count as touching.
constexpr float kTouch = 1e-5f;
// How far beside the walked stretch and the outer lanes a tool may still stand.
constexpr float kMargin = 1;

// The range of the pieces' points along an axis (circles add their radius).
void Project(const ShapePiece& p, Vec2 axis, float& lo, float& hi) {
    lo = 1e38f;
    hi = -1e38f;
    for (Vec2 q : p.points) {
        float d = engine::Dot(q, axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    if (p.kind == ShapePiece::Kind::Circle) {
        // Dot products grow with the axis's length, so the radius is scaled to match.
        float r = p.radius * axis.Length();
        lo -= r;
        hi += r;
    }
}

// Separating axes: the edge normals of a polygon or segment.
void Axes(const ShapePiece& p, std::vector<Vec2>& out) {
    const auto& pts = p.points;
    if (p.kind == ShapePiece::Kind::Circle || pts.size() < 2) return;
    std::size_t edges = pts.size() == 2 ? 1 : pts.size();
    for (std::size_t i = 0; i < edges; ++i) {
        Vec2 e = pts[(i + 1) % pts.size()] - pts[i];
        // Unit length makes the overlap along the axis a true distance, as the comparison with
        // kTouch needs; an edge of no length has no direction and is skipped.
        if (e.Length() > 0) out.push_back(Vec2(-e.y, e.x) * (1.0f / e.Length()));
    }
}

// The point of a polygon's or segment's outline nearest to c, and whether c lies inside.
Vec2 Nearest(const ShapePiece& p, Vec2 c, bool& inside) {
    // The piece needs at least one point, since the search starts from the first. It takes three
    // or more points to hold c inside.
    const auto& pts = p.points;
    inside = pts.size() >= 3;
    float sign = 0;
    Vec2 best = pts.front();
    float bestD = 1e38f;
    std::size_t edges = pts.size() == 2 ? 1 : pts.size();
    for (std::size_t i = 0; i < edges; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
        Vec2 ab = b - a;
        float len2 = engine::Dot(ab, ab);
        // For an edge from (0,0) to (4,0) and c at (6,3), t is 24/16 = 1.5, clamped to 1, so the
        // nearest point is the end (4,0).
        float t = len2 > 0 ? std::clamp(engine::Dot(c - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        Vec2 q = a + ab * t;
        float d = (c - q).Length();
        if (d < bestD) {
            bestD = d;
            best = q;
        }
        // c is inside when it lies on the same side of every edge, whichever way round the points
        // run. A point exactly on an edge's line does not count as inside; the caller's distance
        // test covers an edge it touches.
        float side = engine::Cross(ab, c - a);
        if (pts.size() >= 3) {
            if (sign == 0) sign = side;
            if (side * sign < 0 || side == 0) inside = false;
        }
    }
    return best;
}

// Two circles compare their distance with their radii, a circle and an outline use the nearest
// point, and the rest are tested on separating axes. That last test needs convex pieces: one axis
// on which the ranges do not overlap proves them apart.
bool PieceOverlap(const ShapePiece& a, const ShapePiece& b) {
    using Kind = ShapePiece::Kind;
    if (a.points.empty() || b.points.empty()) return false;
    if (a.kind == Kind::Circle && b.kind == Kind::Circle)
        return (a.points[0] - b.points[0]).Length() < a.radius + b.radius - kTouch;
    if (a.kind == Kind::Circle || b.kind == Kind::Circle) {
        const ShapePiece& circle = a.kind == Kind::Circle ? a : b;
        const ShapePiece& other = a.kind == Kind::Circle ? b : a;
        bool inside = false;
        Vec2 q = Nearest(other, circle.points[0], inside);
        // A small circle deep in a big polygon is farther from the outline than its radius, so the
        // distance alone would miss it.
        return inside || (circle.points[0] - q).Length() < circle.radius - kTouch;
    }
    std::vector<Vec2> axes;
    Axes(a, axes);
    Axes(b, axes);
    for (Vec2 axis : axes) {
        float aLo, aHi, bLo, bHi;
        Project(a, axis, aLo, aHi);
        Project(b, axis, bLo, bHi);
        // Ranges 0 to 2 and 1.5 to 3 share 0.5 and go on to the next axis; 0 to 2 and 2 to 3 share
        // 0, which is touching, and end the search.
        if (std::min(aHi, bHi) - std::max(aLo, bLo) <= kTouch) return false;
    }
    return !axes.empty();
}

// One collider of a tool already rebuilt.
struct Shape {
    std::vector<ShapePiece> pieces;
    engine::Bounds box;
    int layer = 0;
    std::size_t owner = 0;  // index of its stage item
};

engine::Bounds BoxOf(const std::vector<ShapePiece>& pieces) {
    Vec2 lo(1e38f, 1e38f), hi(-1e38f, -1e38f);
    for (const ShapePiece& p : pieces)
        for (Vec2 q : p.points) {
            float r = p.kind == ShapePiece::Kind::Circle ? p.radius : 0.0f;
            lo = Vec2(std::min(lo.x, q.x - r), std::min(lo.y, q.y - r));
            hi = Vec2(std::max(hi.x, q.x + r), std::max(hi.y, q.y + r));
        }
    return engine::Bounds::FromMinMax(lo, hi);
}

// The world matrix brings the pieces of different tools into one space, without which they could
// not be compared.
std::vector<ShapePiece> PiecesOf(const engine::Collider& c) {
    std::vector<ShapePiece> pieces;
    c.GetPieces(c.gameObject()->worldMatrix(), pieces);
    return pieces;
}

// What the placing's overlap rule skips (a ghost may stand over these).
bool IgnoredTag(const std::string& tag) {
    return tag == "Ground" || tag == "Pet" || tag == "PlayerRestrictedArea";
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string Short(const std::string& s) {
    return s.size() <= 40 ? s : s.substr(0, 40) + "...";
}

// A saved turret's gun: a copy of the entry's weapon mounted, the firing area on. A name the
// catalogue does not hold as a firearm leaves the turret standing unarmed, with a line.
void MountSaved(Turret& turret, const StageItem& entry) {
    Item* item = CampaignGame::itemCache.Find(entry.usedItemName);
    engine::GameObject* prefab = item ? item->template_.get() : nullptr;
    engine::World& world = turret.gameObject()->world();
    engine::GameObject* gun =
        prefab ? world.Instantiate(prefab, turret.gameObject()->position(), 0.0f) : nullptr;
    Weapon* weapon = gun ? gun->GetComponent<Weapon>() : nullptr;
    if (!weapon) {
        // The weapon is looked for on the copy, so a copy that turns out to have none has to be
        // removed again here.
        if (gun) world.DestroyImmediate(gun);
        engine::Log::Warning("The street: the placed Turret at (" + Num(entry.pos.x) + ", " +
                             Num(entry.pos.y) + ") stands unarmed: its weapon \"" +
                             Short(entry.usedItemName) +
                             "\" is not a firearm of the item catalogue (content/Items/).");
        return;
    }
    gun->SetActive(true);
    turret.AddWeapon(weapon);
    if (engine::Collider* area = turret.fireTrigger.get()) area->SetEnabled(true);
}

}  // namespace

bool Overlap(const std::vector<ShapePiece>& a, const std::vector<ShapePiece>& b) {
    // One overlapping pair is enough; an empty set overlaps nothing.
    for (const ShapePiece& p : a)
        for (const ShapePiece& q : b)
            if (PieceOverlap(p, q)) return true;
    return false;
}

Street StreetOf(const CampaignGame& game) {
    Street s;
    if (Player* p = game.player.get()) {
        // The limits may come in either order: 20 and -20 still give -21 to 21.
        s.minX = std::min(p->MinMoveX, p->MaxMoveX) - kMargin;
        s.maxX = std::max(p->MinMoveX, p->MaxMoveX) + kMargin;
    }
    bool any = false;
    for (const auto& lane : Ground::groundColliders) {
        engine::GameObject* g = lane.get();
        if (!g) continue;
        float y = g->position().y;
        // The first lane replaces the unbounded default, which min and max would otherwise never
        // leave. Lanes at y -3 and -1 give -4 to 0.
        s.minY = any ? std::min(s.minY, y - kMargin) : y - kMargin;
        s.maxY = any ? std::max(s.maxY, y + kMargin) : y + kMargin;
        any = true;
    }
    return s;
}

namespace {

// The stage items that could not be set down are taken off the record, each named in the log (up
// to a few); in the campaign the item goes back to the owned ones while there is room.
void TakeOff(std::vector<StageItem>& items,
             const std::vector<std::pair<std::size_t, std::string>>& dropped, bool playground) {
    std::vector<std::string>* owned = playground ? nullptr : &DO::Campaign().availableItems;
    int returned = 0;
    for (std::size_t n = 0; n < dropped.size(); ++n) {
        const StageItem& s = items[dropped[n].first];
        bool back = owned && owned->size() < RecordLimits::maxOwnedItems;
        if (back) {
            owned->push_back(s.name);
            if (!s.usedItemName.empty()) owned->push_back(s.usedItemName);
            ++returned;
        }
        if (static_cast<int>(n) < kNamedDrops)
            engine::Log::Warning(
                "The street: the placed " + Short(s.name) + " at (" + Num(s.pos.x) + ", " +
                Num(s.pos.y) + ") is taken off: " + dropped[n].second +
                (back ? "; it is back among the owned items, to be placed again" : "") + ".");
    }
    // With 13 dropped, ten are named and this line counts 3; the returned figure covers all 13.
    if (static_cast<int>(dropped.size()) > kNamedDrops)
        engine::Log::Warning("The street: " + std::to_string(dropped.size() - kNamedDrops) +
                             " more placed items are taken off for the same reasons (" +
                             std::to_string(returned) + " of all " +
                             std::to_string(dropped.size()) + " are back among the owned items).");
    // The indices belong to the full list, so entries are marked first and erased in one pass;
    // erasing one by one would shift the rest. The predicate relies on being asked once for each
    // entry, in order.
    std::vector<bool> gone(items.size(), false);
    for (const auto& d : dropped) gone[d.first] = true;
    std::size_t at = 0;
    std::erase_if(items, [&](const StageItem&) { return gone[at++]; });
}

}  // namespace

float Rebuild(CampaignGame& game) {
    const bool playground = game.isPlayground;
    auto& items = playground ? DO::Playground().stageItems : DO::Campaign().stageItems;
    engine::World& world = game.gameObject()->world();
    const Street street = StreetOf(game);
    std::vector<Shape> shapes;
    std::vector<std::pair<std::size_t, std::string>> dropped;  // stage item, why
    float checkpointX = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const StageItem& stageItem = items[i];
        // The place in the list counts, not the number of tools standing, so refused or unknown
        // entries use up places too.
        if (i >= RecordLimits::maxStageItems) {
            dropped.emplace_back(i, "it is beyond the " +
                                        std::to_string(RecordLimits::maxStageItems) +
                                        " tools a street holds");
            continue;
        }
        if (!street.Contains(stageItem.pos)) {
            dropped.emplace_back(i, "it stands outside the street (x " + Num(street.minX) + " to " +
                                        Num(street.maxX) + ", y " + Num(street.minY) + " to " +
                                        Num(street.maxY) + ")");
            continue;
        }
        Item* item = CampaignGame::itemCache.Find(stageItem.name);
        engine::GameObject* prefab = item ? item->template_.get() : nullptr;
        if (!prefab) {
            // One unknown name costs that entry only: the rest of the street stands, and the
            // record keeps the entry as it was.
            engine::Log::Error("The street: the placed item \"" + Short(stageItem.name) +
                               "\" at (" + Num(stageItem.pos.x) + ", " + Num(stageItem.pos.y) +
                               ") is not in the item catalogue (content/Items/) and is left out; "
                               "the other items are rebuilt.");
            continue;
        }
        engine::GameObject* copy =
            world.Instantiate(prefab, engine::Vec3(stageItem.pos.x, stageItem.pos.y, 0), 0.0f);
        if (!copy) continue;
        // A copy without a Tool, or whose Tool has no collider set, skips the overlap test, yet it
        // still stands and its colliders block later entries.
        Tool* tool = copy->GetComponent<Tool>();
        // The overlap rule of placing: the tool's own collider may not overlap what stands there.
        if (engine::Collider* own = tool ? tool->col.get() : nullptr) {
            std::vector<ShapePiece> mine = PiecesOf(*own);
            engine::Bounds box = BoxOf(mine);
            const int layer = copy->layer();
            // The box test comes first because it is cheap and rules out distant tools; layers set
            // to ignore each other may overlap freely.
            auto hit = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
                return s.box.Intersects(box) &&
                       !engine::Physics::GetIgnoreLayerCollision(layer, s.layer) &&
                       Overlap(mine, s.pieces);
            });
            if (hit != shapes.end()) {
                const StageItem& other = items[hit->owner];
                dropped.emplace_back(i, "it overlaps the " + Short(other.name) + " at (" +
                                            Num(other.pos.x) + ", " + Num(other.pos.y) +
                                            "), which stands there first");
                // The copy goes before Placed is called and before its colliders are recorded, so
                // a refused tool blocks no later entry.
                world.DestroyImmediate(copy);
                continue;
            }
        }
        // Reached just by entries that stay, so a refused checkpoint does not count. The maximum
        // starts from 0, so a checkpoint at a negative x leaves the result 0.
        if (stageItem.name == "CheckPoint") checkpointX = std::max(checkpointX, stageItem.pos.x);
        if (stageItem.name == "Turret")
            if (Turret* turret = copy->GetComponent<Turret>()) MountSaved(*turret, stageItem);
        if (tool) tool->Placed();
        // Read after the gun is mounted and Placed has run, so the list reflects the colliders as
        // those steps leave them.
        for (engine::Collider* c : copy->GetComponentsInChildren<engine::Collider>()) {
            if (!c->enabled() || IgnoredTag(c->gameObject()->tag())) continue;
            Shape s;
            s.pieces = PiecesOf(*c);
            s.box = BoxOf(s.pieces);
            s.layer = c->gameObject()->layer();
            s.owner = i;
            shapes.push_back(std::move(s));
        }
    }
    if (dropped.empty()) return checkpointX;

    // Left until the walk is over: stageItem, each shape's owner and the noted indices all refer
    // to the list as it was.
    TakeOff(items, dropped, playground);
    return checkpointX;
}

}  // namespace deadlanes::stage_rebuild
