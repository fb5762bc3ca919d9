#pragma once
// The loading canvas between the prepare screen and the game scene: shows the day and loads
// "CampaignGame" in the background; the engine steps the load once per frame and enters the
// scene when it is done.
#include <memory>

#include "engine/core/component.h"

namespace engine {
struct SceneLoadOp;
namespace ui {
class Text;
}
}  // namespace engine

namespace deadlanes {

class LoadCampaignGame : public engine::Component {
    DL_COMPONENT(LoadCampaignGame)
  public:
    engine::Ref<engine::ui::Text> dayTextView;
    engine::Ref<engine::GameObject> dayCanvasObject;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;

    // Whether the game scene load has been requested (it is requested once).
    bool loading() const { return op_ != nullptr; }
    bool loaded() const;

  private:
    std::shared_ptr<engine::SceneLoadOp> op_;
};

}  // namespace deadlanes
