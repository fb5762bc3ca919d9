#include "tools/tap_to_add.h"

#include "engine/ui/pointer_event.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(TapToAdd, void)

void TapToAdd::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("tapCount", tapCount);
    v("tapToAdd", tapToAdd);
    v("addObjects", addObjects);
    v("onFire", onFire);
}

void TapToAdd::RegisterMethods(engine::MethodTable<TapToAdd>& m) {
    m.Add("Add", &TapToAdd::Add);
}

void TapToAdd::OnCreated() {}
void TapToAdd::OnPointerClick(const engine::PointerEvent&) {}
void TapToAdd::Add() {}

}  // namespace deadlanes
