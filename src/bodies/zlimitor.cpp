/*
 * Registers the marker type with the component system, nothing more.
 */
#include "bodies/zlimitor.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Zlimitor, void)

}  // namespace deadlanes
