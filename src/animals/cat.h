#pragma once
// The cat: a companion that strolls about the player; once a milk bottle stands on the street it
// goes and sits just left of it, and when the bottle is gone it strolls about the player again as
// it did before.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace deadlanes {

class StrollController;

class Cat : public engine::Component {
    DL_COMPONENT(Cat)
  public:
    engine::Ref<StrollController> strollController;
    engine::Ref<engine::GameObject> milk;  // the placed milk bottle it found
    engine::Vec2 defaultStrollControllerRadius;
    engine::Vec2 defaultStrollControllerOffset;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Cat>& m);
    void OnStarted() override;
    void OnUpdate() override;

    // Looks for a milk bottle set down on the street (while it has none).
    void FindMilk();
};

}  // namespace deadlanes
