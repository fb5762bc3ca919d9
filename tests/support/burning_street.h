#pragma once
// A bare world with the street's eight lanes, a scene controller and a player that only answer
// for themselves, and stand-in zombies: a root tagged "Zombie" with a small trigger at its feet and
// a few kinematic limbs of the lane-3 body layer, none of which moves by itself. For the tests of
// what sets limbs on fire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/bare_game_world.h"
#include "support/headless_world.h"
#include "weapons/weapon.h"

namespace deadlanes::testing {

class BurningStreet : public BareGameWorld {
  protected:
    BurningStreet() : BareGameWorld(11) {}

    CampaignGame* game = nullptr;
    Player* player = nullptr;

    void SetUp() override {
        BareGameWorld::SetUp();
        ASSERT_TRUE(LoadStreet(*world));
        engine::GameObject* o = world->CreateObject("Game");
        o->SetActive(false);
        game = o->AddComponent<CampaignGame>();
        game->SetEnabled(false);
        o->SetActive(true);
        game->day = 5;
        engine::GameObject* p = world->CreateObject("Player");
        p->SetPosition(engine::Vec3(-4, LaneY(3), 0));
        player = p->AddComponent<Player>();
        player->SetEnabled(false);
        game->player = player;
    }

    // The street's height on lane n (1 to 8).
    static float LaneY(int n) {
        return Ground::groundColliders[static_cast<size_t>(n - 1)]->position().y;
    }

    Zombie* StandInZombie(engine::Vec2 at, float bodyHealth = 1000,
                          std::vector<std::string> limbs = {"ChestRb", "HeadRb", "CalfRb"}) {
        engine::GameObject* root = world->CreateObject("Zombie");
        root->SetActive(false);
        root->SetTag("Zombie");
        root->SetLayer(engine::Layers::NameToLayer("ZombieMove"));
        root->SetPosition(engine::Vec3(at.x, at.y, 0));
        auto* rb = root->AddComponent<engine::Rigidbody>();
        rb->SetBodyType(engine::BodyType::Kinematic);
        auto* feet = root->AddComponent<engine::BoxCollider>();
        feet->size = engine::Vec2(0.4f, 0.1f);
        feet->isTrigger = true;
        auto* zombie = root->AddComponent<Zombie>();
        zombie->health = 100;
        zombie->player = player;
        zombie->rb = rb;
        zombie->SetEnabled(false);
        engine::GameObject* bodyObject = world->CreateObject("Body", root);
        float y = 0.1f;
        for (auto& name : limbs) {
            engine::GameObject* limb = world->CreateObject(name, bodyObject);
            limb->SetLayer(engine::Layers::NameToLayer("Body3"));
            limb->SetTag("Body");
            limb->SetLocalPosition(engine::Vec3(0, y, 0));
            y += 0.2f;
            auto* lrb = limb->AddComponent<engine::Rigidbody>();
            lrb->SetBodyType(engine::BodyType::Kinematic);
            limb->AddComponent<engine::BoxCollider>()->size = engine::Vec2(0.2f, 0.3f);
            limb->AddComponent<BodyPart>();
        }
        auto* body = bodyObject->AddComponent<Body>();
        body->health = bodyHealth;
        zombie->body = body;
        root->SetActive(true);
        for (BodyPart* part : bodyObject->GetComponentsInChildren<BodyPart>(true))
            part->rb = part->gameObject()->GetComponent<engine::Rigidbody>();
        engine::Physics::SyncTransforms();
        return zombie;
    }

    std::vector<BodyPart*> Limbs(Zombie* z) {
        std::vector<BodyPart*> parts;
        for (auto& ref : z->body->bodyParts)
            if (BodyPart* p = ref.get()) parts.push_back(p);
        return parts;
    }

    // A copy of a firearm's template lying on its own (no holder), as a hazard's weapon.
    Weapon* LooseWeapon(const std::string& name) {
        engine::GameObject* copy = Spawn("Items/" + name, engine::Vec2(-50, 0));
        return copy ? copy->GetComponent<Weapon>() : nullptr;
    }

    int Roots(const std::string& name) const {
        int n = 0;
        for (engine::GameObject* o : world->Roots()) n += o->name() == name;
        return n;
    }
};

}  // namespace deadlanes::testing
