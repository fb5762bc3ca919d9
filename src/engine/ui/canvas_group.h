#pragma once
// Fades and switches a whole panel: alpha multiplies every graphic below it; interactable false
// makes every control below it non-interactable; blocksRaycasts false lets the pointer through.
#include "engine/core/component.h"

namespace engine::ui {

class CanvasGroup : public Component {
    DL_COMPONENT(CanvasGroup)
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui
