/*
 * Plays burst effects by moving a live copy of the template and emitting its bursts again, or by
 * instantiating afresh when the template cannot be shared. Play looks for a copy in a static pool
 * that serves one world at a time, keyed by template and variant. The component on each shared
 * copy tells whether another play fits, emits it, and destroys the copy when none of its systems
 * is playing.
 */
#include "engine/render/particle_bursts.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/core/component_class.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"

namespace engine {

DL_REGISTER_COMPONENT(ParticleBurstCopy, void)

namespace {

// A burst this close to a system's start counts as at its start.
constexpr float kStartBurst = 1e-4f;

bool BurstsOnlyAtStart(const ParticleSystem& ps) {
    // World space matters because Play moves the copy: local particles still in flight would jump
    // along with it.
    if (!ps.worldSpace() || ps.loop || ps.startDelay > 0 || ps.stopAction != "destroy")
        return false;
    if (ps.emission.rateOverTime > 0 || ps.emission.bursts.empty()) return false;
    for (const ParticleBurst& b : ps.emission.bursts)
        if (b.time > kStartBurst) return false;
    return true;
}

bool TreeShareable(const GameObject* o) {
    for (const Component* c : o->components()) {
        // Particle systems are renderers too, so they must be tested first or the branch below
        // would refuse them.
        if (auto* ps = dynamic_cast<const ParticleSystem*>(c)) {
            if (!BurstsOnlyAtStart(*ps)) return false;
        } else if (dynamic_cast<const Renderer*>(c) || c->GetClass().name == "AudioSource") {
            return false;  // it would move with the copy, or play only for the first hit
        }
    }
    for (const GameObject* child : o->children())
        if (!TreeShareable(child)) return false;
    return true;
}

// Sums all bursts, because Fire emits them in one go, and takes the larger count of each: bursts
// of 10 and of 5 to 8 give 18.
int MostInOneBurst(const ParticleSystem& ps) {
    int most = 0;
    for (const ParticleBurst& b : ps.emission.bursts) most += std::max(b.count, b.countMax);
    return most;
}

struct Pool {
    uint64_t world = 0;
    // Templates are content objects: their handles stay for the world's life.
    std::map<std::pair<uint64_t, int>, std::vector<Ref<ParticleBurstCopy>>> copies;
    // The verdict per template, reached at its first play and kept until the pool changes worlds.
    // Later edits to the template do not alter it.
    std::map<uint64_t, bool> shareable;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

uint64_t Key(Handle h) {
    return (static_cast<uint64_t>(h.generation) << 32) | h.index;
}

Pool& PoolOf(World& world) {
    Pool& pool = ThePool();
    if (pool.world != world.id()) {
        pool.copies.clear();
        pool.shareable.clear();
        pool.world = world.id();
    }
    return pool;
}

}  // namespace

bool ParticleBursts::Shareable(const GameObject* effectTemplate) {
    return effectTemplate && TreeShareable(effectTemplate);
}

GameObject* ParticleBursts::Play(GameObject* effectTemplate, Vec3 position, int variant,
                                 const std::function<void(GameObject*)>& setup) {
    if (!effectTemplate) return nullptr;
    World& world = effectTemplate->world();
    Pool& pool = PoolOf(world);
    const uint64_t key = Key(effectTemplate->handle());
    auto known = pool.shareable.find(key);
    if (known == pool.shareable.end())
        known = pool.shareable.emplace(key, Shareable(effectTemplate)).first;
    if (!known->second) {
        GameObject* copy = world.Instantiate(effectTemplate, position, 0);
        if (copy && setup) setup(copy);
        return copy;
    }
    auto& list = pool.copies[{key, variant}];
    // Pruning comes first so that the search below can dereference every entry without a null
    // check.
    std::erase_if(list, [](const Ref<ParticleBurstCopy>& r) {
        const ParticleBurstCopy* c = r.get();
        return !c || c->spent() || !c->gameObject()->activeInHierarchy();
    });
    ParticleBurstCopy* shared = nullptr;
    for (const Ref<ParticleBurstCopy>& r : list)
        if (r.get()->HasRoom()) {
            shared = r.get();
            break;
        }
    if (!shared) {
        GameObject* copy = world.Instantiate(effectTemplate, position, 0);
        if (!copy) return nullptr;
        if (setup) setup(copy);
        shared = copy->AddComponent<ParticleBurstCopy>();
        list.emplace_back(shared);
    }
    GameObject* copy = shared->gameObject();
    // The move must precede Fire, as Emit reads the object's world matrix to place the particles.
    copy->SetPosition(position);
    shared->Fire();
    return copy;
}

void ParticleBurstCopy::OnCreated() {
    // The copy plays at Fire and goes as a whole when spent, so its systems neither wait for
    // their own start nor remove their objects one by one.
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) {
        ps->stopAction = "none";
        ps->Stop();
        systems_.emplace_back(ps);
    }
}

bool ParticleBurstCopy::HasRoom() const {
    if (spent_) return false;
    for (const Ref<ParticleSystem>& r : systems_) {
        const ParticleSystem* ps = r.get();
        // With 90 particles alive, 15 to come and a limit of 100, the copy is full. Without this
        // test the surplus would be dropped silently. A missing system also rules the copy out.
        if (!ps || ps->particleCount() + MostInOneBurst(*ps) > ps->maxParticles) return false;
    }
    return true;
}

void ParticleBurstCopy::Fire() {
    for (const Ref<ParticleSystem>& r : systems_) {
        ParticleSystem* ps = r.get();
        if (!ps || !ps->IsActiveAndEnabled()) continue;
        for (const ParticleBurst& b : ps->emission.bursts)
            ps->Emit(b.countMax > b.count ? Random::Range(b.count, b.countMax + 1) : b.count);
    }
}

void ParticleBurstCopy::OnLateUpdate() {
    if (spent_) return;
    for (const Ref<ParticleSystem>& r : systems_)
        if (const ParticleSystem* ps = r.get(); ps && ps->IsPlaying()) return;
    // Set before Destroy, so that HasRoom refuses this copy and Play drops it from its list even
    // if the object can still be reached.
    spent_ = true;
    Destroy(gameObject());
}

}  // namespace engine
