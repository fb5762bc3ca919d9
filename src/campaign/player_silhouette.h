#pragma once
// Keeps the player in sight in a crowd: when zombies drawn in front of him (those of nearer lanes
// and of his own) cover him, his figure is drawn again over everything, as a see-through ghost
// with a dark edge, fading in and out with how much of him they cover.
#include <vector>

#include "engine/render/renderer.h"

namespace engine {
class SpriteRenderer;
}

namespace deadlanes {

class Player;

class PlayerSilhouette : public engine::Renderer {
    DL_COMPONENT(PlayerSilhouette)
  public:
    engine::Ref<Player> player;  // default: the scene's player
    engine::Color ghost{1, 1, 1, 0.8f};
    engine::Color edge{0.02f, 0.02f, 0.05f, 0.9f};
    float edgePixels = 2;
    float coverToShow = 0.8f;  // the cover (see Cover) at which he shows fully
    float fadeRate = 6;        // alpha a second

    PlayerSilhouette();
    void Fields(engine::FieldVisitor& v) override;
    void OnUpdate() override;
    void Draw(engine::Canvas& canvas) override;

    float alpha() const { return alpha_; }

    // How much of the player the zombies in front of him cover: each live zombie whose picture
    // sorts over his and stands by him adds up to 1, the more the nearer it is to his middle.
    static float Cover(const Player& player);

  private:
    Player* ThePlayer() const;
    float alpha_ = 0;
};

}  // namespace deadlanes
