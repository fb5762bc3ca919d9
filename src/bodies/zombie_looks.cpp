#include "bodies/zombie_looks.h"

#include <cmath>
#include <string>

#include "bodies/body.h"
#include "bodies/looks_random.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/sprite_renderer.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(ZombieLooks, void)

void ZombieLooks::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("shirts", shirts);
    v("sleeves", sleeves);
    v("trousers", trousers);
    v("trouserLegs", trouserLegs);
    v("faces", faces);
    v("hands", hands);
    v("deadFaces", deadFaces);
    v("body", body);
    v("rig", rig);
    v("shirt", shirt);
    v("trouser", trouser);
    v("face", face);
    v("slumpImpulse", slumpImpulse, engine::Between(0, 10000));
}

namespace {

void Dress(engine::GameObject* root, const std::string& rig, const char* path,
           const std::vector<const engine::Sprite*>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size() || !list[index]) return;
    engine::GameObject* limb = ZombieLooks::Limb(root, (rig + path).c_str());
    if (!limb) return;
    if (auto* sr = limb->GetComponent<engine::SpriteRenderer>()) sr->sprite = list[index];
}

}  // namespace

engine::GameObject* ZombieLooks::Limb(engine::GameObject* root, const char* path) {
    engine::GameObject* at = root;
    std::string rest = path;
    while (at && !rest.empty()) {
        size_t slash = rest.find('/');
        std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        engine::GameObject* next = at->Find(name);
        if (!next) next = at->Find(name + "Broken");
        at = next;
    }
    return at;
}

void ZombieLooks::OnCreated() {
    if (!body) body = GetComponent<Body>();
    eyesShut_ = !body;  // nothing to watch: the face stays as it is
    slumped_ = !body;
    engine::GameObject* root = gameObject();
    // The run's seed, where the copy comes in and which object it is: copies spawned at one
    // point still differ, and the game's own rolls are left alone.
    engine::Vec3 p = root->position();
    engine::Handle id = root->handle();
    LooksRandom pick(p.x, p.y, uint64_t{id.index} << 32 | id.generation);
    if (shirt < 0 && !shirts.empty()) shirt = pick.Index(shirts.size());
    if (trouser < 0 && !trousers.empty()) trouser = pick.Index(trousers.size());
    if (face < 0 && !faces.empty()) face = pick.Index(faces.size());
    Dress(root, rig, "ChestRb", shirts, shirt);
    Dress(root, rig, "ChestRb/LeftArmRb", sleeves, shirt);
    Dress(root, rig, "ChestRb/RightArmRb", sleeves, shirt);
    Dress(root, rig, "LeftThighRb", trousers, trouser);
    Dress(root, rig, "RightThighRb", trousers, trouser);
    Dress(root, rig, "LeftThighRb/CalfRb", trouserLegs, trouser);
    Dress(root, rig, "RightThighRb/CalfRb", trouserLegs, trouser);
    Dress(root, rig, "ChestRb/HeadRb", faces, face);
    Dress(root, rig, "ChestRb/LeftArmRb/ForearmRb", hands, face);
    Dress(root, rig, "ChestRb/RightArmRb/ForearmRb", hands, face);
}

void ZombieLooks::OnUpdate() {
    if (eyesShut_) return;
    // The body takes itself off the corpse when it dies; either way the eyes close.
    Body* b = body.get();
    if (!b || b->isDead) ShutEyes();
}

void ZombieLooks::OnFixedUpdate() {
    if (slumped_) return;
    Body* b = body.get();
    if (b && !b->isDead) return;
    // A few steps after the death, once the blow that killed has set the chest moving: the slump
    // goes the way the corpse already falls, else the way it leans, else backward.
    if (++deadSteps_ < 3) return;
    slumped_ = true;
    engine::GameObject* chest = Limb(gameObject(), (rig + "ChestRb").c_str());
    auto* rb = chest ? chest->GetComponent<engine::Rigidbody>() : nullptr;
    if (!rb || rb->bodyType() != engine::BodyType::Dynamic || slumpImpulse <= 0) return;
    engine::Vec2 up = chest->up();
    float moving = rb->velocity().x;
    float side = std::fabs(moving) > 0.2f  ? (moving < 0 ? -1.0f : 1.0f)
                 : std::fabs(up.x) > 0.05f ? (up.x < 0 ? -1.0f : 1.0f)
                                           : 1.0f;
    engine::Vec3 p = chest->position();
    rb->AddForceAtPosition(engine::Vec2(side * slumpImpulse / engine::Time::fixedDeltaTime(), 0),
                           engine::Vec2(p.x, p.y) + up * 0.6f);
}

void ZombieLooks::ShutEyes() {
    eyesShut_ = true;
    Dress(gameObject(), rig, "ChestRb/HeadRb", deadFaces, face);
}

}  // namespace deadlanes
