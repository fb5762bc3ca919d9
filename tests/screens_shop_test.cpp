// The shop on its real scene with a few test entries beside the catalogue: the message and the end
// of the visit at buyMax, gold prices before an item's day, the out-of-stock rules, the services,
// upgrades, gold packs, a second visit on the same day, the details text and the rating request.
#include <gtest/gtest.h>

#include "campaign/campaign_shop.h"
#include "data/config.h"
#include "data/item.h"
#include "engine/core/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "frontend/alert.h"
#include "support/screen_scene.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

// Each test fills a CampaignModel, lets OpenShop write it to disk and load the scene from there,
// then buys through Choose or a pressed button. Results are read from the models in memory
// (DO::Campaign, DO::Player) or from the saved records (CampaignOnDisk, PlayerOnDisk), so a test
// can tell a change that was only made from one that was also saved.
class ShopScreen : public ScreenScene {
  protected:
    // The test entries have to be in the content before the scene opens, because the rows are
    // looked up once the shop is loaded.
    void SetUp() override {
        ScreenScene::SetUp();
        Stub("CampaignPrepare");
        Stub("Main");
        // Names the shop's rules know, and a few plain things to buy.
        AddItem("Breakfast", R"("itemType": 4, "cost": 100)");
        AddItem("FirstAid", R"("itemType": 4, "cost": 100)");
        AddItem("KickTraining", R"("itemType": 4, "cost": 400)");
        AddItem("Roadblock", R"("itemType": 3, "cost": 200, "limit": 2)");
        // Three cheap things with different names, so that a test can use up a whole visit of
        // three buys: 50 + 60 + 70 = 180 out of the 1200 a fresh campaign has.
        AddItem("TestCan", R"("itemType": 3, "cost": 50)");
        AddItem("TestBox", R"("itemType": 3, "cost": 60)");
        AddItem("TestJar", R"("itemType": 3, "cost": 70)");
        AddItem("TestCrate", R"("itemType": 3, "cost": 1500, "buyableAfterDay": 6)");
        AddItem("TestPin", R"("itemType": 3, "cost": 40, "buyableAfterDay": 4)");
        // The title doubles as the amount of gold in the pack, so it has to stay a plain number.
        AddItem("TestGold", R"("itemType": 6, "title": "250", "cost": 5000)");
        AddItem("TestM686Plus", R"("itemType": 0, "cost": 800, "requireItem": "Items/M686")");
        AddItem("TestOld", R"("itemType": 3, "cost": 10, "unbuyableAfterDay": 2)");
        AddItem("TestHidden", R"("itemType": 3, "cost": 10, "showable": false)");
    }
    // The fields are pasted unescaped into the Item component after its type, so they must be
    // valid JSON members without outer braces or a leading comma.
    void AddItem(const std::string& name, const std::string& fields) {
        world->content().AddTemplateText(
            "Items/" + name,
            R"({"name": ")" + name + R"(", "components": [{"type": "Item", )" + fields + "}]}");
    }
    // The campaign after a finished day, on disk, and the shop opened on it.
    void OpenShop(CampaignModel c, int gold = 0) {
        // The campaign is taken by value: the caller's copy keeps its own dayFinish and can be
        // altered and opened again, as the roadblock test does.
        c.dayFinish = true;
        SaveLoad::SaveString("Campaign", c.ToJson());
        PlayerModel p;
        p.gold = gold;
        // Marks the rating request as already made, so its canvas does not come up in tests that
        // are about something else.
        p.askRating = true;
        SaveLoad::SaveString("Player", p.ToJson());
        // Drops what is held in memory, so that the shop reads the two records just written and
        // not the state of an earlier visit.
        Forget();
        Open("CampaignShop");
    }
    CampaignShop* Shop() { return Get<CampaignShop>("Screen"); }
    // EXPECT_TRUE reports a missing row but does not stop the test, so an empty static row stands
    // in to give the reference something to refer to.
    const CampaignShop::Row& Row(const std::string& name) {
        const CampaignShop::Row* r = Shop()->FindRow(name);
        EXPECT_TRUE(r) << name << " is not listed";
        static CampaignShop::Row none;
        return r ? *r : none;
    }
    // The child is a path below the row's view. A child that does not exist counts as not shown,
    // and activeSelf looks at its own flag only, not at its parents'.
    bool Shown(const CampaignShop::Row& r, const char* child) {
        engine::GameObject* o = r.view->Find(child);
        return o && o->activeSelf();
    }
    // Calls Choose directly with the row's own price, so it goes past the button and whether that
    // can be pressed. A refusal is not reported here; the test has to look at the alert or the
    // balance.
    void BuyForMoney(const std::string& name) {
        const CampaignShop::Row& r = Row(name);
        Shop()->Choose(r.view.get(), r.item.get(), r.cost, false);
        Frames(1);
    }
    std::string Message() { return Get<engine::ui::Text>("Screen/Dialog/Message")->GetText(); }
    // Gives an empty string when there is no alert or it is hidden, so a missing alert fails the
    // comparison instead of crashing the test.
    std::string AlertText() {
        Alert* a = Alert::Instance();
        return a && a->IsShown() ? a->message->GetText() : "";
    }
    // Expected texts go through the same localization as the screen, so the tests do not depend on
    // the wording of a term.
    static std::string Tr(const std::string& term) {
        return engine::Localization::Translate(term, "?");
    }
};

}  // namespace

// The list and every row, with its picture and its price buttons, fit the screen from four by
// three to twenty by nine (a list of a fixed width cut the pictures and the gold prices off at
// 1024x768).
TEST_F(ShopScreen, TheRowsFitTheScreenAtEveryShape) {
    // The shop is opened anew after each change of size, so the layout is built for that shape and
    // not carried over from the last one.
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Screen::SetSize(w, h);
        OpenShop(CampaignModel{});
        Frames(2);
        ASSERT_FALSE(Shop()->rows().empty());
        // Only the list, the first row and that row's active direct children are measured, and
        // below only their left and right edges.
        std::vector<engine::GameObject*> pieces{Obj("Screen/List")};
        engine::GameObject* row = Shop()->rows().front().view.get();
        pieces.push_back(row);
        for (engine::GameObject* c : row->children())
            if (c->activeSelf()) pieces.push_back(c);
        for (engine::GameObject* o : pieces) {
            const engine::ui::Rect r = o->GetComponent<engine::ui::RectTransform>()->screenRect();
            EXPECT_GE(r.x, 0) << o->name();
            EXPECT_LE(r.xMax(), static_cast<float>(w)) << o->name();
        }
    }
    // The size is global to the engine, so it is put back for the tests that run after this one.
    engine::Screen::SetSize(1280, 720);
}

TEST_F(ShopScreen, ThreeBuysWithBuyMaxThreeEndTheVisitAtOnce) {
    CampaignModel c;
    c.day = 3;
    OpenShop(c);
    ASSERT_EQ(Shop()->buyMax, 3);
    // Fills in the number of buys left. The placeholder is 13 characters long; a term without it
    // is left as it is.
    auto message = [&](const char* term, int left) {
        std::string t = Tr(term);
        if (auto at = t.find("{ITEM_NUMBER}"); at != std::string::npos)
            t.replace(at, 13, std::to_string(left));
        return t;
    };
    EXPECT_EQ(Message(), message("ShopMessageStart", 3));
    BuyForMoney("TestCan");
    EXPECT_EQ(Message(), message("ShopMessageLoop", 2));
    BuyForMoney("TestBox");
    EXPECT_EQ(Message(), message("ShopMessageLast", 1));
    EXPECT_FALSE(Shop()->isFinished);
    BuyForMoney("TestJar");
    EXPECT_TRUE(Shop()->isFinished) << "the third item ends the visit";

    // Read from disk, because the next scene starts from the record: the day has gone from 3 to 4,
    // and dayFinish is cleared while dayShoppingFinish is set.
    CampaignModel saved = CampaignOnDisk();
    EXPECT_EQ(saved.day, 4);
    EXPECT_FALSE(saved.dayFinish);
    EXPECT_TRUE(saved.dayShoppingFinish);
    EXPECT_EQ(saved.balance, 1200 - 50 - 60 - 70);
    EXPECT_EQ(saved.dayShoppingItems, (std::vector<std::string>{"TestCan", "TestBox", "TestJar"}));
    EXPECT_EQ(NextScene(), "CampaignPrepare");
}

// The base price is 1500 / 100 = 15 gold. Three days early adds 15 x 3 / 2 = 22 with the half
// dropped, so 37, and 40 - 37 leaves 3.
TEST_F(ShopScreen, GoldBuysAnItemDaysEarlyAtASurcharge) {
    CampaignModel c;
    c.day = 3;  // three days before TestCrate's day 6
    OpenShop(c, 40);
    const CampaignShop::Row& crate = Row("TestCrate");
    EXPECT_EQ(crate.goldCost, 37) << "15 + 15 x 3 / 2";
    EXPECT_TRUE(crate.moneyLocked);
    // While money is locked the button stays in the row but cannot be pressed, and the lock takes
    // the place of both its image and its price.
    engine::GameObject* money = crate.view->Find("Action/MoneyButton");
    EXPECT_FALSE(money->GetComponent<engine::ui::Button>()->interactable);
    EXPECT_TRUE(money->Find("Lock")->activeSelf());
    EXPECT_FALSE(money->Find("Image")->activeSelf());
    EXPECT_EQ(money->Find("Text")->GetComponent<engine::ui::Text>()->GetText(), "");
    EXPECT_EQ(
        crate.view->Find("Action/GoldButton/Text")->GetComponent<engine::ui::Text>()->GetText(),
        "37");

    Item* item = crate.item.get();
    // The surcharge depends on the days still to go: on day 6 there are none, so only the base
    // price of 15 is left.
    EXPECT_EQ(CampaignShop::GoldPrice(*item, 6, true), 15);
    EXPECT_EQ(CampaignShop::GoldPrice(*item, 3, false), 15) << "no surcharge without the day check";

    Shop()->Choose(crate.view.get(), item, crate.goldCost, true);
    EXPECT_EQ(DO::Player().gold, 3);
    EXPECT_EQ(DO::Campaign().goldUsed, 37);
    EXPECT_EQ(DO::Campaign().balance, 1200) << "gold leaves the money alone";
    EXPECT_EQ(std::count(DO::Campaign().availableItems.begin(), DO::Campaign().availableItems.end(),
                         "TestCrate"),
              1);
    EXPECT_TRUE(Shown(crate, "Action/BoughtText"));
    EXPECT_EQ(PlayerOnDisk().gold, 3);
}

// The minimum of 1 has to be applied before the surcharge. TestPin shows the difference: 40 / 100
// gives 0, raised to 1, plus 1 x 3 / 2 = 1 makes 2; raising it only at the end would give 1.
TEST_F(ShopScreen, NothingSellsForNoGold) {
    CampaignModel c;
    c.day = 1;
    OpenShop(c, 0);
    struct Case {
        const char* name;
        int day;
        int gold;
    } cases[] = {
        {"TestCan", 1, 1},     // 50 / 100 rounds to nothing
        {"Breakfast", 1, 1},   // 100 / 100
        {"TestPin", 1, 2},     // 40: 1, and 1 x 3 days early / 2 more
        {"TestCrate", 6, 15},  // 1500 on its day
    };
    // GoldPrice takes the day as an argument, so one open shop on day 1 serves for prices on other
    // days too.
    for (const Case& k : cases)
        EXPECT_EQ(CampaignShop::GoldPrice(*Row(k.name).item, k.day, true), k.gold) << k.name;

    // With no gold the gold button of a cheap item refuses, as for any other price.
    const CampaignShop::Row& can = Row("TestCan");
    EXPECT_EQ(can.goldCost, 1);
    engine::GameObject* gold = can.view->Find("Action/GoldButton");
    EXPECT_EQ(gold->Find("Text")->GetComponent<engine::ui::Text>()->GetText(), "1");
    // Pressed through the button itself, not through Choose, so this also covers what the button
    // is wired to.
    gold->GetComponent<engine::ui::Button>()->Press();
    EXPECT_EQ(AlertText(), Tr("NotEnoughGold"));
    EXPECT_TRUE(DO::Campaign().dayShoppingItems.empty());
    EXPECT_EQ(std::count(DO::Campaign().availableItems.begin(), DO::Campaign().availableItems.end(),
                         "TestCan"),
              0);
    // The gold is changed under the open shop, and the same button then sells: the amount is
    // looked up at the press, not when the row was built.
    DO::Player().gold = 1;
    gold->GetComponent<engine::ui::Button>()->Press();
    EXPECT_EQ(DO::Player().gold, 0);
    EXPECT_EQ(DO::Campaign().goldUsed, 1);
    EXPECT_TRUE(Shown(can, "Action/BoughtText"));
}

TEST_F(ShopScreen, RowsComeByDayThenCost) {
    OpenShop(CampaignModel{});
    const auto& rows = Shop()->rows();
    // Makes sure there is a real list to compare, since the loop below would pass on an empty one.
    ASSERT_GT(rows.size(), 10u);
    // Pairs compare by their first part, then by the second, so cost only decides between items of
    // the same day. Equal keys may stand in either order.
    auto key = [](const CampaignShop::Row& r) {
        return std::pair(r.item->buyableAfterDay, r.item->cost);
    };
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(key(rows[i - 1]), key(rows[i]))
            << rows[i - 1].view->name() << " before " << rows[i].view->name();
}

// The balance of 40 is just short of TestCan's 50, and one gold is asked of a player with none.
// After both refusals the row still has its money button, so it remains for sale.
TEST_F(ShopScreen, NotEnoughMoneyOrGoldChangesNothing) {
    CampaignModel c;
    c.balance = 40;
    OpenShop(c, 0);
    BuyForMoney("TestCan");
    EXPECT_EQ(AlertText(), Tr("NotEnoughMoney"));
    const CampaignShop::Row& can = Row("TestCan");
    Shop()->Choose(can.view.get(), can.item.get(), 1, true);
    EXPECT_EQ(AlertText(), Tr("NotEnoughGold"));
    EXPECT_EQ(DO::Campaign().balance, 40);
    EXPECT_TRUE(DO::Campaign().dayShoppingItems.empty());
    EXPECT_TRUE(Shown(can, "Action/MoneyButton"));
}

TEST_F(ShopScreen, OutOfStockRules) {
    CampaignModel c;
    c.day = 3;
    c.playerKickTotal = Config::playerMaxKickTotal;
    c.playerHealth = c.playerMaxHealth = 100;
    OpenShop(c);
    // TestOld is still listed on day 3 although its last day was 2: being past its day makes an
    // item out of stock, while showable false, as with TestHidden, keeps it out of the list.
    struct Case {
        const char* name;
        bool outOfStock;
    } cases[] = {
        {"Roadblock", true},     // owned (the fresh campaign has one)
        {"M686", true},          // equipped
        {"KickTraining", true},  // kick at its maximum
        {"FirstAid", true},      // health full
        {"Breakfast", false},    // raises the maximum, so still useful
        {"TestOld", true},       // no longer sold after day 2
        {"TestCan", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CampaignShop::Row& r = Row(k.name);
        EXPECT_EQ(r.outOfStock, k.outOfStock);
        EXPECT_EQ(Shown(r, "Action/OutOfStockText"), k.outOfStock);
        EXPECT_EQ(Shown(r, "Action/MoneyButton"), !k.outOfStock);
    }
    EXPECT_EQ(Shop()->FindRow("TestHidden"), nullptr);
    EXPECT_EQ(Shop()->FindRow("TestM686Plus") != nullptr, true) << "the M686 is owned";
}

TEST_F(ShopScreen, APlacedRoadblockIsForSaleAgainUntilItsLimit) {
    CampaignModel c;
    // A fresh campaign owns a roadblock, which alone would put it out of stock. It is taken away
    // so that only the placed ones count: one is below the limit of 2, two reach it.
    std::erase(c.availableItems, "Roadblock");
    c.stageItems.push_back(StageItem{"Roadblock", {1, -1}, ""});
    OpenShop(c);
    EXPECT_FALSE(Row("Roadblock").outOfStock);

    c.stageItems.push_back(StageItem{"Roadblock", {2, -1}, ""});
    OpenShop(c);
    EXPECT_TRUE(Row("Roadblock").outOfStock) << "its limit of 2 stands on the street";
}

TEST_F(ShopScreen, ServicesChangeTheStatisticsAtOnce) {
    CampaignModel c;
    c.playerHealth = 50;
    c.playerMaxHealth = 100;
    OpenShop(c);
    // Breakfast comes first on purpose: it raises the maximum to 105, and FirstAid then works with
    // that new maximum, both for its tenth (10.5) and for the cap. The sum would be 135.5, so the
    // cap decides.
    BuyForMoney("Breakfast");
    EXPECT_FLOAT_EQ(DO::Campaign().playerMaxHealth, 105);
    EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, 85);
    BuyForMoney("FirstAid");
    EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, 105) << "min(10.5 + 40 + 85, 105)";
    EXPECT_EQ(std::count(DO::Campaign().availableItems.begin(), DO::Campaign().availableItems.end(),
                         "Breakfast"),
              0)
        << "a service is not an owned thing";
    EXPECT_FLOAT_EQ(CampaignOnDisk().playerMaxHealth, 105);
}

// The old weapon has to leave the owned items as the new one enters them and takes its place as
// primary weapon. The new one is also noted in the player's reachedItems, which belong to the
// player and not to the campaign.
TEST_F(ShopScreen, AnUpgradeReplacesTheEquippedWeaponItUpgrades) {
    OpenShop(CampaignModel{});
    BuyForMoney("TestM686Plus");
    const CampaignModel& c = DO::Campaign();
    EXPECT_EQ(c.primaryWeapon, "TestM686Plus");
    EXPECT_EQ(std::count(c.availableItems.begin(), c.availableItems.end(), "M686"), 0);
    EXPECT_EQ(std::count(c.availableItems.begin(), c.availableItems.end(), "TestM686Plus"), 1);
    EXPECT_NE(std::find(DO::Player().reachedItems.begin(), DO::Player().reachedItems.end(),
                        "TestM686Plus"),
              DO::Player().reachedItems.end());

    // Without the M686 the upgrade is not offered at all.
    CampaignModel other;
    // Both the owned item and the equipped weapon are cleared, so that nothing of the M686 is left
    // to meet the requirement.
    std::erase(other.availableItems, "M686");
    other.primaryWeapon = "";
    OpenShop(other);
    EXPECT_EQ(Shop()->FindRow("TestM686Plus"), nullptr);
}

TEST_F(ShopScreen, AGoldPackGivesTheGoldInItsTitle) {
    OpenShop(CampaignModel{}, 5);
    EXPECT_FALSE(Row("TestGold").hasGold) << "a gold pack has no gold price";
    // A fresh campaign's 1200 cannot pay the 5000, so a richer one is opened: 9000 - 5000 leaves
    // 4000, and 5 + 250 gives 255 gold.
    CampaignModel rich;
    rich.balance = 9000;
    OpenShop(rich, 5);
    BuyForMoney("TestGold");
    EXPECT_EQ(DO::Player().gold, 255);
    EXPECT_EQ(DO::Campaign().balance, 4000);
}

TEST_F(ShopScreen, ASecondVisitOnTheSameDayKeepsBoughtItemsOutOfStock) {
    CampaignModel c;
    c.day = 2;
    OpenShop(c);
    BuyForMoney("KickTraining");
    // Back from the menu: the record on disk is what the new visit sees.
    Forget();
    // Opened directly, since OpenShop would write a fresh campaign over the record of the first
    // buy. That buy still counts, so two of the three are left.
    Open("CampaignShop");
    EXPECT_TRUE(Row("KickTraining").outOfStock);
    EXPECT_EQ(DO::Campaign().playerKickTotal, 2);
    std::string loop = Tr("ShopMessageLoop");
    loop.replace(loop.find("{ITEM_NUMBER}"), 13, "2");
    EXPECT_EQ(Message(), loop);
}

TEST_F(ShopScreen, LeavingAdvancesTheDayOnceAndNothingIsSoldAfterwards) {
    CampaignModel c;
    c.day = 2;
    OpenShop(c);
    Shop()->Finish();
    // The second call must do nothing: the day goes from 2 to 3, not to 4. The buy after it is
    // refused as well, which leaves the balance at 1200.
    Shop()->Finish();
    BuyForMoney("TestCan");
    EXPECT_EQ(CampaignOnDisk().day, 3);
    EXPECT_EQ(CampaignOnDisk().balance, 1200);
    EXPECT_EQ(NextScene(), "CampaignPrepare");
}

// The quota line shows the item's limit, 2 for Roadblock, and says unlimited for TestCan, which
// sets none.
TEST_F(ShopScreen, DetailsNameTheTypeAndItsValues) {
    OpenShop(CampaignModel{});
    std::string road = CampaignShop::ItemDetails(*Row("Roadblock").item);
    EXPECT_NE(road.find("<color=#777>" + Tr("ItemType") + ":</color> " + Tr("Tool") + "\n"),
              std::string::npos)
        << road;
    EXPECT_NE(road.find("<color=#777>" + Tr("QuotaInMap") + ":</color> 2\n"), std::string::npos)
        << road;
    std::string can = CampaignShop::ItemDetails(*Row("TestCan").item);
    EXPECT_NE(can.find(":</color> " + Tr("Unlimited") + "\n"), std::string::npos) << can;

    std::string gun = CampaignShop::ItemDetails(*Row("M686").item);
    for (const char* label : {"Weight", "FiringMode", "Damage", "RateOfFire", "MagazineSize",
                              "Penetration", "StoppingPower", "SupportTurret"})
        EXPECT_NE(gun.find("<color=#777>" + Tr(label) + ":</color> "), std::string::npos)
            << label << "\n"
            << gun;
    EXPECT_NE(gun.find(Tr("Manual")), std::string::npos) << "cocked by hand for every shot";

    // The panel has to show the very text that ItemDetails builds, so the checks above hold for
    // the screen too.
    Shop()->ShowItemDetails(Row("Roadblock").item.get());
    EXPECT_TRUE(Obj("Screen/Details")->activeSelf());
    EXPECT_EQ(Get<engine::ui::Text>("Screen/Details/Text")->GetText(), road);
}

TEST_F(ShopScreen, TheRatingRequestComesOnceAfterDaySeven) {
    CampaignModel c;
    c.day = 8;
    c.dayFinish = true;
    // Only the campaign is written here. OpenShop would also save a player with askRating set, and
    // the request would never come up.
    SaveLoad::SaveString("Campaign", c.ToJson());
    Forget();
    Open("CampaignShop");
    EXPECT_TRUE(Get<engine::ui::Canvas>("Screen/AskRating")->enabled());
    // The shop sets the flag on disk as soon as it shows the request, without waiting for an
    // answer, and that is what keeps the second visit quiet.
    EXPECT_TRUE(PlayerOnDisk().askRating);
    Forget();
    Open("CampaignShop");
    EXPECT_FALSE(Get<engine::ui::Canvas>("Screen/AskRating")->enabled());
}
