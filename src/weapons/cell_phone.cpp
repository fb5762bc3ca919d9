/*
 * Runs a thrown phone from its landing until the player picks it up. Collisions and triggers both
 * lead to Touch, which does the slam, while OnFixedUpdate watches the player's distance and
 * removes the phone. `lastHit` spaces the slams, and `pickedUp_` shuts both paths once the phone
 * is taken, because the object lives on until the frame ends.
 */
#include "weapons/cell_phone.h"

#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/kept_instance.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(CellPhone, void)

namespace {

KeptInstance<CellPhone> instance;

// The bar's tint of an item in stock (an exhausted one is red).
const Color kInStock(1, 1, 1, 1);

// Touch draws an index from 0 to 2, so a fall added here needs that range widened too.
const char* const kFalls[] = {"fallDownFront", "fallDownBack", "kneelDown"};

// Sounds go through the player's audio source because the phone's object is destroyed on pickup,
// just as the pickup sound starts.
void PlayOnPlayer(const AudioClip* clip) {
    Player* player = Player::Instance();
    AudioSource* source = player ? player->audioSource.get() : nullptr;
    if (source && clip) source->PlayOneShot(clip);
}

// The bar's "Cellphone" button shows the phone in stock again.
void BackInTheBar(CampaignGame& game) {
    GameObject* bar = game.itemListView.get();
    GameObject* button = bar ? bar->Find("Cellphone") : nullptr;
    if (!button) return;
    if (GameObject* image = button->Find("Image"))
        if (auto* i = image->GetComponent<ui::Image>()) i->color = kInStock;
    if (GameObject* count = button->Find("Count"))
        if (auto* t = count->GetComponent<ui::Text>()) t->SetText("1");
}

}  // namespace

CellPhone* CellPhone::Instance() {
    return instance.get();
}

void CellPhone::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("shake", shake);
    v("crack", crack);
    v("rb", rb);
    v("groundAudio", groundAudio);
    v("pickupAudio", pickupAudio);
    v("lastHit", lastHit);
}

void CellPhone::OnCreated() {
    if (CellPhone* old = instance.get(); old && old != this)
        gameObject()->world().Destroy(old->gameObject());
    instance.set(this);
}

void CellPhone::OnDestroyed() {
    // A replaced phone is destroyed when the newer one has already registered; clearing without
    // this check would lose the newer one.
    if (instance.get() == this) instance.set(nullptr);
}

void CellPhone::OnCollisionEnter(const Collision&) {
    Touch();
}
void CellPhone::OnTriggerEnter(Collider*) {
    Touch();
}

void CellPhone::Touch() {
    if (pickedUp_) return;
    const float now = Time::time();
    // Zero means no slam yet, so the first touch passes even in the first seconds of the game.
    // After a slam at 12, a touch at 16 is ignored and one at 17 slams again.
    if (lastHit != 0 && now - lastHit < kSlamInterval) return;
    lastHit = now;
    CameraShake::Shake(shake);
    World& world = gameObject()->world();
    if (GameObject* mark = crack.get())
        if (GameObject* copy = world.Instantiate(mark, gameObject()->position(), 0))
            copy->SetActive(true);
    // Stops the phone where it slammed; touches ignored within the interval leave its motion
    // alone.
    if (Rigidbody* body = rb.get()) {
        body->SetVelocity(Vec2(0, 0));
        body->SetAngularVelocity(0);
    }
    PlayOnPlayer(groundAudio);
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    // Knockback may wake or remove zombies; go over a copy of the list.
    std::vector<Ref<Zombie>> zombies = game->zombies;
    for (Ref<Zombie>& ref : zombies) {
        // Each handle is resolved only now, since an earlier Knockback in this loop may have
        // removed the zombie.
        Zombie* zombie = ref.get();
        if (!zombie || !zombie->animator) continue;
        zombie->Knockback(0, kFalls[Random::Range(0, 3)]);
    }
}

void CellPhone::OnFixedUpdate() {
    Player* player = Player::Instance();
    if (!player || pickedUp_) return;
    Vec3 p = player->gameObject()->position();
    Vec3 me = gameObject()->position();
    // Squares are compared, which spares the root: offsets of 0.3 and 0.3 give 0.18, within 0.25,
    // so the phone is taken; 0.4 and 0.4 give 0.32 and it stays.
    float dx = p.x - me.x, dy = p.y - me.y;
    if (dx * dx + dy * dy > kPickupDistance * kPickupDistance) return;
    pickedUp_ = true;
    PlayOnPlayer(pickupAudio);
    CampaignGame* game = CampaignGame::Instance();
    // In a playground, or with no game, the phone still disappears with its sound but the bar is
    // left as it was.
    if (game && !game->isPlayground) BackInTheBar(*game);
    // Cleared at once so that Instance() stops returning a phone that is already taken.
    instance.set(nullptr);
    gameObject()->world().Destroy(gameObject());
}

}  // namespace deadlanes
