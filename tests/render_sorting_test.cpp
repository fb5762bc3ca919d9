// Draw order: sorting layer, then order, then farther z first, then creation order; sorting groups
// sort their subtree as one unit.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite_renderer.h"

using namespace engine;

namespace {
struct Sorting : ::testing::Test {
    World world;
    RenderSystem& rs = world.AddSystem<RenderSystem>(world, RenderBackend::None, 640, 360);
    GameObject* Sprite(const char* name, const char* layer, int order, GameObject* parent = nullptr,
                       float z = 0) {
        GameObject* o = world.CreateObject(name, parent);
        o->SetLocalPosition(Vec3{0, 0, z});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sortingLayer = layer;
        r->sortingOrder = order;
        return o;
    }
    GameObject* Group(const char* name, int order, GameObject* parent = nullptr,
                      const char* layer = "Default") {
        GameObject* o = world.CreateObject(name, parent);
        auto* g = o->AddComponent<SortingGroup>();
        g->sortingOrder = order;
        g->sortingLayer = layer;
        return o;
    }
    std::string Order() {
        std::string s;
        for (Renderer* r : rs.DrawOrder()) s += (s.empty() ? "" : " ") + r->gameObject()->name();
        return s;
    }
};
}  // namespace

TEST_F(Sorting, LayerThenOrderThenDepthThenCreation) {
    Sprite("ui", "UI", -100);
    Sprite("front", "Foreground", 0);
    Sprite("late", "Default", 3);
    Sprite("early", "Default", 3);
    Sprite("far", "Default", 3, nullptr, 5);  // farther away: drawn first among equals
    Sprite("low", "Default", -5);
    Sprite("sky", "Background", 100);
    Sprite("numbered", "7", 0);
    EXPECT_EQ(Order(), "sky low far late early front ui numbered");
}

TEST_F(Sorting, GroupsSortTheirSubtreeAsOneUnit) {
    Sprite("before", "Default", 5);
    GameObject* zombie = Group("Zombie", 10);
    Sprite("arm", "Default", 50, zombie);
    GameObject* leg = Sprite("leg", "Default", -50, zombie);
    Sprite("foot", "Default", -60, leg);  // a plain child still belongs to the group
    Sprite("between", "Default", 20);
    GameObject* player = Group("Player", 10);  // same order: created later, drawn later
    Sprite("head", "Default", -100, player);
    GameObject* gun = Group("Gun", -200, player);  // nested: sorts inside the player by -200
    Sprite("barrel", "Default", 999, gun);
    Sprite("background", "Background", 999);
    EXPECT_EQ(Order(), "background before foot leg arm barrel head between");

    // Without its group the zombie's parts sort on their own again.
    zombie->GetComponent<SortingGroup>()->SetEnabled(false);
    EXPECT_EQ(Order(), "background foot leg before barrel head between arm");
}

TEST_F(Sorting, HiddenRenderersAreNotDrawn) {
    GameObject* a = Sprite("a", "Default", 0);
    Sprite("b", "Default", 1);
    GameObject* c = Sprite("c", "Default", 2);
    a->SetActive(false);
    c->GetComponent<SpriteRenderer>()->SetEnabled(false);
    EXPECT_EQ(Order(), "b");
}

// A world that is never drawn (a headless run) never asks for the draw order: spawning and
// removing renderers for an hour must not leave an entry behind for each one ever made.
TEST_F(Sorting, ManySpawnsAndRemovalsKeepTheListSmallAndTheOrder) {
    Sprite("first", "Default", 0);
    const size_t before = Renderer::RegistrySlots();
    for (int wave = 0; wave < 40; ++wave) {
        std::vector<GameObject*> crowd;
        for (int i = 0; i < 300; ++i) crowd.push_back(Sprite("zombie", "Default", 0));
        for (GameObject* o : crowd) world.Destroy(o);
        world.Frame(0.02f);
    }
    EXPECT_LT(Renderer::RegistrySlots(), before + 1000);
    Sprite("second", "Default", 0);
    EXPECT_EQ(Order(), "first second");
}
