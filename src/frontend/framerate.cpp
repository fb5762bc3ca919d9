#include "frontend/framerate.h"

#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/platform/app_services.h"
#include "engine/render/canvas.h"
#include "engine/render/render_system.h"
#include "engine/text/number_format.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Framerate, void)

void Framerate::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("deltaTime", deltaTime);
    v("lowMemory", lowMemory);
}

void Framerate::OnEnabled() {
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
            // A box as wide as the screen and as high as the font, from the top-left corner.
            style.color = {0, 0, 0, 0.8f};
            canvas.DrawText(text,
                            {5, static_cast<float>(h - 5 - size), static_cast<float>(w),
                             static_cast<float>(size)},
                            style);
            style.color = engine::Color::White();
            canvas.DrawText(
                text,
                {0, static_cast<float>(h - size), static_cast<float>(w), static_cast<float>(size)},
                style);
        });
    }
}

void Framerate::OnDisabled() {
    engine::RemoveLowMemoryListener(lowMemoryListener_);
    if (engine::RenderSystem* rs = engine::RenderSystem::Current(); rs && overlay_)
        rs->RemoveOverlay(overlay_);
    overlay_ = 0;
}

void Framerate::OnUpdate() {
    deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
}

std::string Framerate::Text() const {
    std::string s =
        engine::FormatComposite("{0:0.0} ms ({1:0.} fps)", {deltaTime * 1000.0, 1.0 / deltaTime});
    if (lowMemory) s += " Low Memory";
    return s;
}

}  // namespace deadlanes
