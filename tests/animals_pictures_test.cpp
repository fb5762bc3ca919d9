// With DEADLANES_SHOT_DIR set, pictures of the companions at work in the pet yard (the dog in
// mid-jump, the tiger mauling, the bear charging through a line) and of the prepare screen with
// a companion chosen, to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "animals/bear.h"
#include "animals/dog.h"
#include "animals/tiger.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "support/items_scene.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Takes pictures of companions in a running game, and does nothing unless the environment names a
// folder for them. The yard and campaign day tests open a scene, pick out the companions and hand
// ShootWhen a condition, which it tries after each frame until it holds and the screenshot is
// written. The prepare screen has no moment to wait for, so its test builds the world itself, lets
// half a second pass and writes the picture directly. Campaign values are set before the scene
// that shows them is loaded.
class CompanionPictures : public deadlanes::testing::ItemsScene {
  protected:
    const char* dir_ = nullptr;
    void SetUp() override {
        dir_ = std::getenv("DEADLANES_SHOT_DIR");
        // Skipping here comes before the base set-up, so a run without the folder loads no scene,
        // and gtest then leaves out the test body, which would build a path from a null dir_.
        if (!dir_) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the pictures";
        ItemsScene::SetUp();
    }
    // The world's list can hold templates as well as placed objects, so templates are passed over;
    // null means that none is placed.
    template <class T>
    T* Find() {
        for (T* c : world->FindObjectsOfType<T>())
            if (!c->gameObject()->IsTemplate()) return c;
        return nullptr;
    }
    // Steps the yard (the camera on `subject`) until `ready`, at most `seconds`; then the picture.
    void ShootWhen(GameObject* subject, const std::function<bool()>& ready, float seconds,
                   const std::string& file) {
        GameObject* camera = world->Find("Main Camera");
        bool got = false;
        // `ready` is called exactly once a frame, so a condition may count frames itself; 90
        // seconds gives at most 5400 tries.
        for (int i = 0; i < static_cast<int>(seconds * 60) && !got; ++i) {
            world->Frame(1 / 60.0f);
            if (camera && subject) {
                Vec3 c = camera->position();
                camera->SetPosition(Vec3(subject->position().x + 1.2f, c.y, c.z));
            }
            got = ready();
        }
        // A failed ASSERT leaves only this helper, so the calling test still goes on to its next
        // picture.
        ASSERT_TRUE(got) << file << ": the moment never came by " << world->time() << " s";
        const std::string path = std::string(dir_) + "/" + file;
        EXPECT_TRUE(WriteScreenshot(path)) << path;
    }
};

}  // namespace

TEST_F(CompanionPictures, TheYard) {
    Open(RenderBackend::Offscreen, {}, "PetYard");
    Dog* dog = Find<Dog>();
    Tiger* tiger = Find<Tiger>();
    Bear* bear = Find<Bear>();
    ASSERT_TRUE(dog && tiger && bear);
    ShootWhen(
        dog->gameObject(),
        [&] {
            Animator* a = dog->animator.get();
            // The window from 0.3 to 0.45 of the clip is the middle of the leap; checking the
            // state name as well keeps another clip at the same point from matching.
            return dog->isAttacking && a && a->IsInState("Jump") && a->normalizedTime() > 0.3f &&
                   a->normalizedTime() < 0.45f;
        },
        90, "dog-jump.png");
    int attackFrames = 0;
    ShootWhen(
        tiger->gameObject(),
        [&] {
            // Just after the bite lands (0.4 s into the pounce).
            const bool pouncing = tiger->state == Tiger::State::attack && tiger->targetZombie.get();
            // Counts pouncing frames in a row and starts again at 0 when the pounce breaks off. At
            // 60 frames a second, frame 26 is about 0.43 s in, just past the bite at 0.4 s.
            attackFrames = pouncing ? attackFrames + 1 : 0;
            return attackFrames == 26;
        },
        120, "tiger-maul.png");
    ShootWhen(
        bear->gameObject(),
        [&] {
            int down = 0;
            // An entry may refer to a zombie that is gone, so it is tested before isResting is
            // read; each resting one adds 1.
            for (const auto& z : bear->contactedZombies) down += z.get() && z->isResting;
            return bear->isDash && bear->move == 2 && down >= 1;
        },
        120, "bear-charge.png");
}

TEST_F(CompanionPictures, ThePrepareScreenWithACompanionChosen) {
    CampaignModel& c = DO::Campaign();
    c.day = 12;
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit",
                        "Dog",  "Tiger",       "Bear"};
    c.pet = "Tiger";
    for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
    std::vector<std::string> errors;
    ASSERT_TRUE(deadlanes::testing::LoadGameLayers(errors));
    world = deadlanes::testing::MakeHeadlessWorld(deadlanes::testing::kContentFolder,
                                                  RenderBackend::Offscreen);
    ASSERT_TRUE(world->LoadSceneNow("CampaignPrepare"));
    Seconds(0.5f);
    const std::string path = std::string(dir_) + "/prepare-companion.png";
    EXPECT_TRUE(WriteScreenshot(path)) << path;
}

TEST_F(CompanionPictures, TheDogJumpingOnACampaignDay) {
    CampaignModel& c = DO::Campaign();
    c.day = 8;
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "Dog"};
    c.pet = "Dog";
    c.playerHealth = c.playerMaxHealth = 2000;
    Open(RenderBackend::Offscreen);
    Dog* dog = Find<Dog>();
    ASSERT_NE(dog, nullptr);
    Player* p = P();
    // With no subject the camera is left where the game puts it.
    ShootWhen(
        nullptr,
        [&] {
            Animator* a = dog->animator.get();
            return p->zombieContactCount == 0 && dog->isAttacking && a && a->IsInState("Jump") &&
                   a->normalizedTime() > 0.3f && a->normalizedTime() < 0.45f;
        },
        120, "day-dog-jump.png");
}
