/*
 * Checks stored integers once, at creation. Units are independent, so several may fire, and later
 * changes to a preference go unnoticed.
 */
#include "frontend/prefs_int_event.h"

#include "engine/platform/prefs.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(PrefsIntEvent, void)

void PrefsIntEvent::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("units", units);
}

void PrefsIntEvent::OnCreated() {
    for (const Unit& u : units)
        if (engine::Prefs::GetInt(u.prefsName, 0) == u.valueCondition) u.callback.Invoke();
}

}  // namespace deadlanes
