#include "hazards/blast_run.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(BlastRun, void)

void BlastRun::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("explosion", explosion);
    v("count", count, Between(0, 100));
    v("spacing", spacing, Between(0, 100));
    v("interval", interval, Between(0.01, 60));
    v("delay", delay, Between(0, 60));
    v("spreadY", spreadY, Between(0, 10));
    v("plane", plane);
    v("planeSpeed", planeSpeed, Between(0.1, 1000));
    v("planeHeight", planeHeight, Between(-100, 100));
    v("audioSource", audioSource);
    v("planeAudio", planeAudio);
}

void BlastRun::RegisterMethods(MethodTable<BlastRun>& m) {
    m.Add("Drop", &BlastRun::Drop);
}

void BlastRun::OnStarted() {
    // Along the lane of whoever threw the call (the flare flies on the thrower's lane, but may
    // come to rest on a zombie's shoulder): the bombs fall on the street, not in the air.
    origin = gameObject()->position().xy();
    if (Player* thrower = Player::Instance()) origin.y = thrower->gameObject()->position().y;
    startedAt_ = Time::time();
    gameObject()->SetRotation(0);
    if (AudioSource* source = audioSource.get(); source && planeAudio)
        source->PlayOneShot(planeAudio);
    OnUpdate();
    if (count > 0) InvokeRepeating("Drop", delay, interval);
    float planeGone = delay + interval * static_cast<float>(count) + 4;
    gameObject()->world().Destroy(gameObject(), planeGone);
}

void BlastRun::OnUpdate() {
    // The plane is over the row's start when the first blast falls.
    if (GameObject* p = plane.get()) {
        float x = origin.x + planeSpeed * (Time::time() - startedAt_ - delay);
        p->SetPosition(Vec3(x, origin.y + planeHeight, 0));
    }
}

void BlastRun::Drop() {
    if (dropped >= count) {
        CancelInvoke("Drop");
        return;
    }
    GameObject* original = explosion.get();
    if (original) {
        Vec3 at(BlastX(dropped), origin.y + Random::Range(-spreadY, spreadY), 0);
        if (GameObject* blast = gameObject()->world().Instantiate(original, at, 0.0f))
            blast->SetActive(true);
    }
    if (++dropped >= count) CancelInvoke("Drop");
}

}  // namespace deadlanes
