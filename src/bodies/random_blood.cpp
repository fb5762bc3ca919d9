#include "bodies/random_blood.h"

#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(RandomBlood, void)

void RandomBlood::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("sr", sr);
    v("sprites", sprites);
    v("colors", colors);
    v("color", color);
    v("colorA", colorA);
}

void RandomBlood::OnCreated() {}

}  // namespace deadlanes
