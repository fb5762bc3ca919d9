#pragma once
// A saw blade set into the road: it cuts into the zombie limbs standing on it, one hit every
// `sleep` seconds, always the limb that touched it first, until that limb leaves or is gone.
// Only limbs coming down onto it from above and of a zombie on the saw's own lane are caught; a
// player's or an animal's limb is let go without a cut, and a zombie dog running over it is not
// cut while it runs (its limb keeps its place at the blade).
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Collider;
class ParticleSystem;
class SortingGroup;
}  // namespace engine

namespace deadlanes {

class BodyPart;
class Tool;
class Weapon;

class GroundSaw : public engine::Component {
    DL_COMPONENT(GroundSaw)
  public:
    float damage = 5;    // per hit
    float sleep = 0.5f;  // seconds between hits
    float range = 0.5f;  // largest height difference between a zombie and the saw
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<const engine::AudioClip*> hitAudio;  // one at random per hit
    engine::Ref<Weapon> weapon;                      // what the limbs are struck with
    engine::Ref<Tool> tool;
    float activeAt = 0;  // game time before which the saw rests
    // Limbs touching the blade, in order of entry.
    std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<BodyPart>>>
        contactedBodyParts;
    // The look: the blade's turning (its speed 0 until the saw is down) and a spray of sparks
    // at every cut. The audio source's own clip is the running whine, started once down.
    engine::Ref<engine::Animator> spin;
    engine::Ref<engine::ParticleSystem> cutSparks;
    engine::Ref<engine::SortingGroup> front;  // blade and housing, drawn over its lane's zombies

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

  private:
    void StartRunning();
    void Cut(BodyPart* part);
    bool running_ = false;
};

}  // namespace deadlanes
