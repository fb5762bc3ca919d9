// The builder's gear in the real game scene: the melee weapon it finds (on its holder, or in hand
// for a player who carries no firearm), the recycler that weapon gets or keeps, and a roadblock
// taken back off the street with an ordinary knife.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/ui/canvas.h"
#include "player/player_body.h"
#include "support/items_scene.h"
#include "tools/tool.h"
#include "tools/tool_recycler.h"
#include "weapons/builder_suit.h"
#include "weapons/melee_weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class BuilderGear : public deadlanes::testing::ItemsScene {
  protected:
    void Wear(const std::string& primary, const std::string& melee) {
        DO::Reset();
        CampaignModel& c = DO::Campaign();
        c.stageItems.clear();
        c.availableItems = {"BuilderSuit", "Roadblock", "Roadblock"};
        if (!primary.empty()) c.availableItems.push_back(primary);
        if (!melee.empty()) c.availableItems.push_back(melee);
        c.primaryWeapon = primary;
        c.secondaryWeapon = "";
        c.meleeWeapon = melee;
        c.suit = "BuilderSuit";
        c.playerHealth = c.playerMaxHealth = 1e6f;
    }
    BuilderSuit* Suit() {
        PlayerBody* rig = P()->body.get();
        GameObject* suit = rig ? rig->gameObject()->parent() : nullptr;
        return suit ? suit->GetComponent<BuilderSuit>() : nullptr;
    }
    int Owned(const std::string& name) {
        auto& owned = DO::Campaign().availableItems;
        return static_cast<int>(std::count(owned.begin(), owned.end(), name));
    }
};

}  // namespace

TEST_F(BuilderGear, TheMeleeWeaponGetsTheSuitsRecyclerOrKeepsItsOwnWithTheSuitsRate) {
    const struct {
        const char* what;
        const char* primary;
        const char* melee;
        float flashDuration;  // the suit's 0.6 when it was copied, the wrench's own 0.8 kept
    } cases[] = {
        {"a knife on its holder, the revolver in hand", "M686", "FruitKnife", 0.6f},
        {"a knife already in hand: no firearm carried", "", "FruitKnife", 0.6f},
        {"the wrench keeps its recycler", "M686", "Wrench", 0.8f},
        {"no melee weapon at all", "M686", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Wear(c.primary, c.melee);
        Open();
        BuilderSuit* suit = Suit();
        ASSERT_NE(suit, nullptr);
        ToolRecycler* settings = suit->toolRecyclerTemplate.get();
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->enabled()) << "the suit's own recycler stays off";
        MeleeWeapon* melee = suit->meleeWeapon.get();
        if (!*c.melee) {
            EXPECT_EQ(melee, nullptr);
            world.reset();
            continue;
        }
        ASSERT_NE(melee, nullptr) << "found";
        EXPECT_EQ(melee->gameObject()->name(), c.melee);
        auto recyclers = melee->gameObject()->GetComponents<ToolRecycler>();
        ASSERT_EQ(recyclers.size(), 1u);
        ToolRecycler* r = recyclers[0];
        EXPECT_TRUE(r->enabled());
        EXPECT_FLOAT_EQ(r->recycleRate, settings->recycleRate);
        EXPECT_GT(r->recycleRate, 0.85f) << "above the wrench's own";
        EXPECT_FLOAT_EQ(r->flashDuration, c.flashDuration);
        EXPECT_EQ(r->toolLayer, settings->toolLayer);
        EXPECT_TRUE(r->buttonUi) << "a button to float over the tools";
        EXPECT_TRUE(r->buttonUiInstance) << "and it was made";
        world.reset();
    }
}

// The knife of a player without a gun takes a roadblock back: it flashes, its button floats over
// it, and 2.3 s after the press it is back in the stock.
TEST_F(BuilderGear, AKnifeInTheBuildersGearRecyclesARoadblock) {
    Wear("", "FruitKnife");
    Open();
    ASSERT_NE(P()->meleeWeapon.get(), nullptr) << "the knife is in hand";
    ToolRecycler* r = P()->meleeWeapon->gameObject()->GetComponent<ToolRecycler>();
    ASSERT_NE(r, nullptr);
    Vec3 p = P()->gameObject()->position();
    GameObject* t = world->Instantiate(world->content().LoadTemplate("Tools/Roadblock"),
                                       Vec3(p.x + 0.1f, p.y + 0.1f, 0), 0);
    t->SetActive(true);
    t->GetComponent<Tool>()->Placed();
    DO::Campaign().availableItems.erase(std::find(DO::Campaign().availableItems.begin(),
                                                  DO::Campaign().availableItems.end(),
                                                  std::string("Roadblock")));
    DO::Campaign().stageItems.push_back({"Roadblock", Vec2(p.x + 0.1f, p.y + 0.1f), ""});
    Seconds(0.3f);
    ASSERT_EQ(r->selectedTool.get(), t->GetComponent<Tool>());
    ASSERT_TRUE(r->buttonUiInstance && r->buttonUiInstance->enabled()) << "its button shows";
    Ref<GameObject> ref(t);
    r->Uninstall();
    Seconds(2.6f);
    EXPECT_FALSE(ref) << "taken off the street";
    EXPECT_EQ(Owned("Roadblock"), 2) << "and back in the stock";
    EXPECT_TRUE(DO::Campaign().stageItems.empty());
}

// With DEADLANES_SHOT_DIR set: the builder's gear with the knife in hand beside a roadblock,
// which flashes under its recycle button.
TEST_F(BuilderGear, ThePicture) {
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    if (!shotDir) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the picture";
    Wear("", "FruitKnife");
    Open(RenderBackend::Offscreen);
    Vec3 p = P()->gameObject()->position();
    GameObject* t = world->Instantiate(world->content().LoadTemplate("Tools/Roadblock"),
                                       Vec3(p.x + 0.15f, p.y + 0.1f, 0), 0);
    t->SetActive(true);
    t->GetComponent<Tool>()->Placed();
    Seconds(0.7f);
    std::string path = std::string(shotDir) + "/builder-suit.png";
    EXPECT_TRUE(WriteScreenshot(path)) << path;
}
