/*
 * Draws a sprite, or a plain coloured rectangle when there is none, optionally showing only its
 * left part.
 */
#include "engine/ui/image.h"

#include "engine/render/canvas.h"
#include "engine/render/sprite.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Image, Graphic)

void Image::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("sprite", sprite);
    v("imageType", imageType);
    v("preserveAspect", preserveAspect);
    v("fillAmount", fillAmount);
}

void Image::Draw(engine::Canvas& canvas, const Rect& r, float) {
    Color c = drawColor();
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
    ViewportRect vr{r.x, r.y, r.width, r.height};
    if (imageType == "Filled") {
        float f = Clamp01(fillAmount);
        // Leaves before PushClip, so the pop at the end stays paired with a push.
        if (f <= 0) return;
        // The fill crops and does not squeeze: at 0.25, a 200 pixel wide image shows its left 50
        // pixels at full scale.
        canvas.PushClip({r.x, r.y, r.width * f, r.height});
    }
    if (!sprite)
        canvas.FillRect(vr, c);
    else if (imageType == "Sliced")
        canvas.DrawSpriteRect(sprite, vr, c, false);
    else
        canvas.DrawSpriteRect(sprite, vr, c, preserveAspect);
    if (imageType == "Filled") canvas.PopClip();
}

}  // namespace engine::ui
