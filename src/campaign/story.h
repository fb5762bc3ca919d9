#pragma once
// The opening story's actors, moved every frame as the story's state says (CampaignGame's
// storyState, set by the scene's timeline and by this component): the framing shot with the
// character placed off the street's left end, the walk in, the first zombie, the bus driving at
// the character and braking, the retreat, and the reset at the end. While the story runs the
// character's walking input is the story's; aiming and shooting stay the player's.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioClip;
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace deadlanes {

class Bus;
class CampaignGame;
class Player;
class SmoothFollow;
class Zombie;

class Story : public engine::Component {
    DL_COMPONENT(Story)
  public:
    engine::Ref<CampaignGame> campaignGame;
    engine::Ref<Zombie> startZombie;             // the first zombie, to be shot
    engine::Ref<Bus> bus;                        // with its rigid body
    engine::Ref<engine::GameObject> busZombies;  // the crowd that comes with the bus
    engine::Ref<SmoothFollow> camFollower;       // the camera's follower
    engine::Ref<engine::GameObject> cam;         // the framing point of the opening shot
    engine::Ref<engine::ui::Text> shootHint;     // shown while the first zombie waits its shot
    // Draws the first zombie on (Zombie.tmpTarget), kept this far ahead of the character until
    // it is shot: it comes close enough to be seen and hit, and no further, however long the
    // lines take to read (the character cannot step back while the story runs).
    engine::Ref<engine::GameObject> firstZombieLure;
    float firstZombieAhead = 3.5f;
    float busForce = 40000;                         // pushes the bus at the character
    float busStopDistance = 5;                      // the bus has reached the character
    const engine::AudioClip* brakeAudio = nullptr;  // the bus braking hard, when it arrives

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnUpdate() override;

    // The hint's term for the input the player uses (a mouse, a finger, a pad).
    static const char* ShootHintTerm();

  private:
    void Step(CampaignGame& game);
    void ShowShootHint(bool on);
    void CastFirstZombie(Player* player);
    engine::Ref<engine::GameObject> followed_;  // the camera's own target before the framing
    bool framing_ = false;
    bool shotFramed_ = false;
    bool castFirst_ = false;  // the camera was put on the opening shot at once
};

}  // namespace deadlanes
