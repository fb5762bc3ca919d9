// Campaign days in the real game scene with the critters: the bot plays a day with a visiting hen
// (an egg picked up and its gold in the player's file) and one with animal traps (a zombie held
// where the trap caught it), and each day ends as any other. With DEADLANES_SHOT_DIR
// set, offscreen pictures of the cat at its milk, the hen laying and a zombie in a trap are written
// there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "animals/animal_trap.h"
#include "animals/cat.h"
#include "animals/chicken.h"
#include "animals/stroll_controller.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "bot/day_player.h"
#include "data/save_load.h"
#include "engine/anim/animator.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"
#include "support/items_scene.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

namespace {

class CrittersDay : public deadlanes::testing::ItemsScene {
  protected:
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    void Shoot(const std::string& name) {
        if (shotDir) EXPECT_TRUE(WriteScreenshot(std::string(shotDir) + "/" + name + ".png"));
    }
    template <class T>
    T* InScene() {
        for (T* c : world->FindObjectsOfType<T>(true))
            if (!c->gameObject()->IsTemplate()) return c;
        return nullptr;
    }
    static void Stock(int day, std::vector<std::string> extra) {
        CampaignModel& c = DO::Campaign();
        c.day = day;
        c.primaryWeapon = "M686";
        c.secondaryWeapon = "SuperShorty";
        c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit"};
        for (auto& e : extra) c.availableItems.push_back(e);
        c.stageItems.clear();
        c.playerHealth = c.playerMaxHealth = 1e6f;
    }
};

}  // namespace

// The bot's day with a hen that turns up at the first wave: it lays, the bot walks over an egg,
// and the gold it gave is in the player's file at the end of the day.
TEST_F(CrittersDay, TheBotPicksUpTheEggsOfAVisitingHenAndTheGoldIsSaved) {
    Stock(6, {});
    DO::Player().gold = 3;
    Open();
    Chicken* hen = InScene<Chicken>();
    ASSERT_NE(hen, nullptr) << "the game scene has its visitor";
    EXPECT_FALSE(hen->gameObject()->activeSelf()) << "waiting out of sight";
    hen->deployChance = AnimationCurve::Constant(100);  // it turns up at the first wave
    hen->body->health = 1e6f;  // the bot shoots at zombies, not round hens: a stray shot is no kill
    Random::Seed(9);
    DayPlayer bot;
    int frames = 0;
    for (; frames < 60 * 400 && !Game()->finished; ++frames) {
        bot.Step(*world);
        world->Frame(1 / 60.0f);
        if (!Game()) break;
    }
    bot.Release();
    ASSERT_TRUE(Game() && Game()->finished) << "the day did not end in " << frames << " frames";
    EXPECT_TRUE(hen->gameObject()->activeSelf()) << "the hen came";
    EXPECT_GT(hen->layEggCount, 0) << "and laid";
    EXPECT_GT(bot.goldenEggs(), 0) << "an egg was picked up";
    const int gold = DO::Player().gold;
    EXPECT_GT(gold, 3);
    auto file = SaveLoad::LoadString(DO::kPlayerRecord);
    ASSERT_TRUE(file);
    EXPECT_EQ(nlohmann::json::parse(*file).value("gold", -1), gold) << "the gold is in the file";
}

// The bot's day with two traps in stock: it sets them down in front of itself and lets the zombies
// walk into them; a zombie caught stands where the trap caught it until it falls or a kick frees it
// (nothing else lets it go); the day ends and the street's record has the traps where they stand.
TEST_F(CrittersDay, TheBotsTrapsHoldAZombieWhereTheyCaughtIt) {
    Stock(4, {"AnimalTrap", "AnimalTrap"});
    Open();
    Random::Seed(4);
    DayPlayer bot;
    Ref<Zombie> held;
    float heldAt = 0, worstDrift = 0;
    int caught = 0, letGo = 0, kicksBefore = 0;
    int frames = 0;
    for (; frames < 60 * 400 && !Game()->finished; ++frames) {
        bot.Step(*world);
        world->Frame(1 / 60.0f);
        if (!Game()) break;
        if (Zombie* z = held.get(); z && z->animalTrap) {
            worstDrift = std::max(worstDrift, std::fabs(z->gameObject()->position().x - heldAt));
            kicksBefore = P()->kickCount;
            continue;
        } else if (z) {
            const bool fell = z->body == nullptr || z->body->isDead;
            if (!fell && P()->kickCount == kicksBefore) ++letGo;
            held = nullptr;
        }
        for (AnimalTrap* t : world->FindObjectsOfType<AnimalTrap>())
            if (Zombie* z = t->trappedZombie.get()) {
                held = z;
                heldAt = z->gameObject()->position().x;
                kicksBefore = P()->kickCount;
                ++caught;
                break;
            }
    }
    bot.Release();
    ASSERT_TRUE(Game() && Game()->finished) << "the day did not end in " << frames << " frames";
    EXPECT_EQ(bot.placed().count("AnimalTrap") ? bot.placed().at("AnimalTrap") : 0, 2)
        << "both traps set down";
    EXPECT_GT(caught, 0) << "a zombie walked into a trap";
    EXPECT_LT(worstDrift, 0.05f) << "and stood where it was caught";
    EXPECT_EQ(letGo, 0) << "until it fell or a kick freed it";
    int traps = 0;
    for (const StageItem& s : DO::Campaign().stageItems) traps += s.name == "AnimalTrap";
    EXPECT_EQ(traps, 2) << "the street's record keeps the traps";
}

// With DEADLANES_SHOT_DIR set: the cat sitting at its milk, a hen laying and its golden egg, and a
// zombie held in a trap, on the campaign's street.
TEST_F(CrittersDay, ThePictures) {
    if (!shotDir) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the pictures";
    Stock(6, {});
    Open(RenderBackend::Offscreen);
    Seconds(0.5f);  // the day's start puts the player at the street's beginning
    Vec3 p = P()->gameObject()->position();
    // The day's zombies are kept up the street, out of the picture.
    auto holdBack = [&](Zombie* mine) {
        for (auto& ref : Game()->zombies)
            if (Zombie* other = ref.get(); other && other != mine && other->rb) {
                other->isMoveable = false;
                Vec3 at = other->gameObject()->position();
                if (at.x < p.x + 12) other->rb->SetPosition(Vec2(p.x + 14, at.y));
            }
    };
    auto make = [&](const std::string& path, Vec3 at) {
        GameObject* o = Instantiate(world->content().LoadTemplate(path), at, 0);
        o->SetActive(true);
        return o;
    };
    // First a zombie of our own into a trap, before the day's first wave comes along.
    AnimalTrap* trap = make("Tools/AnimalTrap", p + Vec3(3, 0, 0))->GetComponent<AnimalTrap>();
    trap->tool->Placed();
    GameObject* ground =
        Ground::groundColliders[static_cast<size_t>(Ground::NearestLane(p.y))].get();
    Zombie* z = make("Zombies/ZombieWalking", p + Vec3(5.5f, 0, 0))->GetComponent<Zombie>();
    z->player = P();
    z->body->SetColliderLayer(ground->layer());
    for (int i = 0; i < 60 * 10 && !z->animalTrap; ++i) {
        holdBack(z);
        Seconds(1 / 60.0f);
    }
    ASSERT_TRUE(z->animalTrap) << "the zombie walked into the trap";
    Seconds(0.8f);
    Shoot("critters-zombie-in-trap");
    z->body->Die();

    make("Tools/Milk", p + Vec3(3.2f, -0.55f, 0))->GetComponent<Tool>()->Placed();
    Cat* cat = make("Animals/Cat", p + Vec3(1, -0.3f, 0))->GetComponent<Cat>();
    Chicken* hen = make("Animals/Chicken", p + Vec3(1.6f, 0.25f, 0))->GetComponent<Chicken>();
    hen->minLayEggInterval = 3;
    hen->maxLayEggInterval = 4;
    GameObject* yard = world->CreateObject("HenYard");  // it strolls here, off the player's feet
    yard->SetPosition(p + Vec3(2.4f, 0.3f, 0));
    Seconds(0.1f);
    hen->sc->followTarget = yard;
    if (Game()->waveCount == 0) Game()->NextWave();  // hens lay while a wave is on
    for (int i = 0; i < 60 * 12; ++i) {
        holdBack(nullptr);
        Seconds(1 / 60.0f);
    }
    EXPECT_TRUE(cat->milk) << "the cat found the milk";
    Shoot("critters-cat-at-milk");
    bool laying = false, laid = false;
    for (int i = 0; i < 60 * 20 && !(laying && laid); ++i) {
        holdBack(nullptr);
        Seconds(1 / 60.0f);
        if (!laying && hen->isDropEgg && hen->animator->normalizedTime() > 0.5f) {
            laying = true;
            Shoot("critters-hen-laying");
        }
        if (laying && !laid && hen->layEggCount > 0) {
            laid = true;
            Seconds(0.4f);
            Shoot("critters-golden-egg");
        }
    }
    EXPECT_TRUE(laid);
}
