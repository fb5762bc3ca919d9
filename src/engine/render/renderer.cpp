/*
 * Every constructed renderer sits in one process-wide list, and the two Collect methods answer
 * from it which ones belong to a given world. Destruction only empties a slot; the gaps are
 * squeezed out at the next collection, so removal stays cheap. Settling is a deadline in the
 * world's game time that IsSettled compares on demand, so nothing has to tick.
 */
#include "engine/render/renderer.h"

#include <cstdlib>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

struct RendererRegistry {
    static std::vector<Renderer*>& All() {
        static std::vector<Renderer*> all;
        return all;
    }
    static void SetIndex(Renderer* p, size_t i) { p->registryIndex_ = i; }
    // The live entries, gaps squeezed out (callers copy from it, none walks it while it changes).
    static const std::vector<Renderer*>& Live() {
        CompactRegistry(All(), SetIndex);
        return All();
    }
    static uint64_t NextSerial() {
        static uint64_t next = 1;
        return next++;
    }
};

DL_REGISTER_COMPONENT(Renderer, void)

namespace {
bool ParseLayerNumber(const std::string& name, int& out) {
    if (name.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(name.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "3" is taken as 3 while "3a" leaves a
    // rest and is refused.
    if (*end != '\0') return false;
    out = static_cast<int>(v);
    return true;
}
}  // namespace

int SortingLayerValue(const std::string& name) {
    if (name == "Default") return 0;
    if (name == "Background") return -1;
    if (name == "Foreground") return 1;
    if (name == "UI") return 2;
    int n = 0;
    return ParseLayerNumber(name, n) ? n : 0;
}

bool IsKnownSortingLayer(const std::string& name) {
    int n = 0;
    return name == "Default" || name == "Background" || name == "Foreground" || name == "UI" ||
           ParseLayerNumber(name, n);
}

Renderer::Renderer() : serial_(RendererRegistry::NextSerial()) {
    AddToRegistry(RendererRegistry::All(), this, RendererRegistry::SetIndex);
}

Renderer::~Renderer() {
    // The slot is emptied, not erased, so the indices held by the other renderers stay right.
    RendererRegistry::All()[registryIndex_] = nullptr;
}

size_t Renderer::RegistrySlots() {
    return RendererRegistry::All().size();
}

void Renderer::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
    v("settled", settled);
}

void Renderer::SettleAfter(float seconds) {
    GameObject* o = gameObject();
    // Without an object there is no world clock to wait on, so the renderer settles at once.
    if (seconds <= 0 || !o) {
        settled = true;
        return;
    }
    // `settled` stays false here: a call with 2 at time 10 stores 12, and IsSettled turns true
    // from 12 on.
    settleAt_ = o->world().time() + seconds;
}

bool Renderer::IsSettled() const {
    if (settled) return true;
    GameObject* o = gameObject();
    return settleAt_ >= 0 && o && o->world().time() >= settleAt_;
}

bool Renderer::visible() const {
    GameObject* o = gameObject();
    return o && enabled() && o->activeInHierarchy() && !o->IsTemplate();
}

void Renderer::CollectVisible(const World& world, std::vector<Renderer*>& out) {
    for (Renderer* r : RendererRegistry::Live())
        if (r->visible() && &r->gameObject()->world() == &world) out.push_back(r);
}

void Renderer::CollectAll(const World& world, std::vector<Renderer*>& out) {
    for (Renderer* r : RendererRegistry::Live())
        if (r->gameObject() && &r->gameObject()->world() == &world) out.push_back(r);
}

}  // namespace engine
