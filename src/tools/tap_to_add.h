#pragma once
// A hidden switch on a screen element: tapping it exactly `tapToAdd` times flips the stored
// "tapToAddState"; while it is on, every TapToAdd creates its objects when it is created.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace deadlanes {

class TapToAdd : public engine::Component {
    DL_COMPONENT(TapToAdd)
  public:
    int tapCount = 0;
    int tapToAdd = 5;
    std::vector<engine::Ref<engine::GameObject>> addObjects;  // templates
    engine::Event onFire;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<TapToAdd>& m);
    void OnCreated() override;
    void OnPointerClick(const engine::PointerEvent& e) override;

    void Add();

    static constexpr const char* kStateKey = "tapToAddState";
};

}  // namespace deadlanes
