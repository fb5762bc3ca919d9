/*
 * Puts a trap 4 units and a zombie 7 units to the right of the player on one lane, runs the world,
 * then casts rays at three limbs; it prints its findings and asserts nothing.
 */
#include <gtest/gtest.h>

#include "animals/animal_trap.h"
#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/physics/physics.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"
#include "support/items_scene.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

struct Explore : deadlanes::testing::ItemsScene {};

// GoogleTest skips the DISABLED_ prefix unless told to run disabled tests; XKIND must name a
// template under Zombies/.
TEST_F(Explore, DISABLED_TrappedDogIsShootable) {
    DO::Campaign().day = 11;
    DO::Campaign().storyDone = 1;
    Open();
    Vec3 p = P()->gameObject()->position();
    printf("player at %.2f,%.2f\n", p.x, p.y);
    int lane = Ground::NearestLane(p.y);
    GameObject* ground = Ground::groundColliders[lane].get();
    GameObject* trapT = world->content().LoadTemplate("Tools/AnimalTrap");
    GameObject* trap = Instantiate(trapT, Vec3(p.x + 4, ground->position().y, 0), 0);
    trap->SetActive(true);
    trap->GetComponent<Tool>()->Placed();
    GameObject* dogT = world->content().LoadTemplate(std::string("Zombies/") + std::getenv("XKIND"));
    GameObject* dogO = Instantiate(dogT, Vec3(p.x + 7, ground->position().y, 0), 0);
    Zombie* dog = dogO->GetComponent<Zombie>();
    dog->player = P();
    dog->body->SetColliderLayer(ground->layer());
    // 480 frames make 8 seconds; i = 0, 60 ... 420 print t 0 to 7, each after its frame.
    for (int i = 0; i < 60 * 8; ++i) {
        world->Frame(1 / 60.0f);
        if (i % 60 == 0) printf("t %d dog at %.2f trapped %d\n", i / 60, dogO->position().x, dog->animalTrap.get() != nullptr);
    }
    for (const char* limb : {"HeadRb", "ChestRb", "CalfRb"}) {
        GameObject* l = dogO->FindDeep(limb);
        Vec2 to(l->position().x, l->position().y);
        // The ray starts at the player's x but near the limb's own height, so it runs level; a
        // limb left of the player is missed.
        Vec2 from(p.x, to.y + 0.05f);
        auto hits = Physics::RaycastAll(from, Vec2(1, 0), 30, Ground::shootableLayerMask);
        printf("%s at %.2f,%.2f layer %d: %zu hits:", limb, to.x, to.y, l->layer(), hits.size());
        for (auto& h : hits) printf(" [%s %.2f]", h.gameObject()->name().c_str(), h.point.x);
        printf("\n");
    }
}
