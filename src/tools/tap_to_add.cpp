/*
 * Toggles a stored setting by tap count and creates the listed objects while it is on. OnCreated
 * and the deciding tap both go through Add, which does nothing when the setting is 0.
 */
#include "tools/tap_to_add.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"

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

void TapToAdd::OnCreated() {
    Add();
}

void TapToAdd::OnPointerClick(const engine::PointerEvent&) {
    tapCount += 1;
    // With tapToAdd at 5 only the fifth tap flips the setting; later taps keep counting and do
    // nothing.
    if (tapCount != tapToAdd) return;
    engine::Prefs::SetInt(kStateKey, engine::Prefs::GetInt(kStateKey, 0) == 0 ? 1 : 0);
    engine::Prefs::Save();
    Add();
}

void TapToAdd::Add() {
    if (engine::Prefs::GetInt(kStateKey, 0) == 0) return;
    for (auto& ref : addObjects)
        if (engine::GameObject* prefab = ref.get())
            engine::Instantiate(prefab, prefab->position(), prefab->rotation());
    onFire.Invoke();
}

}  // namespace deadlanes
