#include "weapons/bullet_fire.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(BulletFire, void)

void BulletFire::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("sr", sr);
    v("fireSprites", fireSprites);
    v("laser", laser);
    v("laserMask", laserMask);
    v("ps", ps);
    v("psObject", psObject);
}

void BulletFire::RegisterMethods(MethodTable<BulletFire>& m) {
    m.Add("StartPs", &BulletFire::StartPs);
    m.Add("StopPs", &BulletFire::StopPs);
}

bool BulletFire::isLaser() const {
    return laser.get() != nullptr;
}

bool BulletFire::isParticles() const {
    return !isLaser() && ps.get() != nullptr;
}

void BulletFire::OnStarted() {
    GameObject* self = gameObject();
    if (SpriteRenderer* flash = sr.get(); flash && !fireSprites.empty()) {
        flash->SetSprite(fireSprites[Random::Range(0, static_cast<int>(fireSprites.size()))]);
        self->SetLocalScale(self->localScale() * Random::Range(0.8f, 1.2f));
    }
    if (isFlash()) {
        // The firearm makes one copy of a flash per shot; the template itself is never shown.
        Destroy(self, kFlashLife);
    } else if (isParticles()) {
        // The particles leave the muzzle so that a world-space flame is not dragged by the
        // gun's recoil; they follow its position and rotation every frame instead.
        GameObject* particles = ps->gameObject();
        if (particles != self) {
            particles->SetParent(nullptr);
            particles->SetPosition(self->position());
            particles->SetRotation(self->rotation());
        }
    }
}

void BulletFire::OnUpdate() {
    if (!isParticles()) return;
    GameObject* particles = ps->gameObject();
    if (particles == gameObject()) return;
    particles->SetPosition(gameObject()->position());
    particles->SetRotation(gameObject()->rotation());
}

void BulletFire::OnFixedUpdate() {
    SpriteRenderer* beam = laser.get();
    if (!beam) return;
    Vec3 flicker(2 * Random::Range(1.0f, 2.0f), Random::Range(0.5f, 2.0f), 0);
    beam->gameObject()->SetLocalScale(flicker);
    float cut = LaserCut();
    if (GameObject* mask = laserMask.get()) mask->SetLocalPosition(Vec3(cut, 0, 0));
    // A tiled beam is drawn from the muzzle up to the cut.
    if (beam->drawMode == "tiled") beam->size.x = cut / flicker.x;
}

float BulletFire::LaserCut() const {
    GameObject* self = gameObject();
    Vec3 p = self->position();
    bool stopped = false;
    std::vector<ShotHit> hits =
        Weapon::Penetrate(Vec2(p.x, p.y), self->right(), kLaserReach, kLaserBudget, &stopped);
    return stopped ? hits.back().distance : kLaserUncut;
}

void BulletFire::OnDestroyed() {
    // A flame that left the muzzle goes with it.
    if (ParticleSystem* p = ps.get())
        if (p->gameObject() != gameObject() && !p->gameObject()->IsChildOf(gameObject()))
            Destroy(p->gameObject());
}

void BulletFire::StartPs() {
    for (auto& o : psObject)
        if (GameObject* obj = o.get()) obj->SetActive(true);
    if (ParticleSystem* p = ps.get()) p->Play();
}

void BulletFire::StopPs() {
    for (auto& o : psObject)
        if (GameObject* obj = o.get()) obj->SetActive(false);
    if (ParticleSystem* p = ps.get()) p->Stop();
}

}  // namespace deadlanes
