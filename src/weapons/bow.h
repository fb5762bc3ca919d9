#pragma once
// A bow: a firearm whose projectile is an arrow and whose magazine is the nocked arrow. It shows
// the arrow only while in hand, draws the string with the right hand, poses the archer's arms,
// nocks the next arrow after every shot and makes its arrows stronger with the player's strength.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class IKManager;
}  // namespace engine

namespace deadlanes {

class Player;
class Weapon;

class Bow : public engine::Component {
    DL_COMPONENT(Bow)
  public:
    engine::Ref<Weapon> weapon;
    engine::Ref<engine::IKManager> ikManager;
    bool onUsing = false;
    float penetrationPlayerScaler = 0;
    float damagePlayerScaler = 0;
    float stoppingPowerPlayerScaler = 0;
    const engine::AudioClip* drawStringLight = nullptr;
    const engine::AudioClip* drawStringHard = nullptr;
    const engine::AudioClip* releaseStringLight = nullptr;
    const engine::AudioClip* releaseStringHard = nullptr;
    engine::Ref<engine::GameObject> body;
    float penetration = 0;
    float damage = 0;
    float stoppingPower = 0;
    engine::Ref<engine::GameObject> stringIK;
    engine::Vec2 defaultStringIKLocalPos;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Bow>& m);

    void OnStarted() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    void ChangeUp();
    void ChangeDown();
    void PlayDrawStingAudio();
    void PlayReleaseStingAudio();

    // The strength of the player who holds the bow (0 without one).
    float PlayerStrength() const;

  private:
    Player* Holder() const;
    bool IsInHand() const;
    void ShowNockedArrow(bool shown);
    void RestString();
};

}  // namespace deadlanes
