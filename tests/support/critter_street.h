#pragma once
// The lane-four street with what the critter tests share: zombies set down on any lane, copies of
// templates, and counts of the copies of a template lying about.
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "hazards/ground.h"
#include "support/lane_four_street.h"

namespace deadlanes::testing {

struct CritterStreet : LaneFourStreet {
    // The height of lane n (1 the farthest, 8 the nearest).
    float LaneY(int n) const {
        return Ground::groundColliders[static_cast<size_t>(n - 1)]->position().y;
    }
    // A zombie of `kind` standing at x on lane n, walking at `speed`.
    Zombie* SpawnOn(const std::string& kind, float x, int lane, float speed = 0) {
        engine::GameObject* ground = Ground::groundColliders[static_cast<size_t>(lane - 1)].get();
        engine::GameObject* copy =
            engine::Instantiate(world->content().LoadTemplate("Zombies/" + kind),
                                engine::Vec3(x, ground->position().y, 0), 0);
        Zombie* z = copy ? copy->GetComponent<Zombie>() : nullptr;
        EXPECT_TRUE(z && z->body) << kind;
        if (!z || !z->body) return nullptr;
        z->player = player;
        z->body->SetColliderLayer(ground->layer());
        z->speed = speed;
        z->speedDeviation = 1;
        return z;
    }
    engine::GameObject* Make(const std::string& path, engine::Vec2 at) {
        engine::GameObject* t = world->content().LoadTemplate(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return nullptr;
        engine::GameObject* copy = engine::Instantiate(t, engine::Vec3(at.x, at.y, 0), 0);
        copy->SetActive(true);
        return copy;
    }
    int CountNamed(const std::string& name) const {
        int n = 0;
        for (engine::GameObject* o : world->Roots())
            if (o->name() == name) ++n;
        return n;
    }
};

}  // namespace deadlanes::testing
