// The street with the real game scene: placing, throwing and firing the launcher, zombies gnawing
// a roadblock and walking into a mine, and the record's stage entries following.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/ui/text.h"
#include "hazards/explosion.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/items_scene.h"
#include "tools/tool.h"
#include "weapons/magazine.h"
#include "weapons/thown_object.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

using DayStreet = deadlanes::testing::ItemsScene;

// The player throws a duck grenade into the first wave and fires the launcher; sets a roadblock
// on its own lane and a mine on the next; a zombie gnaws the roadblock until it breaks and walks
// on into the mine. The campaign's stage entries follow: placed, then gone. With
// DEADLANES_SHOT_DIR set, offscreen pictures of the blasts are written there.
TEST_F(DayStreet, GrenadeLauncherRoadblockAndMine) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    c.availableItems = {"Launcher",  "M686",         "FruitKnife", "SurvivorSuit",
                        "Roadblock", "ClaymoreMine", "Grenade",    "Grenade"};
    c.primaryWeapon = "Launcher";
    c.playerHealth = c.playerMaxHealth = 1e6f;  // the player outlives the test
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    // The shamblers this street was laid out for (soft and slow enough for a grenade, a shell
    // and a mine to thin the wave, so that one comes to gnaw the roadblock): the campaign's own
    // walkers are tuned with the days.
    Open(shotDir ? RenderBackend::Offscreen : RenderBackend::None, [](World& w) {
        Zombie* walker = w.content().LoadTemplate("Zombies/ZombieWalking")->GetComponent<Zombie>();
        walker->health = 100;
        walker->speed = 0.75f;
    });
    ASSERT_NE(Button("Roadblock"), nullptr);
    ASSERT_NE(Button("ClaymoreMine"), nullptr);
    ASSERT_NE(Button("Grenade"), nullptr);
    EXPECT_EQ(Game()->itemListView->child(0)->name(), "Grenade") << "throwables lead the bar";

    const float lane3 = -1.434f, lane4 = -1.71f;
    auto stageHas = [&](const std::string& name) {
        for (auto& s : DO::Campaign().stageItems)
            if (s.name == name) return true;
        return false;
    };
    auto countText = [&](const std::string& name) {
        return Button(name)->Find("Count")->GetComponent<ui::Text>()->text;
    };
    auto place = [&](const std::string& name, Vec2 at) {
        P()->rb->SetPosition(at);
        Seconds(0.1f);
        ItemBar::ChoosePlaceTools(*Game(), Button(name));
        Seconds(0.1f);
        ASSERT_NE(P()->placingTool.get(), nullptr) << name;
        ItemBar::ConfirmPlaceTools(*Game());
        Seconds(1.2f);
        EXPECT_FALSE(P()->isPlacingItem) << name << ": the place-item animation has ended";
        EXPECT_TRUE(stageHas(name)) << name;
        EXPECT_EQ(countText(name), "0") << name;
    };
    auto zombieHealth = [&]() {
        float total = 0;
        for (auto& z : Game()->zombies)
            if (z && z->body) total += std::max(z->body->health, 0.0f);
        return total;
    };
    int shots = 0;
    auto picture = [&](const char* what) {
        if (!shotDir) return;
        std::string path =
            std::string(shotDir) + "/" + std::to_string(++shots) + "-" + what + ".png";
        EXPECT_TRUE(WriteScreenshot(path)) << path;
    };

    place("Roadblock", Vec2(1.0f, lane3));
    Tool* roadblock = nullptr;
    for (Tool* t : world->FindObjectsOfType<Tool>())
        if (t->gameObject()->name() == "Roadblock(Clone)") roadblock = t;
    ASSERT_NE(roadblock, nullptr);
    EXPECT_TRUE(roadblock->placed);
    EXPECT_FALSE(roadblock->col->isTrigger) << "a placed roadblock is solid";
    Ref<Tool> roadblockRef(roadblock);
    P()->rb->SetPosition(Vec2(-1.0f, lane3));

    // The grenade goes when the first wave is a few metres off.
    float health0 = 0;
    for (int i = 0; i < 600 && health0 == 0; ++i) {
        Seconds(0.05f);
        for (auto& z : Game()->zombies)
            if (z && z->gameObject()->position().x < 3.5f) health0 = zombieHealth();
    }
    ASSERT_GT(health0, 0) << "the first wave came";
    P()->ThrownItem(0);
    Seconds(0.05f);
    EXPECT_TRUE(P()->isPlacingItem) << "throwing";
    int grenades = 0;
    for (auto& n : DO::Campaign().availableItems) grenades += n == "Grenade";
    EXPECT_EQ(grenades, 1) << "a thrown grenade is used up";
    EXPECT_EQ(countText("Grenade"), "1");
    bool grenadeBlast = false;
    for (int i = 0; i < 300 && !grenadeBlast; ++i) {
        Seconds(0.05f);
        for (Explosion* e : world->FindObjectsOfType<Explosion>())
            if (e->gameObject()->activeInHierarchy() &&
                e->gameObject()->name() == "Explosion(Clone)")
                grenadeBlast = true;
    }
    ASSERT_TRUE(grenadeBlast) << "the duck came to rest and went off";
    Seconds(0.1f);
    picture("grenade");
    Seconds(0.3f);
    float health1 = zombieHealth();
    EXPECT_LT(health1, health0) << "the blast hurt the wave";

    place("ClaymoreMine", Vec2(0.3f, lane4));
    P()->rb->SetPosition(Vec2(-1.0f, lane3));

    // One launcher shell along the lane.
    ASSERT_NE(P()->weapon.get(), nullptr);
    EXPECT_EQ(P()->weapon->gameObject()->name(), "Launcher");
    // Fired at a zombie on the player's lane, a few metres off.
    Zombie* target = nullptr;
    for (int i = 0; i < 600 && !target; ++i) {
        Seconds(0.05f);
        Vec3 me = P()->gameObject()->position();
        for (auto& z : Game()->zombies)
            if (Zombie* zombie = z.get(); zombie && zombie->body && !zombie->body->isDead) {
                Vec3 at = zombie->gameObject()->position();
                if (at.x > me.x + 1.5f && at.x < me.x + 6 && std::fabs(at.y - me.y) < 0.3f)
                    target = zombie;
            }
    }
    ASSERT_NE(target, nullptr) << "a zombie came along the player's lane";
    // The pointer on its chest, as a player would aim.
    if (GameObject* chest = target->body->chest.get())
        P()->UpdatePointerPos(Vec2(Camera::main()->WorldToScreenPoint(chest->position()).x,
                                   Camera::main()->WorldToScreenPoint(chest->position()).y));
    P()->StartAttack();
    Seconds(0.1f);
    P()->StopAttack();
    bool shellBlast = false;
    for (int i = 0; i < 100 && !shellBlast; ++i) {
        Seconds(0.05f);
        for (Explosion* e : world->FindObjectsOfType<Explosion>())
            if (e->gameObject()->name() == "ExplosionSmall(Clone)") shellBlast = true;
    }
    Seconds(0.1f);
    picture("shell");
    EXPECT_TRUE(shellBlast) << "the shell burst on a zombie";

    // The zombies press on to the player: the roadblock is gnawed down, then the mine goes off.
    float roadblockFirst = roadblock->health, lowest = roadblockFirst;
    bool mineBlast = false;
    for (int i = 0; i < 120 * 20 && (roadblockRef || !mineBlast); ++i) {
        Seconds(0.05f);
        if (Tool* r = roadblockRef.get()) lowest = std::min(lowest, r->health);
        if (!mineBlast)
            for (Explosion* e : world->FindObjectsOfType<Explosion>())
                if (e->gameObject()->name() == "Explosion" &&
                    e->gameObject()->activeInHierarchy()) {
                    mineBlast = true;
                    Seconds(0.1f);
                    picture("mine");
                }
    }
    EXPECT_LT(lowest, roadblockFirst) << "bitten";
    EXPECT_FALSE(roadblockRef) << "the roadblock broke";
    EXPECT_FALSE(stageHas("Roadblock")) << "its stage entry went with it";
    EXPECT_TRUE(mineBlast) << "a zombie walked into the mine";
    EXPECT_FALSE(stageHas("ClaymoreMine"));
    EXPECT_GT(CampaignGame::zombieKillCount, 0);
    for (auto& n : DO::Campaign().availableItems)
        EXPECT_TRUE(n != "Roadblock" && n != "ClaymoreMine") << "no spare was lost or left";
}
