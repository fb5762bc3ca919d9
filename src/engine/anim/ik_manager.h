#pragma once
// Governs a rig's IK limbs: the limbs listed, or with an empty list every IKLimb below it. Disabled
// (as on the player's death), none of them is solved and the arms hang as physics or animation
// leave them.
#include <vector>

#include "engine/core/component.h"

namespace engine {

class IKLimb;

class IKManager : public Component {
    DL_COMPONENT(IKManager)
  public:
    IKManager();
    ~IKManager() override;

    std::vector<Ref<IKLimb>> limbs;

    void Fields(FieldVisitor& v) override;
    // The limbs this manager governs now.
    std::vector<IKLimb*> Limbs() const;
    static const std::vector<IKManager*>& All();  // creation order; removed ones are nullptr
    // Squeezes removed ones out of All() (between passes, never while walking it).
    static void Compact();

  private:
    size_t registryIndex_;
};

}  // namespace engine
