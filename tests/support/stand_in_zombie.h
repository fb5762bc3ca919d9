#pragma once
// A zombie with a body and a chest but nothing else, standing still at a point: a target for
// what aims at chests (turrets, the drone) without a ragdoll's weight in the test.
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace deadlanes::testing {

inline Zombie* StandInZombie(engine::World& world, engine::Vec2 at) {
    engine::GameObject* root = world.CreateObject("Zombie");
    root->SetActive(false);
    root->SetPosition(engine::Vec3(at.x, at.y, 0));
    Zombie* z = root->AddComponent<Zombie>();
    z->SetEnabled(false);
    engine::GameObject* bodyObject = world.CreateObject("Body", root);
    Body* body = bodyObject->AddComponent<Body>();
    body->chest = world.CreateObject("Chest", bodyObject);
    z->body = body;
    root->SetActive(true);
    return z;
}

}  // namespace deadlanes::testing
