#pragma once
// The base of everything that draws into the world: sprites, lines, trails, particles, text.
// Draw order: sorting layer, then sorting order, then farther z first, then creation order.
// Sorting groups (sorting_group.h) make a subtree sort as one unit.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class Canvas;
class Sprite;
class World;

// Sorting layers by name, drawn back to front: "Background" (-1), "Default" (0), "Foreground" (1),
// "UI" (2). A layer may also be given as a number ("3"). Unknown names draw as "Default".
int SortingLayerValue(const std::string& name);
bool IsKnownSortingLayer(const std::string& name);

class Renderer : public Component {
    DL_COMPONENT(Renderer)
  public:
    Renderer();
    ~Renderer() override;

    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    // A settled renderer no longer moves or changes (a stain on the street, a corpse at rest): it
    // is drawn into a picture kept between frames together with the other settled renderers of
    // its place in the draw order, and that picture is drawn again only when one of them changes.
    bool settled = false;

    void Fields(FieldVisitor& v) override;
    // Settles the renderer `seconds` of game time from now (0: at once).
    void SettleAfter(float seconds);
    bool IsSettled() const;
    // Mixes everything that decides the renderer's picture into `hash`; false when the renderer
    // cannot be kept in a picture (it is then drawn every frame, settled or not).
    virtual bool BakeSignature(uint64_t& /*hash*/) const { return false; }

    int sortingLayerValue() const { return SortingLayerValue(sortingLayer); }
    // Draws in world units into the canvas of the camera being rendered.
    virtual void Draw(Canvas& canvas) = 0;
    // Renderers that need per-frame preparation before any camera draws (trails record points).
    virtual void PrepareFrame(float /*unscaledDt*/) {}
    // The sprite it draws, if any: its texture is made before the frame's drawing starts,
    // together with the other new ones.
    virtual const Sprite* drawnSprite() const { return nullptr; }

    // Increases with every renderer made: the last tie-breaker of the draw order.
    uint64_t serial() const { return serial_; }
    bool visible() const;  // enabled, on an active scene object

    // Every visible renderer of the world, in no particular order.
    static void CollectVisible(const World& world, std::vector<Renderer*>& out);
    // Every renderer of the world: hidden ones and those of templates too.
    static void CollectAll(const World& world, std::vector<Renderer*>& out);
    // Entries in the list of renderers, gaps of removed ones included (long-run tests).
    static size_t RegistrySlots();

  private:
    uint64_t serial_;
    float settleAt_ = -1;  // game time at which the renderer settles, -1 for never
    size_t registryIndex_;
    friend struct RendererRegistry;
};

}  // namespace engine
