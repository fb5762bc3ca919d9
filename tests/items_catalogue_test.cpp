// The item catalogue: localized titles (also of copies), the lookup's order and its one build
// per run, gold packs, the shop's order, and the content check of the real catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/campaign_game.h"
#include "data/item.h"
#include "data/item_catalogue.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/text/localization.h"
#include "support/game_content.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Runs each test on a world of its own with a small English term table, so that items get their
// titles the way the game does. The table is static and outlives the world, so it is cleared both
// before and after a test; otherwise terms would leak into the next one. AddItem fills the world's
// content, and the tests then ask Item and ItemCatalogue about it.
struct Catalogue : ::testing::Test {
    World world;
    void SetUp() override {
        Localization::Clear();
        std::vector<std::string> errors;
        // Only Roadblock has terms; an item of another name shows its own title and description
        // fields.
        ASSERT_TRUE(Localization::LoadTable("en.json", R"({"terms": {
            "Item/Roadblock": "Roadblock", "Item/RoadblockDesc": "Stops them for a while."}})",
                                            errors));
        Localization::SetLanguage("en");
    }
    void TearDown() override { Localization::Clear(); }
    // The fields are spliced in behind the type, so they must be at least one JSON member without
    // a trailing comma. AddItem("Alpha", "inGamePriority": 1) yields a component { "type": "Item",
    // "inGamePriority": 1 } in the template Items/Alpha.
    Item* AddItem(const std::string& name, const std::string& fields) {
        GameObject* t = world.content().AddTemplateText(
            "Items/" + name, R"({ "name": ")" + name + R"(", "components": [ { "type": "Item", )" +
                                 fields + " } ] }");
        return t ? t->GetComponent<Item>() : nullptr;
    }
    // Keeps the order in which the cache hands out its entries, since that order is what the
    // lookup test compares.
    std::vector<std::string> CacheOrder() {
        std::vector<std::string> names;
        for (auto& [name, item] : CampaignGame::itemCache.entries()) names.push_back(name);
        return names;
    }
};

}  // namespace

TEST_F(Catalogue, TitleUsesTheTermOfTheNameWithoutTheCloneSuffix) {
    Item* roadblock =
        AddItem("Roadblock", R"("title": "fallback", "description": "old", "itemType": 3)");
    Item* spikes =
        AddItem("SpikeBarrier", R"("title": "Spikes", "description": "Sharp", "itemType": 3)");
    ASSERT_TRUE(roadblock && spikes);
    // The terms win over the item's own "fallback" and "old".
    EXPECT_EQ(roadblock->Title(), "Roadblock");
    EXPECT_EQ(roadblock->Description(), "Stops them for a while.");
    EXPECT_EQ(spikes->Title(), "Spikes") << "no term: the fallback title";
    EXPECT_EQ(spikes->Description(), "Sharp");

    // Instantiate adds "(Clone)" to the name. Without stripping, the copy would look for the term
    // "Item/Roadblock(Clone)", find none and show "fallback".
    GameObject* copy = world.Instantiate(roadblock->gameObject(), Vec3(), 0);
    ASSERT_EQ(copy->name(), "Roadblock(Clone)");
    EXPECT_EQ(copy->GetComponent<Item>()->Title(), "Roadblock");
    EXPECT_EQ(copy->GetComponent<Item>()->CatalogueName(), "Roadblock");
    // A copy of a copy carries the suffix twice, and both go; the next check shows that only a
    // suffix at the end counts.
    EXPECT_EQ(Item::StripClone("Roadblock(Clone)(Clone)"), "Roadblock");
    EXPECT_EQ(Item::StripClone("(Clone)Roadblock"), "(Clone)Roadblock");
}

TEST_F(Catalogue, LookupIsByDescendingPriorityWithTiesInFolderOrderAndBuiltOnce) {
    AddItem("Alpha", R"("inGamePriority": 1)");
    AddItem("Bravo", R"("inGamePriority": 5)");
    AddItem("Charlie", R"("inGamePriority": 1)");
    AddItem("Delta", R"("inGamePriority": 5)");
    AddItem("Echo", R"("inGamePriority": 0)");
    ItemCatalogue::BuildItemCache(world);
    // Priorities 5, 5, 1, 1, 0. Bravo before Delta and Alpha before Charlie are ties, which a sort
    // that doesn't keep equal entries in order could swap.
    const std::vector<std::string> expected{"Bravo", "Delta", "Alpha", "Charlie", "Echo"};
    EXPECT_EQ(CacheOrder(), expected);

    // A second scene start in the same run: a new entry in the folder changes nothing.
    AddItem("Foxtrot", R"("inGamePriority": 9)");
    // With priority 9, Foxtrot would come first if this call built the cache again.
    ItemCatalogue::BuildItemCache(world);
    EXPECT_EQ(CacheOrder(), expected);
    EXPECT_EQ(CampaignGame::itemCache.size(), 5u);
    EXPECT_EQ(ItemCatalogue::Get("Bravo")->gameObject()->name(), "Bravo");
    EXPECT_EQ(ItemCatalogue::Get("Foxtrot"), nullptr);
}

// The whole title has to be a plain number that fits an int: "25x" gives 0 and not 25, and
// 99999999999 is beyond the 32-bit limit of 2147483647, so it gives 0 as well.
TEST_F(Catalogue, GoldPackGivesTheNumberOfItsTitle) {
    const struct {
        const char* title;
        int gold;
    } cases[] = {{"250", 250}, {"1000", 1000}, {"", 0}, {"25x", 0}, {"-5", 0}, {"99999999999", 0}};
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case a template path of its own, Gold0 to Gold5, as they share
        // one world.
        Item* pack = AddItem("Gold" + std::to_string(n++),
                             std::string(R"("itemType": 6, "title": ")") + c.title + "\"");
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->GoldAmount(), c.gold) << "title \"" << c.title << "\"";
    }
}

// The day decides first, so B at 900 on day 1 comes before C at 50 on day 5. Within day 5 the
// cheaper C precedes A, and B and D, equal in both, stay as given.
TEST_F(Catalogue, ShopOrderIsByDayThenCostKeepingTies) {
    std::vector<Item*> items{AddItem("A", R"("buyableAfterDay": 5, "cost": 100)"),
                             AddItem("B", R"("buyableAfterDay": 1, "cost": 900)"),
                             AddItem("C", R"("buyableAfterDay": 5, "cost": 50)"),
                             AddItem("D", R"("buyableAfterDay": 1, "cost": 900)")};
    std::vector<std::string> names;
    for (Item* i : ItemCatalogue::SortForShop(items)) names.push_back(i->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "D", "C", "A"}));
}

TEST_F(Catalogue, CheckNamesEachBrokenEntryWithItsFile) {
    AddItem("Roadblock", R"("itemType": 3)");                 // no template
    AddItem("Grenade", R"("itemType": 0, "template": "/")");  // a tool the game throws
    AddItem("Gold50", R"("itemType": 6, "title": "fifty")");  // not a number
    AddItem("Extra", R"("itemType": 4, "quantity": 0)");      // never adds anything
    // Gold prices: cost / 100 in whole numbers, so only a cost of 1 to 99 rounds to nothing.
    AddItem("Cheap", R"("itemType": 3, "template": "/", "cost": 99)");
    // 100 / 100 is 1, the lowest cost that still gives a gold price.
    AddItem("Hundred", R"("itemType": 3, "template": "/", "cost": 100)");
    AddItem("Free", R"("itemType": 3, "template": "/", "cost": 0)");
    AddItem("Unlisted", R"("itemType": 3, "template": "/", "cost": 50, "showable": false)");
    AddItem("Gold5", R"("itemType": 6, "title": "5", "cost": 50)");  // sold for money only
    std::vector<std::string> problems = ItemCatalogue::Check(world);
    // Both texts must stand in the same problem, so a file named in one message and a field named
    // in another don't count as a match.
    auto has = [&](const std::string& a, const std::string& b) {
        for (auto& p : problems)
            if (p.find(a) != std::string::npos && p.find(b) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("content/Items/Roadblock.json", "\"template\""));
    EXPECT_FALSE(has("content/Items/Roadblock.json", "no English term")) << "its terms exist";
    EXPECT_TRUE(
        has("content/Items/Grenade.json", "\"itemType\" is Weapon, the game uses it as Tool"))
        << "the field the content sets";
    EXPECT_TRUE(has("content/Items/Grenade.json", "no English term \"Item/Grenade\""));
    EXPECT_TRUE(has("content/Items/Gold50.json", "\"title\""));
    EXPECT_TRUE(has("content/Items/Extra.json", "\"quantity\""));
    // Neither M686 nor ClaymoreMine was added above, so the check must hold its own list of
    // required names and not just walk the folder.
    EXPECT_TRUE(has("content/Items/M686.json", "missing")) << "a name the game needs";
    EXPECT_TRUE(has("content/Items/ClaymoreMine.json", "missing"));
    EXPECT_TRUE(has("content/Items/Cheap.json", "\"cost\" 99 gives a gold price of 0"));
    // Looks for the cost complaint alone, because these entries may well be reported for other
    // things, such as their absent terms.
    for (const char* sound : {"Hundred", "Free", "Unlisted", "Gold5"})
        EXPECT_FALSE(has(std::string("content/Items/") + sound + ".json", "\"cost\"")) << sound;
}

TEST(CatalogueContent, EveryEntryOfTheGamesCatalogueIsSound) {
    World world;
    std::vector<std::string> errors;
    Localization::Clear();
    Localization::LoadFolder(deadlanes::testing::kContentFolder, errors);
    Localization::SetLanguage("en");
    Assets::LoadAll(deadlanes::testing::kContentFolder, errors);
    ASSERT_TRUE(Layers::Load(deadlanes::testing::kContentFolder, errors));
    world.content().SetFolder(deadlanes::testing::kContentFolder);
    // Each problem becomes a failure of its own without ending the test, so one run lists them
    // all.
    for (const std::string& p : ItemCatalogue::Check(world)) ADD_FAILURE() << p;
    // Read after the check, so that errors recorded while it went through the entries are reported
    // too.
    for (const std::string& p : world.content().errors()) ADD_FAILURE() << p;
    Localization::Clear();
}
