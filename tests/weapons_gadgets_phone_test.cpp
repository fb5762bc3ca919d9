// The thrown phone in the real game scene: its slam knocks every zombie down once however often
// it bounces within 5 s, it lies where it fell until the player walks over it, and picking it up
// puts it back in stock in the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "engine/core/screen.h"
#include "engine/render/camera_shake.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "support/game_scene.h"
#include "tools/tool.h"
#include "weapons/cell_phone.h"

using namespace engine;
using namespace deadlanes;

namespace {

class Phone : public deadlanes::testing::GameScene {
  protected:
    void OpenWithPhone(RenderBackend render = RenderBackend::None) {
        DO::Reset();
        CampaignModel& c = DO::Campaign();
        c.availableItems.push_back("Cellphone");
        c.playerHealth = c.playerMaxHealth = 1e6f;
        if (render == RenderBackend::None) return Open("CampaignGame");
        EngineOptions o;
        o.contentFolder = deadlanes::testing::kContentFolder;
        o.render = render;
        world = deadlanes::testing::MakeHeadlessWorld(o);
        Screen::SetSize(o.width, o.height);
        ASSERT_TRUE(world->LoadSceneNow("CampaignGame"));
        Frames(3);
    }
    GameObject* Button() { return CampaignGame::Instance()->itemListView->Find("Cellphone"); }
    std::string Count() {
        GameObject* b = Button();
        return b ? b->Find("Count")->GetComponent<ui::Text>()->text : "(no button)";
    }
    Color Tint() { return Button()->Find("Image")->GetComponent<ui::Image>()->color; }
    // A phone dropped on the street `dx` ahead of the player, from a little height.
    CellPhone* Drop(float dx) {
        Player* p = Player::Instance();
        Vec3 at = p->gameObject()->position() + Vec3(dx, 0.6f, 0);
        GameObject* copy =
            world->Instantiate(world->content().LoadTemplate("Thrown/Cellphone"), at, 0);
        copy->SetLayer(p->groundLayer);
        copy->SetActive(true);
        return copy->GetComponent<CellPhone>();
    }
};

}  // namespace

TEST_F(Phone, TwoLandingsWithinFiveSecondsKnockTheZombiesDownOnce) {
    OpenWithPhone();
    std::vector<Zombie*> zombies = {Walker(3), Walker(5), Walker(7, 1)};
    Frames(10);
    CellPhone* phone = Drop(2);
    for (int i = 0; i < 60 && phone->lastHit == 0; ++i) Frames(1);
    ASSERT_NE(phone->lastHit, 0) << "it landed";
    EXPECT_GT(CameraShake::activeCount(), 0) << "the street shakes";
    EXPECT_NE(world->Find("PhoneSlam(Clone)"), nullptr) << "the ground cracks";
    std::vector<float> downAt;
    for (Zombie* z : zombies) {
        EXPECT_TRUE(z->isResting) << "every zombie is down";
        downAt.push_back(z->knockbackRestTime);
    }

    Frames(60 * 3);
    phone->Touch();  // a second landing 3 s later
    for (size_t i = 0; i < zombies.size(); ++i)
        EXPECT_EQ(zombies[i]->knockbackRestTime, downAt[i]) << "not knocked down again";

    Frames(60 * 2 + 10);
    phone->Touch();  // more than 5 s after the first
    for (size_t i = 0; i < zombies.size(); ++i)
        EXPECT_GT(zombies[i]->knockbackRestTime, downAt[i]) << "down again";

    Ref<CellPhone> older(phone);
    CellPhone* newer = Drop(4);
    Frames(2);
    EXPECT_EQ(CellPhone::Instance(), newer) << "one phone lies about at a time";
    EXPECT_FALSE(older) << "the older one is gone";
}

// Thrown from the bar, the phone is not used up but the button shows it away; it lies on past
// the 10 s that ends other thrown things, and walking over it gives the button back its "1".
TEST_F(Phone, PickingThePhoneUpGivesTheButtonBackItsOne) {
    OpenWithPhone();
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(Count(), "1");
    ItemBar::ChoosePlaceTools(*CampaignGame::Instance(), Button());
    Frames(6);
    ItemBar::ConfirmPlaceTools(*CampaignGame::Instance());
    Frames(60);
    EXPECT_EQ(Count(), "0");
    EXPECT_EQ(Tint(), Color(1, 0, 0, 1)) << "away: red";
    CellPhone* phone = CellPhone::Instance();
    ASSERT_NE(phone, nullptr) << "thrown";
    Frames(60 * 12);
    ASSERT_EQ(CellPhone::Instance(), phone) << "still lying there after 12 s";
    const auto& owned = DO::Campaign().availableItems;
    EXPECT_EQ(std::count(owned.begin(), owned.end(), "Cellphone"), 1) << "still owned";

    Player* player = Player::Instance();
    Vec3 at = phone->gameObject()->position();
    EXPECT_GT(std::abs(at.x - player->gameObject()->position().x), 1) << "it flew ahead";
    player->gameObject()->SetPosition(Vec3(at.x + 0.2f, player->gameObject()->position().y, 0));
    Frames(3);
    EXPECT_EQ(CellPhone::Instance(), nullptr) << "picked up";
    EXPECT_EQ(Count(), "1");
    EXPECT_EQ(Tint(), Color(1, 1, 1, 1)) << "in stock again";
    ItemBar::ChoosePlaceTools(*CampaignGame::Instance(), Button());
    EXPECT_NE(player->placingTool.get(), nullptr) << "and it can be thrown again";
}

// With DEADLANES_SHOT_DIR set: the slam among five zombies, just after it lands, as the rings
// run out and the zombies go down, and once they lie on the street.
TEST_F(Phone, TheSlamPictures) {
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    if (!shotDir) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the pictures";
    OpenWithPhone(RenderBackend::Offscreen);
    for (float dx : {2.5f, 3.5f, 4.5f}) Walker(dx);
    Walker(3, 1);
    Walker(4, 2);
    Frames(30);
    CellPhone* phone = Drop(1.8f);
    for (int i = 0; i < 60 && phone->lastHit == 0; ++i) Frames(1);
    const struct {
        int frames;
        const char* name;
    } shots[] = {{4, "phone-slam-1.png"}, {12, "phone-slam-2.png"}, {30, "phone-slam-3.png"}};
    for (const auto& s : shots) {
        Frames(s.frames);
        std::string path = std::string(shotDir) + "/" + s.name;
        EXPECT_TRUE(WriteScreenshot(path)) << path;
    }
}
