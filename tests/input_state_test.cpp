// Injected input reaches the game at the start of the next frame, as real events do.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/platform/app_services.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"

using namespace engine;

namespace {

// Injects keys, mouse, touches, text and notices, steps a world by one frame and reads back what
// the game sees. Injected events wait in a queue that the input system empties as a frame starts,
// so the order is inject, Step, then read. Input is static and shared by all tests, which is why
// it is reset before and after each one. One test goes further and passes the input on to UI
// listeners in a world of its own.
struct InputWorld : ::testing::Test {
    World world;
    void SetUp() override {
        world.AddSystem<InputSystem>(false);
        Input::Reset();
    }
    void TearDown() override { Input::Reset(); }
    void Step() { world.Frame(1.0f / 60); }
    void Hold(const std::vector<Key>& keys) {
        for (Key k : keys) Input::InjectKeyDown(k);
    }
    // Queues an up event only for keys that read as held. The releases take effect with the next
    // frame, together with any presses queued after them.
    void ReleaseAll() {
        for (int k = 1; k < static_cast<int>(Key::Count); ++k)
            if (Input::GetKey(static_cast<Key>(k))) Input::InjectKeyUp(static_cast<Key>(k));
    }
};

TEST_F(InputWorld, AxesFollowArrowsAndWasdKeyboardBeforeStick) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        float stickX, stickY;
        float horizontal, vertical;
    };
    // Each axis is settled by itself: in the last row the left arrow gives -1 across, while no key
    // moves the vertical axis, so the stick's 0.7 stands. Opposite keys sum to 0, two keys for one
    // direction still give 1 at most, and stick values of 0.1 and -0.15 read as 0.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 0},
        {"right arrow", {Key::RightArrow}, 0, 0, 1, 0},
        {"A", {Key::A}, 0, 0, -1, 0},
        {"W and down arrow cancel", {Key::W, Key::DownArrow}, 0, 0, 0, 0},
        {"S and D", {Key::S, Key::D}, 0, 0, 1, -1},
        {"left and A count once", {Key::LeftArrow, Key::A}, 0, 0, -1, 0},
        {"stick alone", {}, 0.6f, -0.5f, 0.6f, -0.5f},
        {"stick inside the dead zone", {}, 0.1f, -0.15f, 0, 0},
        {"keyboard wins over the stick", {Key::LeftArrow}, 0.9f, 0.7f, -1, 0.7f},
    };
    Input::InjectGamepadConnected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseAll();
        Hold(c.keys);
        // Both stick axes are written for every row, zeros included, because a row would otherwise
        // inherit the stick of the one before.
        Input::InjectGamepadAxis(GamepadAxis::LeftX, c.stickX);
        Input::InjectGamepadAxis(GamepadAxis::LeftY, c.stickY);
        Step();
        EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), c.vertical);
    }
    Input::InjectGamepadConnected(false);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 1);
    // The last row left the left arrow held, which would read as -1 and hide what the pad gives.
    ReleaseAll();
    Step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0) << "a disconnected pad gives nothing";
}

TEST_F(InputWorld, KeyDownHeldUpAcrossFrames) {
    Input::InjectKeyDown(Key::Space);
    EXPECT_FALSE(Input::GetKeyDown(Key::Space)) << "queued until the frame starts";
    Step();
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Step();
    // The down edge lasts a single frame, while the held state stays until the release.
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Input::InjectKeyDown(Key::Space);  // a repeat of a held key is no new press
    Input::InjectKeyUp(Key::Space);
    Step();
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::GetKey(Key::Space));
    // A tap within one frame is seen as down and up in that frame.
    Input::InjectKeyDown(Key::LeftControl);
    Input::InjectKeyUp(Key::LeftControl);
    Step();
    EXPECT_TRUE(Input::GetKeyDown(Key::LeftControl));
    EXPECT_TRUE(Input::GetKeyUp(Key::LeftControl));
    EXPECT_FALSE(Input::GetKey(Key::LeftControl));
    // One frame later both edges of the tap are cleared.
    Step();
    EXPECT_FALSE(Input::GetKeyDown(Key::LeftControl));
    EXPECT_FALSE(Input::GetKeyUp(Key::LeftControl));
}

TEST_F(InputWorld, MouseButtonsAndPosition) {
    // The second argument is a bit mask of the buttons held: 1 is button 0 and 0b10 is button 1.
    Input::InjectMouse({100, 50}, 1);
    Step();
    EXPECT_EQ(Input::mousePosition(), Vec3(100, 50, 0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    // One new mask carries two changes, so button 0 goes up and button 1 goes down in the same
    // frame.
    Input::InjectMouse({120, 60}, 0b10);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vec3(120, 60, 0));
    EXPECT_FALSE(Input::GetMouseButton(7)) << "unknown buttons read as up";
}

TEST_F(InputWorld, TouchPhasesOverFrames) {
    Input::InjectTouch(3, {10, 10}, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    // No event is queued for this frame, so the finger that began turns stationary by itself.
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::InjectTouch(3, {15, 12}, TouchPhase::Moved);
    Input::InjectTouch(4, {300, 200}, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the way from the last position: (15, 12) less (10, 10).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(5, 2));
    Input::InjectTouch(3, {15, 12}, TouchPhase::Ended);
    Step();
    ASSERT_EQ(Input::touchCount(), 2) << "a lifted finger is reported for one frame";
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    // Finger 4 has moved from index 1 to index 0, so a finger is told by its fingerId and not by
    // its index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    Input::InjectTouch(9, {1, 1}, TouchPhase::Moved);  // never went down: ignored
    Step();
    EXPECT_EQ(Input::touchCount(), 1);
}

// What the UI sees of a press and a release, by frame, for the mouse and a finger: a quick click
// or tap whose press and release fall into one frame still presses and clicks.
TEST_F(InputWorld, TheUiSeesEveryPressAndReleaseAlsoWithinOneFrame) {
    enum Act { Press, Release };
    struct Case {
        const char* name;
        // Each inner list holds what is injected before one frame; an empty list is a frame
        // without input.
        std::vector<std::vector<Act>> frames;
        int downs, ups, clicks;
    } cases[] = {
        {"press and hold", {{Press}, {}}, 1, 0, 0},
        {"press, release the next frame", {{Press}, {Release}}, 1, 1, 1},
        {"press and release in one frame", {{Press, Release}}, 1, 1, 1},
        {"two quick taps in a row", {{Press, Release}, {Press, Release}}, 2, 2, 2},
        {"release while up", {{Release}}, 0, 0, 0},
    };
    // The middle of the 1280 by 720 screen passed to Process, so the pointer lies on the area.
    const Vec2 at{640, 360};
    for (bool touch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(touch ? "finger: " : "mouse: ") + c.name);
            // Input, world and event system all start afresh for each row, so no held button or
            // finger carries over. The fixture's own world is not stepped here, so it takes
            // nothing from the queue.
            Input::Reset();
            World w;
            w.AddSystem<InputSystem>(false);
            ui::EventSystem events;
            GameObject* canvas = w.CreateObject("Canvas");
            canvas->AddComponent<ui::Canvas>();
            GameObject* area = w.CreateObject("Area", canvas);
            area->AddComponent<ui::Image>();  // no RectTransform: fills the screen
            auto* trigger = area->AddComponent<ui::EventTrigger>();
            int downs = 0, ups = 0, clicks = 0;
            trigger->AddListener(ui::kPointerDown, [&](const PointerEvent&) { ++downs; });
            trigger->AddListener(ui::kPointerUp, [&](const PointerEvent&) { ++ups; });
            trigger->AddListener(ui::kPointerClick, [&](const PointerEvent&) { ++clicks; });
            for (const auto& frame : c.frames) {
                for (Act a : frame) {
                    if (touch)
                        Input::InjectTouch(5, at,
                                           a == Press ? TouchPhase::Began : TouchPhase::Ended);
                    else
                        Input::InjectMouse(at, a == Press ? 1 : 0);
                }
                w.Frame(1.0f / 60);
                // Process has to follow Frame, which is what moves the queued input into the state
                // the UI reads.
                events.Process(w, 1280, 720);
            }
            EXPECT_EQ(downs, c.downs);
            EXPECT_EQ(ups, c.ups);
            EXPECT_EQ(clicks, c.clicks);
        }
    }
}

TEST_F(InputWorld, TypedTextLastsOneFrame) {
    Input::InjectText("Zo");
    Input::InjectText("e");
    Input::InjectKeyDown(Key::Backspace);
    // The press and the repeat each add a backspace character, behind the text injected before
    // them: "Zo", "e", then two of "\b".
    Input::InjectKeyRepeat(Key::Backspace);
    Step();
    EXPECT_EQ(Input::inputString(), "Zoe\b\b");
    EXPECT_TRUE(Input::GetKeyDown(Key::Backspace));
    Step();
    EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputWorld, LowMemoryNoticeArrivesAtTheStartOfAFrame) {
    int heard = 0;
    int id = AddLowMemoryListener([&] { ++heard; });
    Input::InjectLowMemory();
    EXPECT_EQ(heard, 0);
    Step();
    EXPECT_EQ(heard, 1);
    Step();
    EXPECT_EQ(heard, 1);
    // The listener holds a reference to the local counter, so it must be gone before the test
    // returns.
    RemoveLowMemoryListener(id);
}

TEST(InputKeys, NamesRoundTrip) {
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key k = static_cast<Key>(i);
        // This stops the test on a null name, before the name is handed to KeyFromName.
        ASSERT_NE(KeyName(k), nullptr) << i;
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
    }
    // Names are matched without regard to case, and an unknown name gives Key::None.
    EXPECT_EQ(KeyFromName("leftcontrol"), Key::LeftControl);
    EXPECT_EQ(KeyFromName("Alpha9"), Key::Alpha9);
    EXPECT_EQ(KeyFromName("NoSuchKey"), Key::None);
}

}  // namespace
