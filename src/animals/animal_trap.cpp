#include "animals/animal_trap.h"

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/sorting_group.h"
#include "tools/lane_sorting.h"
#include "tools/tool.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(AnimalTrap, void)

void AnimalTrap::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("open", open);
    v("close", close);
    v("audioSource", audioSource);
    v("closeAudio", closeAudio);
    v("col", col);
    v("tool", tool);
    v("isTrigged", isTrigged);
    v("trappedZombie", trappedZombie);
}

void AnimalTrap::RegisterMethods(MethodTable<AnimalTrap>& m) {
    m.Add("Open", &AnimalTrap::Open);
}

void AnimalTrap::OnCreated() {
    if (!tool) tool = gameObject()->GetComponent<Tool>();
}

void AnimalTrap::OnEnabled() {
    Listen();
}

void AnimalTrap::OnDisabled() {
    CampaignGame* game = CampaignGame::Instance();
    if (waveListener_ >= 0 && game && game->handle() == listenedGame_)
        game->onWaveStart.RemoveListener(waveListener_);
    waveListener_ = -1;
    listenedGame_ = Handle{};
}

// A trap set down before the game controller came up (a street rebuilt as the scene loads)
// starts listening as soon as there is one.
void AnimalTrap::Listen() {
    CampaignGame* game = CampaignGame::Instance();
    if (!game || (waveListener_ >= 0 && game->handle() == listenedGame_)) return;
    Ref<AnimalTrap> self(this);
    waveListener_ = game->onWaveStart.AddListener([self](const Arg&) {
        if (AnimalTrap* trap = self.get()) trap->Open();
    });
    listenedGame_ = game->handle();
}

void AnimalTrap::OnUpdate() {
    Listen();
    // Shut, the jaws are drawn over the legs of the zombie they hold.
    if (GameObject* shut = close.get(); shut && shut->activeSelf())
        SortInFrontOfLane(shut->GetComponent<SortingGroup>(), gameObject()->position().y);
    if (trappedZombie || isTrigged) return;
    Tool* t = tool.get();
    Collider* c = col.get();
    bool placed = t && t->placed;
    if (c && c->enabled() != placed) c->SetEnabled(placed);
}

void AnimalTrap::OnDestroyed() {
    // A trap taken off the street (recycled, broken) lets its zombie go, or it would stand
    // held by nothing for the rest of its life.
    if (Zombie* zombie = trappedZombie.get()) zombie->UnTrapped();
    trappedZombie = nullptr;
}

void AnimalTrap::OnTriggerEnter(Collider* other) {
    Tool* t = tool.get();
    if (!other || !t || !t->placed || trappedZombie || isTrigged) return;
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    if (!zombie || zombie->animalTrap) return;
    if (Body* body = zombie->body.get(); body && body->isDead) return;
    Catch(zombie);
    zombie->Trapped(gameObject());
}

void AnimalTrap::Catch(Zombie* zombie) {
    trappedZombie = zombie;
    if (GameObject* o = open.get()) o->SetActive(false);
    if (GameObject* c = close.get()) {
        // The jaws shut on the zombie's legs, wherever along the trap it stepped in.
        if (zombie) {
            Vec3 at = c->position();
            c->SetPosition(Vec3(zombie->gameObject()->position().x, at.y, at.z));
        }
        c->SetActive(true);
    }
    if (AudioSource* source = audioSource.get(); source && closeAudio)
        source->PlayOneShot(closeAudio);
    if (Collider* c = col.get()) c->SetEnabled(false);
    isTrigged = true;
}

void AnimalTrap::Open() {
    trappedZombie = nullptr;
    if (GameObject* o = open.get()) o->SetActive(true);
    if (GameObject* c = close.get()) {
        c->SetActive(false);
        c->SetLocalPosition(Vec3(0, c->localPosition().y, c->localPosition().z));
    }
    if (Collider* c = col.get()) c->SetEnabled(true);
    isTrigged = false;
}

}  // namespace deadlanes
