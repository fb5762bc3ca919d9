/*
 * Tests the target bits once, at creation: 6 (Standalone and Android) fires on both platforms,
 * None on neither.
 */
#include "frontend/build_platform_handler.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BuildPlatformHandler, void)

void BuildPlatformHandler::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("target", target);
    v("callback", callback);
}

void BuildPlatformHandler::OnCreated() {
    if (target & current) callback.Invoke();
}

}  // namespace deadlanes
