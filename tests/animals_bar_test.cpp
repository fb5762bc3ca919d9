// Companions on the item bar: the chosen one enters at the player's position with its button,
// the button switches it off and on (and turns red and black), and the playground remembers a
// companion switched off across a reload of the scene.
#include <gtest/gtest.h>

#include <string>

#include "animals/bear.h"
#include "animals/cat.h"
#include "animals/dog.h"
#include "animals/tiger.h"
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

// Adds what the companion tests share to the items scene: pressing an item's button, reading its
// colour and finding the live companion. Tests first fill in the campaign or player model and then
// call Open, because the scene takes its companion and buttons from those models when it is built.
class CompanionBarTest : public deadlanes::testing::ItemsScene {
  protected:
    // Invokes the button's handler directly, with no pointer input. The assertion leaves only this
    // helper, so after a missing button the test is marked failed but its next lines still run.
    void Click(GameObject* button) {
        ASSERT_NE(button, nullptr);
        button->GetComponent<ui::Button>()->onClick.Invoke();
    }
    Color ImageColor(GameObject* button) {
        return button->Find("Image")->GetComponent<ui::Image>()->color;
    }
    template <class T>
    T* Companion() {
        // The search also returns the templates kept in the world, so those are skipped. What is
        // left is the companion that actually entered the scene, or null if there is none.
        for (T* c : world->FindObjectsOfType<T>())
            if (!c->gameObject()->IsTemplate()) return c;
        return nullptr;
    }
};

// Exact comparison works because 0 and 1 have exact float values. Alpha is checked too, so a
// transparent red does not pass.
bool IsRed(Color c) {
    return c.r == 1 && c.g == 0 && c.b == 0 && c.a == 1;
}
bool IsBlack(Color c) {
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1;
}

}  // namespace

// In the campaign the mortar's button toggles the component itself, so launches stop while its
// body stays visible. The playground test below expects the same button to hide it as well.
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
    // The playground offers what the player has reached, so the campaign's item list and chosen
    // pet are not set here.
    DO::Player().reachedItems = {"M686", "Mortar"};
    Open(RenderBackend::None, {}, "PlaygroundGame");
    Mortar* mortar = Companion<Mortar>();
    ASSERT_NE(mortar, nullptr);
    // The setting is stored under the object's name, which for a spawned companion ends in
    // "(Clone)", as the dog test further down spells out.
    const std::string key = "PlaygroundPetState_" + mortar->gameObject()->name();
    Click(Button("Mortar"));
    EXPECT_FALSE(mortar->enabled());
    EXPECT_FALSE(mortar->gameObject()->Find("Body")->activeSelf()) << "hidden in the playground";
    EXPECT_FALSE(mortar->GetComponent<AudioSource>()->enabled()) << "and silent";
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The same holds for the fallback of 0 at the end.
    EXPECT_EQ(Prefs::GetInt(key, 1), 0);

    ASSERT_TRUE(world->LoadSceneNow("PlaygroundGame"));
    Seconds(0.1f);
    // Looked up again because the reload builds the scene anew. The old pointer belongs to the
    // scene before it.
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

// Unlike the mortar, the dog keeps its component enabled when switched off in the campaign and
// only loses canAttack, so it still follows the player. The tiger is available but not chosen, and
// so has neither an object nor a button.
TEST_F(CompanionBarTest, TheChosenDogComesAlongAndItsButtonSwitchesItsAttacks) {
    CampaignModel& c = DO::Campaign();
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "Dog", "Tiger"};
    c.pet = "Dog";
    Open();
    Dog* dog = Companion<Dog>();
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(Companion<Tiger>(), nullptr) << "only the chosen companion comes along";
    EXPECT_EQ(Button("Tiger"), nullptr);
    // Gives the dog a few frames to take its place before the distance is measured.
    Seconds(0.2f);
    Vec3 player = P()->gameObject()->position();
    EXPECT_NEAR(dog->gameObject()->position().x, player.x, 1.0f) << "beside the player";
    GameObject* button = Button("Dog");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(dog->canAttack);
    Click(button);
    EXPECT_FALSE(dog->canAttack);
    EXPECT_TRUE(dog->enabled()) << "in the campaign it keeps following";
    EXPECT_TRUE(IsRed(ImageColor(button)));
    Click(button);
    EXPECT_TRUE(dog->canAttack);
    EXPECT_TRUE(IsBlack(ImageColor(button)));
}

// The dog is among the available items, so only the empty slot can keep it out.
TEST_F(CompanionBarTest, ADayWithTheCompanionSlotEmptiedHasNoCompanion) {
    CampaignModel& c = DO::Campaign();
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "Dog"};
    c.pet = "";
    Open();
    EXPECT_EQ(Companion<Dog>(), nullptr);
    EXPECT_EQ(Button("Dog"), nullptr);
}

// All three effects are checked in both directions: the attack flag, the component and the visible
// body. In the campaign only the first of them changes for the dog.
TEST_F(CompanionBarTest, InThePlaygroundTheButtonAlsoStopsAndHidesTheCompanion) {
    DO::Player().reachedItems = {"M686", "Bear"};
    Open(RenderBackend::None, {}, "PlaygroundGame");
    Bear* bear = Companion<Bear>();
    ASSERT_NE(bear, nullptr);
    Click(Button("Bear"));
    EXPECT_FALSE(bear->canAttack);
    EXPECT_FALSE(bear->enabled());
    EXPECT_FALSE(bear->gameObject()->Find("Body")->activeSelf());
    Click(Button("Bear"));
    EXPECT_TRUE(bear->canAttack);
    EXPECT_TRUE(bear->enabled());
    EXPECT_TRUE(bear->gameObject()->Find("Body")->activeSelf());
}

TEST_F(CompanionBarTest, ADogSwitchedOffBeforeItsFirstStepStartsProperlyWhenSwitchedOn) {
    DO::Player().reachedItems = {"M686", "Dog"};
    // Written before the scene opens, so the dog is already off when it is created and has had no
    // chance to start.
    Prefs::SetInt("PlaygroundPetState_Dog(Clone)", 0);
    Open(RenderBackend::None, {}, "PlaygroundGame");
    Dog* dog = Companion<Dog>();
    ASSERT_NE(dog, nullptr);
    EXPECT_FALSE(dog->enabled()) << "off as the playground left it";
    // The dog finds its player when it starts, so a null here shows that this has not happened
    // yet.
    EXPECT_EQ(dog->player.get(), nullptr) << "it has not started";
    Seconds(0.5f);
    Click(Button("Dog"));
    EXPECT_TRUE(dog->canAttack);
    // Switching on does not start the dog within the click. It needs frames to run its start and
    // reach the player.
    Seconds(0.3f);
    EXPECT_EQ(dog->player.get(), P()) << "it started on being switched on";
    Vec3 me = dog->gameObject()->position(), player = P()->gameObject()->position();
    EXPECT_NEAR(me.x, player.x, 1.0f) << "and came to the player";
}

TEST_F(CompanionBarTest,
       TheCatAndTheChickenComeWithoutAButtonAndTheChickenStaysOutOfThePlayground) {
    // `comes` says whether the companion's object is in the scene and `button` whether the item
    // bar offers it. The cat has a button only in the playground, and the chicken has none in
    // either place.
    struct Case {
        const char* pet;
        bool playground;
        bool comes, button;
    } cases[] = {
        {"Cat", false, true, false},
        {"Chicken", false, true, false},
        {"Cat", true, true, true},
        {"Chicken", true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.pet) +
                     (k.playground ? " in the playground" : " in the campaign"));
        // Clears what the case before left in the models.
        DO::Reset();
        CampaignModel& c = DO::Campaign();
        c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", k.pet};
        c.pet = k.pet;
        // Both models are filled for every case, so the same setup serves the campaign and the
        // playground and only the scene's name differs.
        DO::Player().reachedItems = {"M686", k.pet};
        Open(RenderBackend::None, {}, k.playground ? "PlaygroundGame" : "CampaignGame");
        bool found = false;
        // Searched by name because one loop has to serve both pets, where Companion needs a type.
        // The "(Clone)" ending keeps the template from matching.
        for (GameObject* root : world->Roots())
            found |= root->name() == std::string(k.pet) + "(Clone)";
        EXPECT_EQ(found, k.comes);
        EXPECT_EQ(Button(k.pet) != nullptr, k.button);
        if (k.button) {
            Cat* cat = Companion<Cat>();
            ASSERT_NE(cat, nullptr);
            Click(Button(k.pet));
            EXPECT_FALSE(cat->enabled()) << "the playground's button stops its stroll";
        }
        // Drops this case's world before the next one resets the models and opens its own.
        world.reset();
    }
}

TEST_F(CompanionBarTest, TheContentCheckNamesACompanionWhoseTemplateCarriesNoCompanion) {
    // The broken item is added through Open's callback. It names Tools/Roadblock as its template,
    // which carries no companion.
    Open(RenderBackend::None, [](World& w) {
        w.content().AddTemplateText("Items/TestStatue", R"({ "name": "TestStatue", "components": [
            { "type": "Item", "itemType": 5, "template": "Tools/Roadblock" } ] })");
    });
    std::vector<std::string> problems = ItemBar::CheckCompanions(*world);
    // Exactly one problem also means that the items shipped with the game pass the check. The
    // message has to name both the item's file and the template at fault.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("content/Items/TestStatue.json"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("Roadblock"), std::string::npos) << problems[0];
}
