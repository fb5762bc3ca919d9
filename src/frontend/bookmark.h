#pragma once
// A list of objects kept for the scene's author; the game does not read it.
#include <vector>

#include "engine/core/component.h"

namespace deadlanes {

class Bookmark : public engine::Component {
    DL_COMPONENT(Bookmark)
  public:
    std::vector<engine::Ref<engine::GameObject>> objectList;

    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace deadlanes
