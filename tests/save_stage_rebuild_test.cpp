// The saved street rebuilt at the start of a day, on the real game scene: what the placing could
// have made stands again as it was; tools piled on one spot or far off the street are taken off
// with a bounded number of lines and go back among the owned items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/stage_rebuild.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/physics/collider.h"
#include "engine/platform/log.h"
#include "support/items_scene.h"
#include "tools/tool.h"

using namespace deadlanes;
using engine::Vec2;

namespace {

class StageRebuild : public deadlanes::testing::ItemsScene {
  protected:
    struct Result {
        std::vector<StageItem> stage;  // the record after the rebuild
        int built = 0;                 // tools standing on the street
        int ownedMines = 0, ownedRoadblocks = 0;
        std::vector<std::string> lines;  // what the rebuild said
    };
    // A campaign on disk with this street, then the day opened on it (a new run).
    Result Rebuilt(const std::vector<StageItem>& stage) {
        world.reset();
        DO::Reset();
        CampaignModel c = DO::Campaign();
        c.day = 2;
        c.stageItems = stage;
        c.availableItems = {"M686"};
        EXPECT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        DO::Reset();
        Result r;
        {
            engine::LogCapture log;
            Open();
            std::string text = log.Text();
            for (size_t at = 0; (at = text.find("The street", at)) != std::string::npos; ++at)
                r.lines.push_back(text.substr(at, text.find('\n', at) - at));
        }
        r.stage = DO::Campaign().stageItems;
        for (engine::GameObject* o : world->FindGameObjectsWithTag("Player"))
            r.built += o->GetComponent<Tool>() != nullptr;
        for (const std::string& n : DO::Campaign().availableItems) {
            r.ownedMines += n == "ClaymoreMine";
            r.ownedRoadblocks += n == "Roadblock";
        }
        return r;
    }
};

TEST_F(StageRebuild, WhatPlacingAllowsStandsAgainAndTheRestIsTakenOffWithAFewLines) {
    const Vec2 spot(-2, -1.2f);
    std::vector<StageItem> pile(300, StageItem{"ClaymoreMine", spot, ""});
    std::vector<StageItem> far(5000, StageItem{"ClaymoreMine", {1e30f, -1.2f}, ""});
    // Roadblocks are 0.4 wide: 0.5 apart they stand side by side, 0.3 apart they overlap.
    std::vector<StageItem> street = {{"ClaymoreMine", spot, ""},
                                     {"Roadblock", {1, -1}, ""},
                                     {"Roadblock", {1.5f, -1}, ""},
                                     {"SpikeBarrier", {4, -1.8f}, ""},
                                     {"CheckPoint", {8, -1}, ""}};
    std::vector<StageItem> close = {{"Roadblock", {1, -1}, ""}, {"Roadblock", {1.3f, -1}, ""}};
    std::vector<StageItem> offLane = {
        {"Roadblock", {1, -1}, ""}, {"Roadblock", {2, 40}, ""}, {"Roadblock", {-900, -1}, ""}};
    const struct {
        const char* what;
        const std::vector<StageItem>& stage;
        size_t kept;
        int ownedMines, ownedRoadblocks;
        size_t lines;
        const char* says;
    } cases[] = {
        {"a street the placing made", street, 5, 0, 0, 0, ""},
        {"300 mines on one spot", pile, 1, 299, 0, 11,
         "The street: the placed ClaymoreMine at (-2, -1.2) is taken off: it overlaps the "
         "ClaymoreMine at (-2, -1.2), which stands there first; it is back among the owned "
         "items, to be placed again."},
        {"two roadblocks 0.3 apart", close, 1, 0, 1, 1,
         "The street: the placed Roadblock at (1.3, -1) is taken off: it overlaps the Roadblock "
         "at (1, -1)"},
        {"off the lanes and past the street's start", offLane, 1, 0, 2, 2,
         "The street: the placed Roadblock at (2, 40) is taken off: it stands outside the street"},
        // Cut to 500 when the record is read, then all of them off the street.
        {"5000 mines at x = 1e30", far, 0, 500, 0, 11,
         "The street: the placed ClaymoreMine at (1e+30, -1.2) is taken off: it stands outside "
         "the street"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = Rebuilt(c.stage);
        EXPECT_EQ(r.stage.size(), c.kept);
        EXPECT_EQ(r.built, static_cast<int>(c.kept));
        EXPECT_EQ(r.ownedMines, c.ownedMines);
        EXPECT_EQ(r.ownedRoadblocks, c.ownedRoadblocks);
        ASSERT_EQ(r.lines.size(), c.lines);
        if (c.lines > 0) EXPECT_EQ(r.lines[0].rfind(c.says, 0), 0u) << r.lines[0];
        if (c.lines == 11) EXPECT_NE(r.lines[10].find(" more placed items"), std::string::npos);
        // The day goes on.
        Seconds(0.5f);
        EXPECT_NE(Game(), nullptr);
    }
}

TEST(StageRebuildShapes, OverlapMeansMoreThanTouching) {
    using engine::ShapePiece;
    auto box = [](float x, float y, float w, float h) {
        ShapePiece p;
        p.points = {{x - w / 2, y - h / 2},
                    {x + w / 2, y - h / 2},
                    {x + w / 2, y + h / 2},
                    {x - w / 2, y + h / 2}};
        return std::vector<ShapePiece>{p};
    };
    auto circle = [](float x, float y, float r) {
        ShapePiece p;
        p.kind = ShapePiece::Kind::Circle;
        p.points = {{x, y}};
        p.radius = r;
        return std::vector<ShapePiece>{p};
    };
    const struct {
        std::vector<ShapePiece> a, b;
        bool overlap;
    } cases[] = {
        {box(0, 0, 0.4f, 0.4f), box(0.3f, 0, 0.4f, 0.4f), true},
        {box(0, 0, 0.4f, 0.4f), box(0.4f, 0, 0.4f, 0.4f), false},   // side by side
        {box(0, 0, 0.4f, 0.4f), box(0, 0, 0.4f, 0.4f), true},       // one spot
        {box(0, 0, 1, 0.2f), box(0.2f, 0.05f, 0.1f, 0.05f), true},  // one inside the other
        {circle(0, 0, 0.45f), box(0.5f, 0, 0.2f, 0.2f), true},
        {circle(0, 0, 0.45f), box(0.6f, 0, 0.2f, 0.2f), false},
        // A box's corner beside the circle: the boxes around them meet, the shapes do not.
        {circle(0, 0, 0.45f), box(0.45f, 0.45f, 0.2f, 0.2f), false},
        {circle(0, 0, 0.1f), circle(0.15f, 0, 0.1f), true},
        {circle(0, 0, 0.1f), circle(0.2f, 0, 0.1f), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stage_rebuild::Overlap(c.a, c.b), c.overlap);
        EXPECT_EQ(stage_rebuild::Overlap(c.b, c.a), c.overlap);
    }
}

}  // namespace

TEST_F(StageRebuild, APlaygroundPileIsTakenOffWithoutTouchingTheCampaign) {
    PlaygroundModel p;
    p.stageItems.assign(3, StageItem{"Roadblock", {1, -1}, ""});
    ASSERT_TRUE(SaveLoad::SaveString("Playground", p.ToJson()));
    DO::Reset();
    engine::LogCapture log;
    Open(engine::RenderBackend::None, {}, "PlaygroundGame");
    EXPECT_EQ(DO::Playground().stageItems.size(), 1u);
    EXPECT_TRUE(
        log.Contains("The street: the placed Roadblock at (1, -1) is taken off: it overlaps"))
        << log.Text();
    EXPECT_FALSE(log.Contains("owned items")) << log.Text();
    EXPECT_FALSE(SaveLoad::Exists("Campaign"));
}
