// The penny on the real game scene: which zombie it shoots, where the rifle aims (the head, the
// chest of a headless body, nothing at all for a body with neither), and how late the crack comes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "support/items_scene.h"
#include "weapons/penny.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class PennyTest : public deadlanes::testing::ItemsScene {
  protected:
    // The campaign scene without its waves, and a penny beside the player that shoots only when
    // a test fires it.
    void OpenQuiet() {
        DO::Campaign().day = 6;
        DO::Campaign().playerHealth = DO::Campaign().playerMaxHealth = 1e6f;
        Open();
        Game()->SetEnabled(false);  // no waves: the tests bring their own zombies
        Game()->zombies.clear();
        GameObject* t = world->content().LoadTemplate("Tools/Penny");
        GameObject* o = world->Instantiate(t, P()->gameObject()->position(), 0);
        o->SetActive(true);
        penny = o->GetComponent<Penny>();
        penny->SetEnabled(false);
        world->Frame(1 / 60.0f);
    }
    void PlayerAtX(float x) {
        Vec3 p = P()->gameObject()->position();
        P()->gameObject()->SetPosition(Vec3(x, p.y, 0));
    }
    // A listed zombie at x whose body holds limbs by these names, in this order.
    Zombie* ZombieWith(float x, std::vector<std::string> limbs) {
        GameObject* root = world->CreateObject("Zombie");
        root->SetActive(false);
        root->SetPosition(Vec3(x, -1.5f, 0));
        Zombie* z = root->AddComponent<Zombie>();
        z->SetEnabled(false);
        GameObject* bodyObject = world->CreateObject("Body", root);
        float y = 0.3f;
        for (const std::string& name : limbs) {
            GameObject* limb = world->CreateObject(name, bodyObject);
            limb->SetLocalPosition(Vec3(0, y += 0.3f, 0));
            limb->AddComponent<BodyPart>();
        }
        Body* body = bodyObject->AddComponent<Body>();
        z->body = body;
        root->SetActive(true);
        Game()->zombies.emplace_back(z);
        return z;
    }
    Vec2 Limb(Zombie* z, const std::string& name) {
        Vec3 p = z->body->gameObject()->Find(name)->position();
        return Vec2(p.x, p.y);
    }
    // Where the rifle points now, as an angle in degrees.
    float RifleAngle() {
        Vec2 r = penny->body->right();
        return std::atan2(r.y, r.x) * 180 / 3.14159265f;
    }
    float AngleTo(Vec2 p) {
        Vec3 from = penny->body->position();
        return std::atan2(p.y - from.y, p.x - from.x) * 180 / 3.14159265f;
    }
    Penny* penny = nullptr;
};

TEST_F(PennyTest, ShootsTheZombieNearThePlayerElseAnyOfThem) {
    OpenQuiet();
    PlayerAtX(0);
    ZombieWith(20, {"ChestRb", "HeadRb"});
    Zombie* near = ZombieWith(3, {"ChestRb", "HeadRb"});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Penny::ChooseTarget(Game()->zombies, 0), near);
    // Aimed at the one at 3: a little above its head.
    penny->Fire();
    Vec2 head = Limb(near, "HeadRb");
    EXPECT_NEAR(RifleAngle(), AngleTo(Vec2(head.x, head.y + 0.2f)), 0.05f);

    Game()->zombies.clear();
    Zombie* a = ZombieWith(20, {"HeadRb"});
    Zombie* b = ZombieWith(30, {"HeadRb"});
    std::set<Zombie*> chosen;
    for (int i = 0; i < 40; ++i) chosen.insert(Penny::ChooseTarget(Game()->zombies, 0));
    EXPECT_EQ(chosen, (std::set<Zombie*>{a, b}));
}

TEST_F(PennyTest, AimsAtTheHeadElseTheChestAndFiresNothingWithoutEither) {
    OpenQuiet();
    PlayerAtX(0);
    Weapon* rifle = penny->weapon.get();
    struct Case {
        std::vector<std::string> limbs;
        const char* aimedAt;  // nullptr: no shot
    } cases[] = {
        {{"ChestRb", "LeftThighRb", "HeadRb"}, "HeadRb"},
        {{"LeftThighRb", "ChestRb", "CalfRb"}, "ChestRb"},  // its head is gone
        {{"LeftThighRb", "CalfRb"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aimedAt ? c.aimedAt : "none");
        Game()->zombies.clear();
        Zombie* z = ZombieWith(4, c.limbs);
        penny->body->SetRotation(90);  // pointing up: any aim moves it
        rifle->lastFireAt = -1000;
        const int ammo = rifle->ammo;
        penny->Fire();
        if (!c.aimedAt) {
            EXPECT_EQ(rifle->ammo, ammo);
            EXPECT_FALSE(penny->IsInvoking("PlaySound"));
            EXPECT_NEAR(RifleAngle(), 90, 0.01f);
            continue;
        }
        EXPECT_EQ(rifle->ammo, ammo - 1);
        Vec2 p = Limb(z, c.aimedAt);
        if (std::string(c.aimedAt) == "HeadRb") p.y += 0.2f;
        EXPECT_NEAR(RifleAngle(), AngleTo(p), 0.05f);
        Seconds(0.1f);  // the crack has come
    }
    // A limb gone from the list on the way to the head ends the attempt.
    Game()->zombies.clear();
    Zombie* z = ZombieWith(4, {"ChestRb", "CalfRb", "HeadRb"});
    world->DestroyImmediate(z->body->gameObject()->Find("CalfRb"));
    rifle->lastFireAt = -1000;
    const int ammo = rifle->ammo;
    penny->Fire();
    EXPECT_EQ(rifle->ammo, ammo);
    // Nothing at all with no zombie about.
    Game()->zombies.clear();
    penny->Fire();
    EXPECT_EQ(rifle->ammo, ammo);
}

TEST_F(PennyTest, TheCrackComesLaterTheFurtherRightThePlayerStands) {
    OpenQuiet();
    struct Case {
        float playerX, delay;
    } cases[] = {{-10, 0.05f}, {0, 0.05f}, {100, 0.25f}, {600, 1.05f}, {2000, 1.05f}};
    AudioSource* source = penny->audioSource.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerX);
        EXPECT_NEAR(Penny::SoundDelay(c.playerX), c.delay, 1e-5f);
        // Heard in the scene: silent until the delay is over, then the crack plays.
        PlayerAtX(c.playerX);
        Game()->zombies.clear();
        ZombieWith(c.playerX + 3, {"ChestRb", "HeadRb"});
        source->Stop();
        penny->weapon->lastFireAt = -1000;
        const double fired = world->time();
        penny->Fire();
        while (world->time() < fired + c.delay - 0.02) {
            world->Frame(1 / 120.0f);
            ASSERT_FALSE(source->IsPlaying()) << world->time() - fired;
        }
        while (world->time() < fired + c.delay + 0.02) world->Frame(1 / 120.0f);
        EXPECT_TRUE(source->IsPlaying());
        while (source->IsPlaying()) world->Frame(0.1f);
    }
}

// The companion button switches the penny off and on, in the campaign as in the playground.
TEST_F(PennyTest, ItsBarButtonSwitchesItOffAndOnInBothModes) {
    for (bool playground : {false, true}) {
        SCOPED_TRACE(playground ? "playground" : "campaign");
        DO::Reset();
        DO::Campaign().availableItems = {"M686", "SuperShorty", "FruitKnife", "Penny"};
        DO::Campaign().pet = "Penny";
        DO::Player().reachedItems = DO::Campaign().availableItems;
        Open(RenderBackend::None, {}, playground ? "PlaygroundGame" : "CampaignGame");
        Penny* found = nullptr;
        for (Penny* p : world->FindObjectsOfType<Penny>())
            if (!p->gameObject()->IsTemplate()) found = p;
        ASSERT_NE(found, nullptr);
        GameObject* button = Button("Penny");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(found->enabled());
        button->GetComponent<ui::Button>()->onClick.Invoke();
        EXPECT_FALSE(found->enabled());
        EXPECT_EQ(found->gameObject()->Find("Body")->activeSelf(), !playground);
        button->GetComponent<ui::Button>()->onClick.Invoke();
        EXPECT_TRUE(found->enabled());
        world.reset();
        CampaignGame::itemCache.clear();
    }
}

}  // namespace
