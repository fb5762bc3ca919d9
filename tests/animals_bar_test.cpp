// Companions on the item bar: the chosen one enters at the player's position with its button,
// the button switches it off and on (and turns red and black), and the playground remembers a
// companion switched off across a reload of the scene.
#include <gtest/gtest.h>

#include <string>

#include "campaign/item_bar.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "hazards/mortar.h"
#include "support/items_scene.h"

using namespace engine;
using namespace deadlanes;

namespace {

class CompanionBarTest : public deadlanes::testing::ItemsScene {
  protected:
    void Click(GameObject* button) {
        ASSERT_NE(button, nullptr);
        button->GetComponent<ui::Button>()->onClick.Invoke();
    }
    Color ImageColor(GameObject* button) {
        return button->Find("Image")->GetComponent<ui::Image>()->color;
    }
    template <class T>
    T* Companion() {
        for (T* c : world->FindObjectsOfType<T>())
            if (!c->gameObject()->IsTemplate()) return c;
        return nullptr;
    }
};

bool IsRed(Color c) {
    return c.r == 1 && c.g == 0 && c.b == 0 && c.a == 1;
}
bool IsBlack(Color c) {
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1;
}

}  // namespace

TEST_F(CompanionBarTest, TheMortarsButtonStopsAndStartsItsLaunchesInTheCampaign) {
    CampaignModel& c = DO::Campaign();
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "Mortar"};
    c.pet = "Mortar";
    Open();
    Mortar* mortar = Companion<Mortar>();
    ASSERT_NE(mortar, nullptr);
    GameObject* button = Button("Mortar");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(mortar->enabled());

    Click(button);
    EXPECT_FALSE(mortar->enabled()) << "no more launches";
    EXPECT_TRUE(IsRed(ImageColor(button)));
    EXPECT_TRUE(mortar->gameObject()->Find("Body")->activeSelf()) << "the campaign hides nothing";
    Click(button);
    EXPECT_TRUE(mortar->enabled());
    EXPECT_TRUE(IsBlack(ImageColor(button)));
}

TEST_F(CompanionBarTest, APlaygroundCompanionSwitchedOffIsStillOffAfterTheSceneReloads) {
    DO::Player().reachedItems = {"M686", "Mortar"};
    Open(RenderBackend::None, {}, "PlaygroundGame");
    Mortar* mortar = Companion<Mortar>();
    ASSERT_NE(mortar, nullptr);
    const std::string key = "PlaygroundPetState_" + mortar->gameObject()->name();
    Click(Button("Mortar"));
    EXPECT_FALSE(mortar->enabled());
    EXPECT_FALSE(mortar->gameObject()->Find("Body")->activeSelf()) << "hidden in the playground";
    EXPECT_FALSE(mortar->GetComponent<AudioSource>()->enabled()) << "and silent";
    EXPECT_EQ(Prefs::GetInt(key, 1), 0);

    ASSERT_TRUE(world->LoadSceneNow("PlaygroundGame"));
    Seconds(0.1f);
    mortar = Companion<Mortar>();
    ASSERT_NE(mortar, nullptr);
    EXPECT_FALSE(mortar->enabled()) << "still off";
    EXPECT_FALSE(mortar->gameObject()->Find("Body")->activeSelf());
    EXPECT_TRUE(IsRed(ImageColor(Button("Mortar"))));

    Click(Button("Mortar"));
    EXPECT_TRUE(mortar->enabled());
    EXPECT_TRUE(mortar->gameObject()->Find("Body")->activeSelf());
    EXPECT_EQ(Prefs::GetInt(key, 0), 1);
}
