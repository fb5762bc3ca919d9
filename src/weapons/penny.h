#pragma once
// The penny: a sharpshooter posted back at the start of the street who comes along as a
// companion. Every minCooldown to maxCooldown seconds the rifle turns to a zombie near the player
// (the first one within 8 along the street, else any) and fires at its head. The crack is heard
// later the further right the player stands, as from far behind. The companion button switches it
// on and off.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class Body;
class Weapon;
class Zombie;

class Penny : public engine::Component {
    DL_COMPONENT(Penny)
  public:
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<const engine::AudioClip*> audioClips;  // the cracks
    engine::Ref<engine::GameObject> body;              // turned to aim
    engine::Ref<Weapon> weapon;                        // no player: it fires when told
    float minCooldown = 2, maxCooldown = 4;
    float countdown = 0;  // seconds to the next shot

    static constexpr float kNearPlayer = 8;    // along x
    static constexpr float kHeadAimUp = 0.2f;  // above the head's centre

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Penny>& m);
    void OnUpdate() override;

    void Fire();
    void PlaySound();

    // The zombie a shot goes to: the first of `zombies` within kNearPlayer of playerX, else a
    // random one; none when the list holds no live zombie.
    static Zombie* ChooseTarget(const std::vector<engine::Ref<Zombie>>& zombies, float playerX);
    // Where a shot at `target` aims: above the head, or the chest of a body that has no head, or
    // nothing (false) when neither is there or a limb on the way through the list is gone.
    static bool AimPoint(const Body& target, engine::Vec2& aim);
    // How late the crack is heard with the player at x.
    static float SoundDelay(float playerX);
};

}  // namespace deadlanes
