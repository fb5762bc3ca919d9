/*
 * Keeps a smoothed frame time and draws it through a render overlay. OnUpdate feeds deltaTime, and
 * the overlay callback turns it into text at each draw, with font size and box taken from the
 * current screen size. OnEnabled adds the low-memory listener and the overlay and OnDisabled
 * removes them, so the two must stay paired.
 */
#include "frontend/framerate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/platform/app_services.h"
#include "engine/render/canvas.h"
#include "engine/render/render_system.h"
#include "engine/render/text_drawer.h"
#include "engine/text/number_format.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Framerate, void)

void Framerate::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("deltaTime", deltaTime);
    v("lowMemory", lowMemory);
}

void Framerate::OnEnabled() {
    // The callbacks hold a Ref instead of this, so a call after the component is gone finds null
    // and does nothing.
    engine::Ref<Framerate> self = this;
    lowMemoryListener_ = engine::AddLowMemoryListener([self] {
        if (Framerate* f = self.get()) f->lowMemory = true;
    });
    if (engine::RenderSystem* rs = engine::RenderSystem::Current()) {
        overlay_ = rs->AddOverlay(100, [self](engine::Canvas& canvas) {
            Framerate* f = self.get();
            if (!f || !f->IsActiveAndEnabled()) return;
            int w = engine::Screen::width(), h = engine::Screen::height();
            int size = FontSize(h);
            engine::TextStyle style;
            style.size = static_cast<float>(size);
            style.horizontal = engine::TextAlign::Start;
            style.vertical = engine::TextAlign::End;
            std::string text = f->Text();
            // The glyphs' line is taller than the font size, so the box is measured, not
            // assumed; the shadow falls down and right inside the margin.
            engine::ViewportRect box =
                ReadoutRect(w, h, engine::TextDrawer::Measure(text, style.size, style.bold));
            // The shadow goes first so that the white text lands on top of it.
            style.color = {0, 0, 0, 0.8f};
            canvas.DrawText(
                text, {box.x + kShadowOffset, box.y - kShadowOffset, box.width, box.height}, style);
            style.color = engine::Color::White();
            canvas.DrawText(text, box, style);
        });
    }
}

void Framerate::OnDisabled() {
    engine::RemoveLowMemoryListener(lowMemoryListener_);
    if (engine::RenderSystem* rs = engine::RenderSystem::Current(); rs && overlay_)
        rs->RemoveOverlay(overlay_);
    // Also 0 when OnEnabled found no render system; the reset keeps a later call from removing the
    // same overlay again.
    overlay_ = 0;
}

void Framerate::OnUpdate() {
    // Moves a tenth of the way to the newest frame: from 0.016, a frame of 0.036 gives 0.018.
    // Unscaled time keeps slowed game time out of the reading.
    deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
}

engine::ViewportRect Framerate::ReadoutRect(int screenWidth, int screenHeight,
                                            engine::Vec2 textSize) {
    // Text 40 high gives a margin of 10 + 2 = 12, so on a screen 1080 high the box starts at y =
    // 1028.
    float margin = std::max(4.0f, std::round(textSize.y * 0.25f)) + kShadowOffset;
    // On a screen narrower than two margins the width becomes 0, not negative.
    float width = std::max(0.0f, std::min(textSize.x, screenWidth - 2 * margin));
    float height = std::max(0.0f, std::min(textSize.y, screenHeight - 2 * margin));
    return {margin, screenHeight - margin - height, width, height};
}

std::string Framerate::Text() const {
    // A deltaTime of 0.02 reads "20.0 ms (50 fps)".
    std::string s =
        engine::FormatComposite("{0:0.0} ms ({1:0.} fps)", {deltaTime * 1000.0, 1.0 / deltaTime});
    if (lowMemory) s += " Low Memory";
    return s;
}

}  // namespace deadlanes
