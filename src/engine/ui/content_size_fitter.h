#pragma once
// Sizes its object to what it holds: the preferred size of its layout group or of its text,
// per axis ("Unconstrained" or "PreferredSize"). A scroll list's content uses it to grow with
// its rows.
#include <string>

#include "engine/core/component.h"

namespace engine::ui {

class ContentSizeFitter : public Component {
    DL_COMPONENT(ContentSizeFitter)
  public:
    std::string horizontalFit = "Unconstrained";
    std::string verticalFit = "Unconstrained";

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine::ui
