/*
 * Computes the rectangles of all canvases of a world and flattens their graphics into one list,
 * which drawing walks forwards and hit testing backwards. Update picks and sorts the root
 * canvases, then Visit descends from each, handing down the parent's rectangle and a Context with
 * clip, alpha and blocking. Parts sorts an object's components by kind once per visit. The list
 * keeps raw pointers and screen positions from the last Update, so a later change shows only after
 * the next one.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/component_kind.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

// Shared by all worlds, which is why Update filters by world. The pointers are not owned: a canvas
// has to be removed before it is destroyed.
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
    // The images of the origin and of the two unit points determine the map. If the origin lands
    // on (400, 300) and (1, 0) on (450, 300), the first column is (50, 0).
    Vec2 o = s({0, 0}), ex = s({1, 0}) - o, ey = s({0, 1}) - o;
    out = Mat2D{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    return true;
}

}  // namespace

// State inherited down the tree. Visit works on its own copy, so a change made by one object
// reaches its descendants but not its siblings.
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
        bool nested = false;
        for (const GameObject* up = o->parent(); up && !nested; up = up->parent())
            nested = FirstOf<Canvas>(up) != nullptr;
        // This also holds when the outer canvas is disabled, so switching it off hides the
        // canvases inside it.
        if (nested) continue;
        roots.push_back(c);
    }
    // World-space canvases come first and are therefore drawn beneath the screen canvases and hit
    // after them. Equal sorting orders keep the order of registration.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->worldSpace() != b->worldSpace()) return a->worldSpace();
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : roots) {
        Rect rect;
        Mat2D toScreen;
        RectTransform* rt = c->GetComponent<RectTransform>();
        if (c->worldSpace()) {
            // Without a main camera a world canvas adds no elements in this pass.
            if (!WorldCanvasToScreen(*c, toScreen)) continue;
            rect = rt ? rt->ComputeIn(Rect{}) : Rect{-50, -50, 100, 100};
        } else {
            // A 1920 by 1080 screen at scale 1.5 gives a canvas of 1280 by 720 units.
            float s = c->ScaleFor(w, h);
            rect = {0, 0, static_cast<float>(w) / s, static_cast<float>(h) / s};
            toScreen = Mat2D{s, 0, 0, s, 0, 0};
        }
        c->SetComputed(rect, toScreen);
        Context ctx{c, {}, false, 1, true};
        // The root's rectangle is forced, so Visit neither resolves it against a parent again nor
        // applies a content size fitter to it.
        Visit(c->gameObject(), rect, ctx, &rect);
    }
}

namespace {

// What the layout needs to know of a component, by its dynamic type. The pass runs every frame
// over every interface object, so each type is asked once (PerDynamicType).
enum Kind : unsigned {
    kRectTransform = 1u << 0,
    kContentSizeFitter = 1u << 1,
    kLayoutGroup = 1u << 2,
    kText = 1u << 3,
    kCanvasGroup = 1u << 4,
    kGraphic = 1u << 5,
    kRectMask = 1u << 6,
    kScrollRect = 1u << 7,
    kCanvas = 1u << 8,
};

struct LayoutKinds;

// The answer is stored per type, so the tests may depend on nothing but the type. Bits combine: a
// Text is also a Graphic and gives 8 + 32 = 40.
unsigned KindsOf(Component* c) {
    return PerDynamicType<LayoutKinds, unsigned>(c, [](Component* x) {
        unsigned k = 0;
        if (dynamic_cast<RectTransform*>(x)) k |= kRectTransform;
        if (dynamic_cast<ContentSizeFitter*>(x)) k |= kContentSizeFitter;
        if (dynamic_cast<LayoutGroup*>(x)) k |= kLayoutGroup;
        if (dynamic_cast<Text*>(x)) k |= kText;
        if (dynamic_cast<CanvasGroup*>(x)) k |= kCanvasGroup;
        if (dynamic_cast<Graphic*>(x)) k |= kGraphic;
        if (dynamic_cast<RectMask2D*>(x)) k |= kRectMask;
        if (dynamic_cast<ScrollRect*>(x)) k |= kScrollRect;
        if (dynamic_cast<Canvas*>(x)) k |= kCanvas;
        return k;
    });
}

// The first component of each kind on an object, as GetComponent would find it, and its
// graphics in order. Component is the first and only non-virtual base of every kind, so once
// the kind is known a static_cast is the cast.
struct Parts {
    RectTransform* rect = nullptr;
    ContentSizeFitter* fitter = nullptr;
    LayoutGroup* group = nullptr;
    Text* text = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    RectMask2D* mask = nullptr;
    ScrollRect* scroll = nullptr;
    Canvas* canvas = nullptr;
    // The fixed array spares a heap allocation for objects with up to eight graphics.
    Graphic* graphics[8] = {};  // an object's graphics in order, any beyond eight in moreGraphics
    size_t graphicCount = 0;
    std::vector<Graphic*> moreGraphics;

    explicit Parts(const GameObject* o) {
        for (Component* c : o->components()) {
            unsigned k = KindsOf(c);
            if (k == 0) continue;
            if ((k & kRectTransform) && !rect) rect = static_cast<RectTransform*>(c);
            if ((k & kContentSizeFitter) && !fitter) fitter = static_cast<ContentSizeFitter*>(c);
            if ((k & kLayoutGroup) && !group) group = static_cast<LayoutGroup*>(c);
            if ((k & kText) && !text) text = static_cast<Text*>(c);
            if ((k & kCanvasGroup) && !canvasGroup) canvasGroup = static_cast<CanvasGroup*>(c);
            if ((k & kRectMask) && !mask) mask = static_cast<RectMask2D*>(c);
            if ((k & kScrollRect) && !scroll) scroll = static_cast<ScrollRect*>(c);
            if ((k & kCanvas) && !canvas) canvas = static_cast<Canvas*>(c);
            if (k & kGraphic) {
                if (graphicCount < 8)
                    graphics[graphicCount++] = static_cast<Graphic*>(c);
                else
                    moreGraphics.push_back(static_cast<Graphic*>(c));
            }
        }
    }
};

}  // namespace

// Parents are appended before their children and siblings in order, so later elements cover
// earlier ones. forced is a rectangle already decided by the caller and overrides the object's own
// anchors and fitter.
void UiLayout::Visit(GameObject* o, const Rect& parentRect, const Context& parentCtx,
                     const Rect* forced) {
    if (!o->activeInHierarchy()) return;
    Context ctx = parentCtx;
    const Parts parts(o);
    // A nested canvas that is switched off hides its part of the tree.
    if (o != ctx.canvas->gameObject())
        if (parts.canvas && !parts.canvas->enabled()) return;
    RectTransform* rt = parts.rect;
    if (rt && !forced) {
        if (auto* fit = parts.fitter; fit && fit->enabled()) {
            // -1 means no preference and leaves that axis alone. If the current size is 200 by 50
            // and the content prefers 120 by 30, fitting only the width gives 120 by 50. An
            // enabled layout group takes precedence over a text.
            Vec2 pref{-1, -1};
            if (auto* g = parts.group; g && g->enabled())
                pref = g->PreferredSize(g->LayoutChildren());
            else if (auto* t = parts.text)
                pref = t->PreferredSize(ctx.canvas->pixelsPerUnit());
            Rect cur = rt->ComputeIn(parentRect);
            Vec2 size = cur.size();
            if (fit->horizontalFit == "PreferredSize" && pref.x >= 0) size.x = pref.x;
            if (fit->verticalFit == "PreferredSize" && pref.y >= 0) size.y = pref.y;
            rt->SetSize(size, parentRect);
        }
    }
    // An object without a RectTransform passes its parent's rectangle through to its children.
    Rect rect = forced ? *forced : rt ? rt->ComputeIn(parentRect) : parentRect;
    Rect screen = ctx.canvas->CanvasToScreen(rect);
    if (rt) rt->SetComputed(rect, screen);
    // Handled before the graphics so that the group affects its own object too. Alphas multiply,
    // 0.5 inside 0.5 giving 0.25, and once blocking is off no descendant can turn it on again.
    if (auto* group = parts.canvasGroup; group && group->enabled()) {
        ctx.alpha *= group->alpha;
        ctx.blocks = ctx.blocks && group->blocksRaycasts;
    }
    for (size_t i = 0; i < parts.graphicCount + parts.moreGraphics.size(); ++i) {
        Graphic* g =
            i < parts.graphicCount ? parts.graphics[i] : parts.moreGraphics[i - parts.graphicCount];
        if (!g->enabled()) continue;
        g->SetAlphaFactor(ctx.alpha);
        elements_.push_back({o, g, ctx.canvas, g->handle(), screen, ctx.clip, ctx.clipped,
                             ctx.blocks, ctx.canvas->pixelsPerUnit()});
    }
    // Handled after the graphics, so a mask clips its descendants but not the graphics on its own
    // object. Nested masks narrow the clip to their common area.
    if (auto* mask = parts.mask; mask && mask->enabled()) {
        ctx.clip = ctx.clipped ? ctx.clip.Intersect(screen) : screen;
        ctx.clipped = true;
    }
    std::vector<RectTransform*> laid;
    std::vector<Rect> rects;
    if (auto* group = parts.group; group && group->enabled()) {
        laid = group->LayoutChildren();
        group->Arrange(rect, laid, rects);
        // Both loops over the placed children stop at the shorter list, so a child without a
        // rectangle falls back to its own anchors.
        for (size_t i = 0; i < laid.size() && i < rects.size(); ++i)
            LayoutGroup::PlaceChild(laid[i], rect, rects[i]);
    }
    if (laid.empty()) {
        // Nothing is placed by a group; index the children, a hook never runs here.
        const auto& children = o->children();
        for (size_t i = 0; i < children.size(); ++i) Visit(children[i], rect, ctx, nullptr);
    } else {
        auto children = o->children();  // a copy: hooks never run here, but stay safe
        for (GameObject* child : children) {
            // Points into rects, which must stay unchanged until the children have been visited.
            const Rect* childForced = nullptr;
            for (size_t i = 0; i < laid.size() && i < rects.size(); ++i)
                if (laid[i]->gameObject() == child) childForced = &rects[i];
            Visit(child, rect, ctx, childForced);
        }
    }
    // Comes last so that the content below has already been laid out in this pass.
    if (auto* scroll = parts.scroll; scroll && scroll->enabled()) scroll->Clamp();
}

// The result points into elements_ and is valid until the next Update.
const UiElement* UiLayout::Raycast(Vec2 p) const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        const UiElement& e = *it;
        // The handle has to be resolved before the graphic or its object is touched, since either
        // may be gone by now.
        if (!e.blocksRaycasts || ResolveComponent(e.graphicHandle) != e.graphic) continue;
        if (!e.graphic->raycastTarget || !e.graphic->enabled()) continue;
        if (!e.object->activeInHierarchy()) continue;
        if (e.clipped && !e.clip.Contains(p)) continue;
        if (e.graphic->Raycast(p, e.screenRect)) return &e;
    }
    return nullptr;
}

// Follows the pointers without resolving handles, so it belongs directly after Update, with no
// removals in between.
void UiLayout::Draw(engine::Canvas& canvas) const {
    bool clipping = false;
    Rect current;
    for (const UiElement& e : elements_) {
        if (!e.object->activeInHierarchy() || !e.graphic->enabled()) continue;
        // Clips are already intersected, so one is pushed at a time and replaced only when it
        // changes; neighbours with the same clip share it.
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
