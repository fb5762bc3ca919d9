/*
 * FindMilk runs every three seconds and keeps a placed bottle in `milk`; each frame OnUpdate
 * steers the StrollController by whether that reference still resolves. The cat sets no position
 * here: it rewrites the controller's target, radius and offset and leaves the walking to it. The
 * radius and offset saved in OnStarted are what it falls back to without a bottle.
 */
#include "animals/cat.h"

#include "animals/stroll_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/sorting_group.h"
#include "player/player.h"
#include "tools/lane_sorting.h"
#include "tools/tool.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Cat, void)

void Cat::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("strollController", strollController);
    v("milk", milk);
    v("defaultStrollControllerRadius", defaultStrollControllerRadius);
    v("defaultStrollControllerOffset", defaultStrollControllerOffset);
}

void Cat::RegisterMethods(MethodTable<Cat>& m) {
    m.Add("FindMilk", &Cat::FindMilk);
}

void Cat::OnStarted() {
    InvokeRepeating("FindMilk", 0, 3);
    if (StrollController* sc = strollController.get()) {
        // Comes before the two reads below, so the values saved, and later restored, are those the
        // controller has after this call.
        KeepStrollOnTheLanes(*sc);
        defaultStrollControllerRadius = sc->radius;
        defaultStrollControllerOffset = sc->offset;
    }
}

void Cat::FindMilk() {
    if (milk) return;
    // The first object that passes all three tests wins, and it is kept until its reference goes
    // null.
    for (GameObject* o : gameObject()->world().FindGameObjectsWithTag("Player")) {
        if (o->name() != "Milk(Clone)") continue;
        Tool* tool = o->GetComponent<Tool>();
        if (!tool || !tool->placed) continue;
        milk = o;
        return;
    }
}

void Cat::OnUpdate() {
    // Drawn with the lane it walks on.
    if (auto* group = gameObject()->GetComponent<SortingGroup>()) {
        int order = OrderInFrontOfLane(gameObject()->position().y, group->sortingOrder);
        if (group->sortingOrder != order) group->sortingOrder = order;
    }
    StrollController* sc = strollController.get();
    if (!sc) return;
    if (GameObject* bottle = milk.get()) {
        sc->followTarget = bottle;
        sc->radius = Vec2(0, 0);
        sc->offset = Vec2(-0.4f, 0);
        // Sat down by the bottle, it looks at it.
        if (sc->velocity.x == 0 && sc->velocity.y == 0) {
            Vec3 scale = gameObject()->localScale();
            if (scale.x != sc->defaultScale.x)
                gameObject()->SetLocalScale(Vec3(sc->defaultScale.x, scale.y, scale.z));
        }
        return;
    }
    // Written again on each frame without a bottle, so no code has to catch the moment the bottle
    // goes.
    Player* player = Player::Instance();
    sc->followTarget = player ? player->gameObject() : nullptr;
    sc->radius = defaultStrollControllerRadius;
    sc->offset = defaultStrollControllerOffset;
}

}  // namespace deadlanes
