#pragma once
// Makes the renderers of an object and its children sort as one unit by the group's layer and
// order; inside the group they sort among themselves as usual. Groups nest.
#include <string>

#include "engine/core/component.h"

namespace engine {

class SortingGroup : public Component {
    DL_COMPONENT(SortingGroup)
  public:
    SortingGroup();
    ~SortingGroup() override;
    std::string sortingLayer = "Default";
    int sortingOrder = 0;

    void Fields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    int sortingLayerValue() const;
    uint64_t serial() const { return serial_; }
    // The enabled group on exactly this object, or nullptr.
    static SortingGroup* On(const GameObject* object);
    // Whether any group is enabled anywhere (renderers skip the parent walk when none is).
    static bool AnyEnabled();

  private:
    uint64_t serial_;
};

}  // namespace engine
