#pragma once
// The pet yard: a demo of the companions. The street's controller runs endless waves of zombies of
// every kind at a standing figure, who is kept alive; the yard sets the dog, the tiger, the bear
// and the other animals down beside the figure, and a milk bottle and an animal trap ahead of it,
// so that rescues, maulings, charges and the rest can be watched without anyone playing.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace deadlanes {

class Player;

class PetYard : public engine::Component {
    DL_COMPONENT(PetYard)
  public:
    // The zombie kinds of the waves, by template name, one each in the mix.
    std::vector<std::string> zombieKinds;
    int zombiesPerWave = 6;
    int waveInterval = 4;
    // Templates of the companions set down beside the figure.
    std::vector<std::string> companions;
    // Placed tools set down ahead of the figure: template path and the distance ahead.
    std::vector<std::string> tools;
    std::vector<float> toolDistances;
    engine::Ref<Player> player;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    static void RegisterMethods(engine::MethodTable<PetYard>& m);
    void OnStarted() override;
    void SetDownTools();
};

}  // namespace deadlanes
