#pragma once
// The raw end a limb leaves when it is torn off or bursts: a stump sprite ("Stump") on the limb it
// hung from, at the joint, and one on the torn limb's own end. Only looks: nothing collides.
namespace engine {
class GameObject;
}  // namespace engine

namespace deadlanes {

// Puts a stump where `limb` meets its parent limb (nothing when the parent has no sprite, as the
// hips hidden under the chest). Returns the stump object or nullptr.
engine::GameObject* LeaveStump(engine::GameObject* limb);
// Puts a stump on the torn end of a flying limb (its pivot, where the joint was).
engine::GameObject* CapTornEnd(engine::GameObject* limb);

}  // namespace deadlanes
