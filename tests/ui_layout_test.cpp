// Rectangles, canvas scaling, layout groups, pointer hits and routing, on small trees built in
// code.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/vertical_layout_group.h"

using namespace engine;
using namespace engine::ui;

// A side is the anchor span times the parent's side plus the size, and the pivot point sits at the
// same fraction of the anchor span plus the position. Second case: the width is 1000 - 20 = 980,
// the pivot is at 500 + 5 = 505, so x is 505 - 490 = 15; likewise y is 245 - 235 = 10. In the
// top-left case y grows upwards: the top edge is 500 - 84 = 416, and 416 - 610 gives -194.
TEST(UiRect, AnchorsPivotPositionAndSize) {
    const Rect parent{0, 0, 1000, 500};
    struct Case {
        Vec2 aMin, aMax, pivot, pos, size;
        Rect expected;
    } cases[] = {
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1000, 500}},        // stretch
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {5, -5}, {-20, -30}, {15, 10, 980, 470}},  // stretch with
                                                                                  // insets
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {450, 230, 100, 40}},
        {{0, 1}, {0, 1}, {0, 1}, {40, -84}, {540, 610}, {40, -194, 540, 610}},  // top-left corner
        {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {200, 50}, {790, 10, 200, 50}},
        {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-12, 16}, {6, 242, 988, 16}},
    };
    for (const auto& c : cases) {
        // Compute is static and takes the parent as a plain rectangle, so the arithmetic is
        // checked without a world or a layout pass.
        Rect r = RectTransform::Compute(parent, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        EXPECT_EQ(r, c.expected) << r.x << " " << r.y << " " << r.width << " " << r.height;
    }
}

// Match 1 follows the height (1080 / 720 = 1.5) and match 0 the width (2400 / 1280 = 1.875).
// Between them the blend is geometric: at 0.5 it is sqrt(1.5 * 1.875) = 1.6771, where a plain
// average would give 1.6875 and miss the tolerance. At 640x360 both ratios are 0.5, so the match
// makes no difference.
TEST(UiRect, CanvasScalesItsReferenceResolutionToTheScreen) {
    World world;
    auto* c = world.CreateObject("C")->AddComponent<ui::Canvas>();
    c->referenceResolution = {1280, 720};
    struct Case {
        int w, h;
        float match, expected;
    } cases[] = {{1280, 720, 0.5f, 1},
                 {2400, 1080, 1, 1.5f},
                 {2400, 1080, 0, 1.875f},
                 {2400, 1080, 0.5f, 1.6771f},
                 {640, 360, 0.3f, 0.5f}};
    for (const auto& k : cases) {
        c->matchWidthOrHeight = k.match;
        EXPECT_NEAR(c->ScaleFor(k.w, k.h), k.expected, 1e-3)
            << k.w << "x" << k.h << " match " << k.match;
    }
    // In this mode the screen size and the reference resolution drop out and scaleFactor is
    // returned as it is.
    c->scaleMode = "ConstantPixelSize";
    c->scaleFactor = 2;
    EXPECT_EQ(c->ScaleFor(2400, 1080), 2);
}

namespace {

// Each test gets a fresh world, event system and canvas. Pointer calls work on the rectangles of
// the latest layout, so a test must call Layout after building its tree and before ProcessPointer.
struct UiTree : ::testing::Test {
    World world;
    EventSystem events;
    ui::Canvas* canvas = nullptr;
    void SetUp() override {
        canvas = world.CreateObject("Canvas")->AddComponent<ui::Canvas>();
        // Matching the height alone keeps the scale independent of the window's width.
        canvas->matchWidthOrHeight = 1;
    }
    // A null parent puts the object directly under the canvas. The fields are set after the
    // component is added, so the rectangle is not meaningful until the next layout.
    RectTransform* Add(const std::string& name, GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pos,
                       Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
        GameObject* o = world.CreateObject(name, parent ? parent : canvas->gameObject());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        rt->pivot = pivot;
        return rt;
    }
    // Both anchors are the same point, so the size is taken as it is and the box is centred in its
    // parent: on the 1280x720 canvas that is around (640, 360).
    RectTransform* Box(const std::string& name, GameObject* parent, Vec2 size) {
        return Add(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    }
    void Layout(int w = 1280, int h = 720) { events.layout().Update(world, w, h); }
    // Lays out again before each ray, so a flag or an order changed just before the call already
    // counts.
    GameObject* Hit(Vec2 p) {
        Layout();
        return events.RaycastObject(p);
    }
};

}  // namespace

TEST_F(UiTree, VerticalAndHorizontalGroups) {
    RectTransform* col = Add("Col", nullptr, {0, 1}, {0, 1}, {0, 0}, {300, 400}, {0, 1});
    auto* v = col->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The values are left, right, top and bottom: the column's 300 less 10 and 20 leaves the 270
    // that the children get.
    v->padding = {10, 20, 30, 0};
    v->spacing = 5;
    v->childControlWidth = true;
    v->childForceExpandWidth = true;
    RectTransform* a = Box("A", col->gameObject(), {50, 40});
    RectTransform* b = Box("B", col->gameObject(), {50, 60});
    GameObject* hidden = Box("Hidden", col->gameObject(), {50, 1000})->gameObject();
    // An inactive child takes neither height nor spacing. If it counted, the row would sit 1005
    // lower.
    hidden->SetActive(false);
    // The row's own width of 0 is replaced by the column's 270 before the row shares it out, so
    // the parent's group has to be laid out before the nested one.
    RectTransform* row = Box("Row", col->gameObject(), {0, 50});
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->spacing = 10;
    h->childControlWidth = true;
    h->childForceExpandWidth = true;
    // The children fill the whole width, so the alignment shows in the height alone: the row's
    // middle is 530 + 25 = 555, which puts a 20 high child at 545 and a 30 high one at 540.
    h->childAlignment = "MiddleCenter";
    RectTransform* left = Box("L", row->gameObject(), {20, 20});
    RectTransform* right = Box("R", row->gameObject(), {40, 30});
    Layout();
    // The column's top is the screen's top (720); the padding's top is 30, its left 10.
    EXPECT_EQ(a->rect(), (Rect{10, 650, 270, 40}));
    // Going down from the first child's bottom at 650: 5 of spacing and 60 of height give 585,
    // then 5 and 50 give 530 for the row.
    EXPECT_EQ(b->rect(), (Rect{10, 585, 270, 60}));
    EXPECT_EQ(row->rect(), (Rect{10, 530, 270, 50}));
    // 270 - 10 spacing - 60 = 200 extra, shared: 120 and 140; heights kept and centred.
    EXPECT_EQ(left->rect(), (Rect{10, 545, 120, 20}));
    EXPECT_EQ(right->rect(), (Rect{140, 540, 140, 30}));
}

TEST_F(UiTree, GridWrapsAndAFitterGrowsWithTheRows) {
    // The height starts at 0 and is left to the fitter. With the pivot at the top-left corner the
    // grid grows downwards and its top stays at 720.
    RectTransform* grid = Add("Grid", nullptr, {0, 1}, {0, 1}, {0, 0}, {250, 0}, {0, 1});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 5};
    auto* fit = grid->gameObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = "PreferredSize";
    std::vector<RectTransform*> cells;
    // The 1x1 size is a dummy: the grid gives every cell its cellSize.
    for (int i = 0; i < 5; ++i)
        cells.push_back(Box("C" + std::to_string(i), grid->gameObject(), {1, 1}));
    g->constraint = "FixedColumnCount";
    g->constraintCount = 2;
    Layout();
    // Five cells in two columns need three rows, the last one half filled, with two gaps between
    // them: 160.
    EXPECT_EQ(grid->rect().height, 3 * 50 + 2 * 5);
    EXPECT_EQ(cells[0]->rect(), (Rect{0, 670, 100, 50}));
    EXPECT_EQ(cells[1]->rect(), (Rect{110, 670, 100, 50}));
    // The fifth cell opens the third row: 720 - 2 * (50 + 5) = 610 is its top, 560 its bottom.
    EXPECT_EQ(cells[4]->rect(), (Rect{0, 560, 100, 50}));
    g->constraint = "Flexible";  // as many columns as the width holds: two of 100 in 250
    Layout();
    // Two columns need 210 and three would need 320, so the third cell wraps to the left edge.
    EXPECT_EQ(cells[2]->rect().x, 0);
}

// All hits at (640, 360) are in the middle of both boxes, so each answer depends on order and
// flags and not on position.
TEST_F(UiTree, HitsTakeTheTopMostTargetAndRespectMasksGroupsAndCanvasOrder) {
    RectTransform* back = Box("Back", nullptr, {400, 400});
    back->gameObject()->AddComponent<Image>();
    RectTransform* front = Box("Front", nullptr, {100, 100});
    auto* frontImage = front->gameObject()->AddComponent<Image>();
    EXPECT_EQ(Hit({640, 360}), front->gameObject()) << "later siblings are in front";
    frontImage->raycastTarget = false;
    EXPECT_EQ(Hit({640, 360}), back->gameObject());
    frontImage->raycastTarget = true;
    auto* group = front->gameObject()->AddComponent<CanvasGroup>();
    // The group switches off hits for its object although the image itself is a raycast target
    // again.
    group->blocksRaycasts = false;
    EXPECT_EQ(Hit({640, 360}), back->gameObject());
    group->blocksRaycasts = true;

    // A mask cuts its children's hits to its own rectangle.
    RectTransform* mask = Add("Mask", back->gameObject(), {0, 0}, {0, 0}, {0, 0}, {50, 50}, {0, 0});
    mask->gameObject()->AddComponent<RectMask2D>();
    RectTransform* inner =
        Add("Inner", mask->gameObject(), {0, 0}, {0, 0}, {0, 0}, {200, 200}, {0, 0});
    inner->gameObject()->AddComponent<Image>();
    EXPECT_EQ(Hit({460, 180}), inner->gameObject());
    EXPECT_EQ(Hit({520, 240}), back->gameObject()) << "outside the mask";

    // A canvas with a higher sorting order is in front, whenever it was made.
    auto* top = world.CreateObject("Top")->AddComponent<ui::Canvas>();
    // Made later but with the lower order, 5 against 10, this canvas loses at first; raising it to
    // 20 puts its cover in front.
    top->sortingOrder = 5;
    canvas->sortingOrder = 10;
    GameObject* cover = world.CreateObject("Cover", top->gameObject());
    cover->AddComponent<Image>();  // no RectTransform: fills its canvas
    EXPECT_EQ(Hit({640, 360}), front->gameObject());
    top->sortingOrder = 20;
    EXPECT_EQ(Hit({640, 360}), cover);
    // A disabled canvas takes its whole tree out of the hit test, though the cover itself stays
    // active.
    top->SetEnabled(false);
    EXPECT_EQ(Hit({640, 360}), front->gameObject());
}

// The label lies over the whole button and takes the hit, but it has no handler, so the press
// climbs to the parent.
TEST_F(UiTree, PressesGoToTheNearestHandlerAndClicksNeedTheReleaseOverIt) {
    RectTransform* b = Box("Button", nullptr, {200, 80});
    b->gameObject()->AddComponent<Image>();
    auto* button = b->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&](const Arg&) { ++clicks; });
    RectTransform* label = Box("Label", b->gameObject(), {200, 80});
    label->gameObject()->AddComponent<Text>()->text = "Go";
    Layout();
    events.ProcessPointer(-1, {640, 360}, true);
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(events.selected(), b->gameObject());
    // The release is a little off the press but still inside the button (540 to 740 by 320 to
    // 400), which is enough for a click.
    events.ProcessPointer(-1, {650, 365}, false);
    EXPECT_EQ(clicks, 1) << "the label passes the click to its button";
    EXPECT_FALSE(button->pressed());
    button->interactable = false;
    events.ProcessPointer(-1, {640, 360}, true);
    events.ProcessPointer(-1, {640, 360}, false);
    EXPECT_EQ(clicks, 1) << "not interactable";
    EXPECT_EQ(button->CurrentTint(), button->disabledColor);
    button->interactable = true;
    // Two fingers: each pointer keeps its own press.
    events.ProcessPointer(1, {640, 360}, true);
    // The second pointer goes down and up on empty canvas while the first is held. That must
    // neither complete nor cancel the first one's press, so the click comes with the first
    // pointer's own release.
    events.ProcessPointer(2, {100, 100}, true);
    events.ProcessPointer(2, {100, 100}, false);
    EXPECT_EQ(clicks, 1);
    events.ProcessPointer(1, {640, 360}, false);
    EXPECT_EQ(clicks, 2);
    // Pressing on nothing clears the selection.
    events.ProcessPointer(-1, {10, 10}, true);
    events.ProcessPointer(-1, {10, 10}, false);
    EXPECT_EQ(events.selected(), nullptr);
}

TEST_F(UiTree, ARemovedControlIsNoLongerHitBeforeTheNextLayout) {
    RectTransform* b = Box("Button", nullptr, {200, 80});
    b->gameObject()->AddComponent<Image>();
    b->gameObject()->AddComponent<Button>();
    Layout();
    events.ProcessPointer(-1, {640, 360}, true);
    // Removed between two layouts (the end of a frame before a scene change releases the pointer).
    world.DestroyImmediate(b->gameObject());
    // Asks the event system directly, as Hit would lay out again and hide a stale entry left by
    // the last layout.
    EXPECT_EQ(events.RaycastObject({640, 360}), nullptr);
    // The pointer still holds a press on the destroyed button, so the release has to cope with a
    // target that is gone.
    events.ReleaseAllPointers();
    EXPECT_EQ(events.selected(), nullptr);
}

TEST_F(UiTree, AnEventTriggerSeesThePointerEvent) {
    RectTransform* area = Box("Aim", nullptr, {600, 400});
    // A fully transparent image still takes hits, which makes it usable as an invisible touch
    // area.
    area->gameObject()->AddComponent<Image>()->color = Color::Clear();
    auto* trigger = area->gameObject()->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    trigger->AddListener(kPointerDown, [&](const PointerEvent& e) {
        seen.push_back("down " + std::to_string(int(e.position.x)) + " " +
                       (e.pressedObject ? e.pressedObject->name() : "-"));
    });
    trigger->AddListener(kPointerDrag, [&](const PointerEvent& e) {
        // The trailing 1 shows that the event handed to the listener is the very object that
        // currentPointerEvent returns during the call; after dispatch it is null again.
        seen.push_back("drag " + std::to_string(int(e.delta.x)) + " " +
                       std::to_string(EventSystem::currentPointerEvent() == &e));
    });
    trigger->AddListener(kPointerUp, [&](const PointerEvent& e) { seen.push_back("up"); });
    Layout();
    events.ProcessPointer(3, {600, 300}, true, 0);
    events.ProcessPointer(3, {630, 300}, true, 0);
    // The release is where the last move ended, so no second drag is sent and exactly three
    // entries remain.
    events.ProcessPointer(3, {630, 300}, false, 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "down 600 Aim");
    EXPECT_EQ(seen[1], "drag 30 1");
    EXPECT_EQ(seen[2], "up");
    EXPECT_EQ(EventSystem::currentPointerEvent(), nullptr);
    // A move that arrives in the same frame as the release (a slow frame) still drags first.
    seen.clear();
    // The pointer was last at 630, but the jump to the new press point is not a drag: movement
    // counts from the press, 650 - 600 = 50.
    events.ProcessPointer(3, {600, 300}, true, 0);
    events.ProcessPointer(3, {650, 300}, false, 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "drag 50 1");
    EXPECT_EQ(seen[2], "up");
}
