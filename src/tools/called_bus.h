#pragma once
// The bus a player calls in with its signal: it comes from behind the character (off the
// street's left of the view) and drives along the street toward the zombies at `speed`, running
// over every one it touches (Bus), and leaves once it is past the distance the zombies are sent
// in from. Sits on the bus object itself, made where the signal landed.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Rigidbody;
}

namespace deadlanes {

class CalledBus : public engine::Component {
    DL_COMPONENT(CalledBus)
  public:
    engine::Ref<engine::Rigidbody> rb;
    float speed = 9;        // along the street, units per second
    float behind = 11;      // it starts this far behind the character
    float streetY = -1.7f;  // the height it drives at
    float pastDeploy = 4;   // it leaves this far beyond the zombies' deploy distance

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnFixedUpdate() override;

    // The x past which the bus has left the street, for a character at playerX.
    float LeaveX(float playerX) const;

  private:
    bool gone_ = false;
};

}  // namespace deadlanes
