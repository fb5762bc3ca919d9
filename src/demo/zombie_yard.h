#pragma once
// The zombie yard: a demo that sends zombies of every kind at a standing figure on random lanes and
// cuts them down by script (shots, a kick, fire, a torn calf that leaves a crawler, a bite first),
// so walking, hits, falls and corpses can be watched without anyone playing.
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class Player;
class Weapon;
class Zombie;

class ZombieYard : public engine::Component {
    DL_COMPONENT(ZombieYard)
  public:
    std::vector<engine::Ref<Zombie>> kinds;  // templates, sent in turn
    float spawnInterval = 2.5f;
    float spawnDistance = 9;  // ahead of the figure
    int maxZombies = 12;      // alive at once
    float shootDistance = 4;  // shots start this close
    float shotInterval = 0.45f;
    engine::Ref<Weapon> gun;                 // damage and stopping power of the scripted shots
    engine::Ref<engine::GameObject> fire;    // template of the fire set on a limb
    engine::Ref<engine::GameObject> tracer;  // template of a shot's streak
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<const engine::AudioClip*> shotAudios;
    engine::Ref<Player> player;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnFixedUpdate() override;

  private:
    enum class Fate { Shot, Kick, Fire, Calf, Bite };
    struct Walker {
        engine::Ref<Zombie> zombie;
        Fate fate = Fate::Shot;
        float nextShot = 0;
        float bitingSince = -1;
        bool done = false;  // its special hit was dealt
    };
    void Spawn();
    void Shoot(Zombie* z, const char* limbPath);
    void Direct(Walker& w);
    std::vector<Walker> walkers_;
    float nextSpawn_ = 0;
    int spawned_ = 0;
};

}  // namespace deadlanes
