#pragma once
// What the companions share: stepping toward a spot, their list of zombies in reach, the
// mauling of the big cats and bears, and their sounds.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class GameObject;
}  // namespace engine

namespace deadlanes {

class Zombie;

namespace companion {

// The street's band the companions walk in, measured from the street's origin (the object that
// lays out the lanes): y -2.5 to -0.1 on a street laid out from y = 0.
constexpr float kMinY = -2.5f, kMaxY = -0.1f;
// The height of the street's origin in the running scene (0 without lanes).
float StreetOrigin();
// y kept inside the band of the running scene's street.
float ClampToStreet(float y);

// The distance of two points along the street and across it (z left out).
float DistanceXY(engine::Vec3 a, engine::Vec3 b);
// The unit vector of v (x, y, z); zero when v is shorter than 1e-5.
engine::Vec3 UnitOrZero(engine::Vec3 v);
// One step from `from` toward `to` of `length` along the street and 0.65 of it across.
engine::Vec3 StepToward(engine::Vec3 from, engine::Vec3 to, float length);
// The player of the running game scene, or nullptr.
engine::GameObject* PlayerObject();

// The zombie whose root the collider is (limbs and other things tagged "Zombie" carry none).
Zombie* ZombieOf(const engine::Collider* other);
// Appends the collider's zombie unless it is listed; returns it when it was appended.
Zombie* Notice(std::vector<engine::Ref<Zombie>>& list, const engine::Collider* other);
void Forget(std::vector<engine::Ref<Zombie>>& list, const engine::Collider* other);

// A mauling: the target dies whatever its health and its bounty is paid once more; its chest is
// thrown away from the animal and every limb bleeds.
void Maul(const engine::GameObject& animal, Zombie& target);
// The first zombie in reach while its body lives; a dead one is struck off the list (nullptr).
Zombie* FirstLiving(std::vector<engine::Ref<Zombie>>& inReach);
// Faces the animal toward the position along the street (its own x scale, or mirrored).
void FaceToward(engine::GameObject& animal, engine::Vec3 position, float defaultScaleX);

// One of the clips at random, once.
void PlayOne(engine::AudioSource* source, const std::vector<const engine::AudioClip*>& clips);

}  // namespace companion
}  // namespace deadlanes
