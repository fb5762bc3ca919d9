/*
 * Sets up a small scene around the player: its own waves of zombies, companions at the player's
 * side and tools laid out ahead. The work is spread over three moments. OnCreated rewrites the
 * playground record before the street's controller reads it, OnStarted places the companions, and
 * SetDownTools follows shortly after, once the player has been moved into place.
 */
#include "demo/pet_yard.h"

#include <algorithm>

#include "animals/chicken.h"
#include "data/do.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "player/player.h"
#include "tools/tool.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(PetYard, void)

void PetYard::RegisterMethods(MethodTable<PetYard>& m) {
    // OnStarted invokes the method by this string, so the two must stay the same.
    m.Add("SetDownTools", &PetYard::SetDownTools);
}

void PetYard::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("zombieKinds", zombieKinds);
    v("zombiesPerWave", zombiesPerWave, Between(1, 200));
    v("waveInterval", waveInterval, Between(0, 600));
    v("companions", companions);
    v("tools", tools);
    v("toolDistances", toolDistances);
    v("player", player);
}

void PetYard::OnCreated() {
    // The street's controller reads its waves from the playground's record when it starts.
    PlaygroundModel& waves = DO::Playground();
    // The record's lists are replaced, not added to. Each kind gets the weight 1, so two kinds "a"
    // and "b" become "a,1" and "b,1" and neither is favoured.
    waves.zombiesWeight.clear();
    for (const std::string& kind : zombieKinds) waves.zombiesWeight.push_back(kind + ",1");
    waves.totalZombiePreWave = zombiesPerWave;
    waves.waveInterval = waveInterval;
    waves.stageItems.clear();
}

void PetYard::OnStarted() {
    // The player set in the field goes first, the global instance second. With neither, the tools
    // aren't scheduled either.
    Player* p = player.get() ? player.get() : Player::Instance();
    if (!p) return;
    World& world = gameObject()->world();
    const Vec3 at = p->gameObject()->position();
    for (const std::string& name : companions) {
        GameObject* t = world.content().LoadTemplateQuietly(name);
        if (!t) {
            Log::Warning("PetYard: no template " + name + " under content/; it is left out");
            continue;
        }
        GameObject* copy = world.Instantiate(t, at, 0);
        // The yard's chicken lives there: no visitor waiting for a wave to turn up.
        if (auto* chicken = copy->GetComponent<Chicken>()) chicken->isPet = true;
        // Activated only now, so that isPet is already set when the chicken becomes active.
        copy->SetActive(true);
    }
    // The street's controller puts the figure in its place as it starts: the tools follow.
    Invoke("SetDownTools", 0.2f);
}

void PetYard::SetDownTools() {
    Player* p = player.get() ? player.get() : Player::Instance();
    if (!p) return;
    World& world = gameObject()->world();
    // Read anew, because the position OnStarted saw may be out of date by now.
    const Vec3 at = p->gameObject()->position();
    for (size_t i = 0; i < tools.size(); ++i) {
        GameObject* t = world.content().LoadTemplateQuietly(tools[i]);
        if (!t) {
            Log::Warning("PetYard: no template " + tools[i] + " under content/; it is left out");
            continue;
        }
        // Distances go by the tool's index, even when an earlier tool was left out. With the
        // player at x = 10, three tools and the distances 2 and 5, the tools stand at 12, 15 and
        // 13.
        float ahead = i < toolDistances.size() ? toolDistances[i] : 3.0f;
        GameObject* copy = world.Instantiate(t, Vec3(at.x + ahead, at.y, 0), 0);
        copy->SetActive(true);
        // Called once the copy stands in its place and is active; a template without a Tool
        // component is just left standing.
        if (Tool* tool = copy->GetComponent<Tool>()) tool->Placed();
    }
}

}  // namespace deadlanes
