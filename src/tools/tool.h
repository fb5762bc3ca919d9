#pragma once
// Every item that is set down on the street (barriers, traps, mines, turrets, checkpoints...).
// The tool owns its own life: the translucent ghost that follows the player while a spot is
// chosen (red while the spot is blocked), the switch to a real object once placed, its hit
// points and the damage zombies deal to it, the small effect on each hit, and its death, which
// also takes it out of the saved campaign stage.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Collider;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class ThownObject;

class Tool : public engine::Component {
    DL_COMPONENT(Tool)
  public:
    float health = 0;
    std::vector<engine::Ref<engine::SpriteRenderer>> spriteRenderers;  // collected at creation
    engine::Ref<engine::Collider> col;  // the collider on the object itself, collected at creation
    bool colIsTrigger = false;          // whether col was authored as a trigger
    bool placeable = true;              // the ghost's spot is free
    bool onPlace = false;               // this object is the ghost being positioned
    bool placed = false;                // it stands on the street
    bool damageable = false;
    engine::Ref<engine::GameObject> hitEffect;  // as a rule an inactive child, copied on each hit
    engine::Ref<ThownObject> thrownObject;      // set: the item is thrown, not set down
    std::string usedItemName;                   // what is mounted on it (a turret's weapon)
    engine::Color onPlaceColor{1, 1, 1, 0.7f};
    int contactCount = 0;  // colliders overlapping the ghost
    bool holdOnHand = false;
    engine::Ref<engine::GameObject> recyclePivot;  // where the recycle button shows; none: itself

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Tool>& m);
    void OnCreated() override;
    void OnFixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    // Makes this object the ghost: a trigger that pushes nothing, tinted onPlaceColor.
    void OnPlace();
    // Ends placing: solid again when it was authored solid, plain white.
    void Placed();
    // Gives up placing from the tool's own control (resumes time, drops the ghost).
    void Cancel();
    // A zombie's bite: only a placed, damageable tool takes it; later campaign days bite harder.
    void Hurt(float damage);
    void HitEffect();
    // Removes the tool and its entry from the campaign stage.
    void Die();

    // The item name on the street: the object name without "(Clone)".
    std::string ItemName() const;
    // The damage a bite of `damage` does on a campaign day (1-399 plain, 400-599 double...).
    static float DayDamage(float damage, int day, bool playground);
    // The world point the recycle button is shown at.
    engine::Vec3 RecyclePosition() const;

  private:
    void Tint(engine::Color c);
    static bool IgnoredTag(const std::string& tag);
    bool dying_ = false;
};

}  // namespace deadlanes
