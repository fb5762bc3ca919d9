// A real zombie on fire: every other burn it reels at the flames (head, then chest) as it walks on;
// the burns never knock it back. One that cannot move burns without reeling.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bodies/body_part.h"
#include "engine/anim/animator.h"
#include "hazards/burning_area.h"
#include "support/lane_four_street.h"

using namespace engine;

namespace deadlanes::testing {
namespace {

using BurningZombie = LaneFourStreet;

TEST_F(BurningZombie, ReelsAtEveryOtherBurnAndIsNeverKnockedBack) {
    for (bool moveable : {true, false}) {
        SCOPED_TRACE(moveable ? "walking" : "held still");
        Zombie* z = Spawn("ZombieWalking", moveable ? 6.f : 12.f);
        ASSERT_NE(z, nullptr);
        Seconds(0.5f);
        z->isMoveable = moveable;
        z->body->health = 1000;
        BodyPart* chest = z->gameObject()->Find("ChestRb")->GetComponent<BodyPart>();
        BurningArea::Ignite(*chest, world->content().LoadTemplate("Bodies/ZombieFire"), 1);
        std::set<std::string> states;
        const float rest = z->knockbackRestTime;
        for (int i = 0; i < 50 * 4; ++i) {
            world->Frame(0.02f);
            states.insert(z->animator->GetCurrentStateName());
        }
        EXPECT_EQ(states.count("ZombieProtectHead") + states.count("ZombieProtectChest"),
                  moveable ? 2u : 0u);
        EXPECT_EQ(z->knockbackRestTime, rest) << "never knocked back by a burn";
        EXPECT_FLOAT_EQ(z->body->health, 1000 - 1.5f - 2.25f - 3.375f) << "three burns";
    }
}

}  // namespace
}  // namespace deadlanes::testing
