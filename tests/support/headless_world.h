#pragma once
// A world with every system installed and no window, reading a content folder; and the bare
// street (the ground and its eight lanes) that zombie, item and body scenes start from.
#include <memory>
#include <string>

#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/engine.h"

namespace deadlanes::testing {

// `o` names the content folder and, for pictures, the renderer and frame size.
inline std::unique_ptr<engine::World> MakeHeadlessWorld(engine::EngineOptions o) {
    o.headless = true;
    auto world = std::make_unique<engine::World>();
    world->content().SetFolder(o.contentFolder);
    engine::InstallSystems(*world, o);
    return world;
}

inline std::unique_ptr<engine::World> MakeHeadlessWorld(
    const std::string& content, engine::RenderBackend render = engine::RenderBackend::None) {
    engine::EngineOptions o;
    o.render = render;
    o.contentFolder = content;
    return MakeHeadlessWorld(o);
}

inline constexpr const char* kStreetScene =
    R"({ "objects": [ { "name": "Ground", "components": [ { "type": "Ground", "groundColliderTemplate": "Scenery/GroundLane" } ] } ] })";

// Adds the street as the scene "Street" and loads it; false if it did not load.
inline bool LoadStreet(engine::World& world) {
    world.content().AddSceneText("Street", kStreetScene);
    return world.LoadSceneNow("Street");
}

}  // namespace deadlanes::testing
