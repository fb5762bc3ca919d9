#pragma once
// A small range for the weapon tests: the real content's assets and templates, a player with a
// bare rig (gun pivot, magazine holder, hands) whose own controller is switched off so that only
// the weapon acts, and zombie limbs to shoot at on the lanes' body layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/sprite.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "weapons/weapon.h"

namespace deadlanes::testing {

class Armoury : public FreshDataFolder {
  protected:
    std::unique_ptr<engine::World> world;
    Player* player = nullptr;
    PlayerBody* rig = nullptr;

    void SetUp() override {
        FreshDataFolder::SetUp();
        for (const auto& e : LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadGameLayers(errors));
        engine::Random::Seed(7);
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
        MakePlayer();
    }
    void TearDown() override {
        world.reset();
        engine::Layers::Reset();
        FreshDataFolder::TearDown();
    }

    void Frames(int n, float dt = 1 / 60.0f) {
        for (int i = 0; i < n; ++i) world->Frame(dt);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }

    engine::GameObject* Child(engine::GameObject* parent, const std::string& name,
                              engine::Vec2 at = {}) {
        engine::GameObject* o = world->CreateObject(name, parent);
        o->SetLocalPosition(engine::Vec3(at, 0));
        return o;
    }

    // The player at the origin of lane 3, its controller off: the weapon alone drives the shots.
    void MakePlayer() {
        engine::GameObject* root = world->CreateObject("Player");
        root->SetActive(false);
        player = root->AddComponent<Player>();
        player->SetEnabled(false);
        engine::GameObject* rigObject = Child(Child(root, "Suit"), "Rig");
        rig = rigObject->AddComponent<PlayerBody>();
        rig->SetEnabled(false);
        rig->gunPivot = Child(rigObject, "GunPivot", {0, 1});
        rig->magazineHolder = Child(rigObject, "MagazineHolder", {-0.1f, 0.6f});
        player->body = rig;
        player->speed = 2;
        player->strength = 2;
        player->groundLayer = engine::Layers::NameToLayer("Body3");
        root->SetActive(true);
    }

    // A copy of a weapon template, in the player's hands (or on its own with holder false).
    Weapon* Hold(const std::string& name, bool holder = true) {
        engine::GameObject* t = world->content().LoadTemplate("Items/" + name);
        EXPECT_NE(t, nullptr) << name;
        if (!t) return nullptr;
        engine::GameObject* copy =
            world->Instantiate(t, holder ? rig->gunPivot.get() : nullptr, false);
        copy->SetName(name);
        Weapon* w = copy->GetComponent<Weapon>();
        if (holder) {
            w->player = player;
            player->weapon = w;
            player->primaryWeapon = w;
        }
        Frames(1);
        return w;
    }

    // A zombie limb: a body on its own with one part of the given resistance, at x on lane 3,
    // standing across the line of fire.
    BodyPart* Limb(float x, float resistance, const std::string& name = "ChestRb", float y = 1.05f,
                   float health = 1e6f) {
        engine::GameObject* root = world->CreateObject("Target");
        root->SetActive(false);
        root->SetPosition(engine::Vec3(x, 0, 0));
        Body* body = root->AddComponent<Body>();
        body->health = health;
        engine::GameObject* limb = Child(root, name, {0, y});
        limb->SetTag("Body");
        limb->SetLayer(engine::Layers::NameToLayer("Body3"));
        auto* rb = limb->AddComponent<engine::Rigidbody>();
        rb->SetBodyType(engine::BodyType::Kinematic);
        auto* box = limb->AddComponent<engine::BoxCollider>();
        box->size = engine::Vec2(0.3f, 0.6f);
        BodyPart* part = limb->AddComponent<BodyPart>();
        part->resistance = resistance;
        part->body = body;
        part->rb = rb;
        part->col = box;
        root->SetActive(true);
        engine::Physics::SyncTransforms();
        return part;
    }

    int Count(const std::string& name) const {
        int n = 0;
        for (engine::GameObject* o : world->Roots())
            if (o->name() == name) ++n;
        return n;
    }
};

}  // namespace deadlanes::testing
