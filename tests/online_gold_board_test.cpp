// The game-over screen of a campaign that spent gold shows the gold board, its rank column headed
// as such once, in the real game scene. With DEADLANES_SHOT_DIR set, an offscreen picture of the
// screen is written there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ui/text.h"
#include "online/ranking.h"
#include "support/items_scene.h"

using namespace engine;
using namespace deadlanes;

using GoldBoard = deadlanes::testing::ItemsScene;

TEST_F(GoldBoard, AGameOverAfterSpendingGoldHeadsTheBoardOnce) {
    DO::Campaign().goldUsed = 30;
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    Open(shotDir ? RenderBackend::Offscreen : RenderBackend::None);
    Ranking* board = Game()->ranking.get();
    ASSERT_NE(board, nullptr);
    Game()->Gameover();
    Seconds(0.2f);
    EXPECT_EQ(board->type, "gold");
    GameObject* head = board->gameObject()->Find("RowHead/Ranking");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetComponent<ui::Text>()->GetText(), "Rank (Gold)");
    if (shotDir) EXPECT_TRUE(WriteScreenshot(std::string(shotDir) + "/gold-board.png"));
}
