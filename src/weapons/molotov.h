#pragma once
// A bottle of petrol with a burning rag: whatever it first hits (the road, a zombie), it breaks,
// and the fuel spreads on the street of its lane below that spot as a burning patch.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
struct Collision;
}

namespace deadlanes {

class Molotov : public engine::Component {
    DL_COMPONENT(Molotov)
  public:
    engine::Ref<engine::GameObject> fire;     // the burning patch's template
    engine::Ref<engine::GameObject> shatter;  // glass and splash at the break, or none
    bool broken = false;

    void Fields(engine::FieldVisitor& v) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void Break();
    // The height of the street of the lane whose ground or body layer `layer` is, else `fallback`.
    static float LaneSurface(int layer, float fallback);
};

}  // namespace deadlanes
