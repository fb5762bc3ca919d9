#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

// Affine map from a world canvas's local units to screen pixels through the main camera.
bool WorldCanvasToScreen(const Canvas& c, Mat2D& out) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    const Mat2D& m = c.gameObject()->worldMatrix();
    auto s = [&](Vec2 p) {
        Vec2 w = m.Apply(p);
        return cam->WorldToScreenPoint(Vec3(w, 0)).xy();
    };
    Vec2 o = s({0, 0}), ex = s({1, 0}) - o, ey = s({0, 1}) - o;
    out = Mat2D{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    return true;
}

}  // namespace

struct UiLayout::Context {
    Canvas* canvas;
    Rect clip;
    bool clipped;
    float alpha;
    bool blocks;
};

void UiLayout::AddCanvas(Canvas* c) {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
}

void UiLayout::RemoveCanvas(Canvas* c) {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), c), r.end());
}

void UiLayout::Update(World& world, int w, int h) {
    elements_.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : Registry()) {
        GameObject* o = c->gameObject();
        if (&o->world() != &world || !c->IsActiveAndEnabled() || o->IsTemplate()) continue;
        // A canvas inside another canvas is laid out with its parent.
        if (o->parent() && o->parent()->GetComponentInParent<Canvas>()) continue;
        roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->worldSpace() != b->worldSpace()) return a->worldSpace();
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : roots) {
        Rect rect;
        Mat2D toScreen;
        RectTransform* rt = c->GetComponent<RectTransform>();
        if (c->worldSpace()) {
            if (!WorldCanvasToScreen(*c, toScreen)) continue;
            rect = rt ? rt->ComputeIn(Rect{}) : Rect{-50, -50, 100, 100};
        } else {
            float s = c->ScaleFor(w, h);
            rect = {0, 0, static_cast<float>(w) / s, static_cast<float>(h) / s};
            toScreen = Mat2D{s, 0, 0, s, 0, 0};
        }
        c->SetComputed(rect, toScreen);
        Context ctx{c, {}, false, 1, true};
        Visit(c->gameObject(), rect, ctx, &rect);
    }
}

void UiLayout::Visit(GameObject* o, const Rect& parentRect, const Context& parentCtx,
                     const Rect* forced) {
    if (!o->activeInHierarchy()) return;
    Context ctx = parentCtx;
    // A nested canvas that is switched off hides its part of the tree.
    if (o != ctx.canvas->gameObject())
        if (Canvas* nested = o->GetComponent<Canvas>(); nested && !nested->enabled()) return;
    RectTransform* rt = o->GetComponent<RectTransform>();
    if (rt && !forced) {
        if (auto* fit = o->GetComponent<ContentSizeFitter>(); fit && fit->enabled()) {
            Vec2 pref{-1, -1};
            if (auto* g = o->GetComponent<LayoutGroup>(); g && g->enabled())
                pref = g->PreferredSize(g->LayoutChildren());
            else if (auto* t = o->GetComponent<Text>())
                pref = t->PreferredSize(ctx.canvas->pixelsPerUnit());
            Rect cur = rt->ComputeIn(parentRect);
            Vec2 size = cur.size();
            if (fit->horizontalFit == "PreferredSize" && pref.x >= 0) size.x = pref.x;
            if (fit->verticalFit == "PreferredSize" && pref.y >= 0) size.y = pref.y;
            rt->SetSize(size, parentRect);
        }
    }
    Rect rect = forced ? *forced : rt ? rt->ComputeIn(parentRect) : parentRect;
    Rect screen = ctx.canvas->CanvasToScreen(rect);
    if (rt) rt->SetComputed(rect, screen);
    if (auto* group = o->GetComponent<CanvasGroup>(); group && group->enabled()) {
        ctx.alpha *= group->alpha;
        ctx.blocks = ctx.blocks && group->blocksRaycasts;
    }
    for (Component* c : o->components())
        if (auto* g = dynamic_cast<Graphic*>(c); g && g->enabled()) {
            g->SetAlphaFactor(ctx.alpha);
            elements_.push_back({o, g, ctx.canvas, g->handle(), screen, ctx.clip, ctx.clipped,
                                 ctx.blocks, ctx.canvas->pixelsPerUnit()});
        }
    if (auto* mask = o->GetComponent<RectMask2D>(); mask && mask->enabled()) {
        ctx.clip = ctx.clipped ? ctx.clip.Intersect(screen) : screen;
        ctx.clipped = true;
    }
    std::vector<RectTransform*> laid;
    std::vector<Rect> rects;
    if (auto* group = o->GetComponent<LayoutGroup>(); group && group->enabled()) {
        laid = group->LayoutChildren();
        group->Arrange(rect, laid, rects);
        for (size_t i = 0; i < laid.size() && i < rects.size(); ++i)
            LayoutGroup::PlaceChild(laid[i], rect, rects[i]);
    }
    auto children = o->children();  // a copy: hooks never run here, but stay safe
    for (GameObject* child : children) {
        const Rect* childForced = nullptr;
        for (size_t i = 0; i < laid.size() && i < rects.size(); ++i)
            if (laid[i]->gameObject() == child) childForced = &rects[i];
        Visit(child, rect, ctx, childForced);
    }
    if (auto* scroll = o->GetComponent<ScrollRect>(); scroll && scroll->enabled()) scroll->Clamp();
}

const UiElement* UiLayout::Raycast(Vec2 p) const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        const UiElement& e = *it;
        if (!e.blocksRaycasts || ResolveComponent(e.graphicHandle) != e.graphic) continue;
        if (!e.graphic->raycastTarget || !e.graphic->enabled()) continue;
        if (!e.object->activeInHierarchy()) continue;
        if (e.clipped && !e.clip.Contains(p)) continue;
        if (e.graphic->Raycast(p, e.screenRect)) return &e;
    }
    return nullptr;
}

void UiLayout::Draw(engine::Canvas& canvas) const {
    bool clipping = false;
    Rect current;
    for (const UiElement& e : elements_) {
        if (!e.object->activeInHierarchy() || !e.graphic->enabled()) continue;
        if (e.clipped != clipping || (e.clipped && !(e.clip == current))) {
            if (clipping) canvas.PopClip();
            clipping = e.clipped;
            current = e.clip;
            if (clipping) canvas.PushClip({current.x, current.y, current.width, current.height});
        }
        e.graphic->Draw(canvas, e.screenRect, e.pixelsPerUnit);
    }
    if (clipping) canvas.PopClip();
}

}  // namespace engine::ui
