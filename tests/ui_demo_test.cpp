// The interface demo screen driven by injected input, drawn offscreen: a click, a slider drag,
// typed text, a toggle, the message box, the scrolling list, the joystick and a finger tap each
// change what the screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/do.h"
#include "data/player_data_checker.h"
#include "data/save_load.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/platform/app_services.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite.h"
#include "engine/text/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/fixed_joystick.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "frontend/alert.h"
#include "frontend/audio_control.h"
#include "frontend/setting.h"
#include "support/game_content.h"
#include "support/headless_world.h"

using namespace engine;
using namespace engine::ui;
using deadlanes::AudioControl;
namespace fs = std::filesystem;

namespace {

using deadlanes::testing::kContentFolder;

// Loads every asset once for the tests of this file (the music takes a moment to synthesise).
struct DemoScreen : ::testing::Test {
    // Null until Open. Tests call Open themselves, not through SetUp, so that they can choose a
    // size or fill playerFileText first.
    std::unique_ptr<World> world;
    // A folder of this process alone for saves and preferences; TearDown deletes it.
    fs::path data;
    std::string playerFileText;  // written as the player file before the scene loads

    // The order matters: the folder is emptied and made the data folder first, then the player
    // file is written, then the cached state is dropped, and only then does the scene load and
    // read it all.
    void Open(int w = 1280, int h = 720) {
        for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
        // The process id keeps test processes that run side by side out of each other's files.
        data = fs::temp_directory_path() / ("deadlanes_ui_demo_" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        SetDataFolderOverride(data.string());
        if (!playerFileText.empty()) {
            std::ofstream(deadlanes::SaveLoad::GetFilePath("Player")) << playerFileText;
        }
        // Preferences, game data and input outlive a world, so what an earlier test left in them
        // is dropped here.
        Prefs::Reload();
        deadlanes::DO::Reset();
        Input::Reset();
        // A fixed seed makes random choices repeat from run to run, which the picture comparisons
        // rely on.
        Random::Seed(3);
        EngineOptions o;
        // Draws a real picture without a window, so Pixels has something to read.
        o.render = RenderBackend::Offscreen;
        o.width = w;
        o.height = h;
        o.contentFolder = kContentFolder;
        world = deadlanes::testing::MakeHeadlessWorld(o);
        ASSERT_TRUE(world->LoadSceneNow("UiDemo"));
        for (auto& e : world->content().errors()) ADD_FAILURE() << e;
        Frames(3);
    }
    // The world goes first, while the settings and files its objects may use are still there.
    // Running this twice does no harm: the world is then already null and the folder already gone.
    void TearDown() override {
        world.reset();
        AudioListener::SetVolume(1);
        Input::Reset();
        deadlanes::DO::Reset();
        fs::remove_all(data);
    }
    // A fixed step keeps game time independent of the machine: 60 frames are one second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1 / 60.0f);
    }
    // Splits at the first slash: "DemoCanvas/Left/Clicks" finds the root DemoCanvas in the world,
    // then "Left/Clicks" below it. A path without a slash is the root itself, and a missing root
    // gives null.
    GameObject* Obj(const std::string& path) {
        size_t slash = path.find('/');
        GameObject* root = world->Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        return root->Find(path.substr(slash + 1));
    }
    template <class T>
    T* Get(const std::string& path) {
        // A missing object is recorded as a failure with its path, and the caller gets null.
        GameObject* o = Obj(path);
        EXPECT_TRUE(o) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }
    // In screen pixels with y up, the same space the injected mouse and touches use, so the result
    // can be passed straight on.
    Vec2 Center(const std::string& path) { return Get<RectTransform>(path)->screenRect().center(); }
    void Click(Vec2 p) {
        // Press and release fall into separate frames at the same point; the second frame lets the
        // click take effect before the test looks.
        Input::InjectMouse(p, 1);
        Frames(1);
        Input::InjectMouse(p, 0);
        Frames(1);
    }
    std::vector<uint8_t> Pixels() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(RenderSystem::Current()->ReadPixels(rgba, w, h));
        return rgba;
    }
    // Whether the picture differs inside a screen rectangle (y up) between two frames.
    bool Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Rect& r) {
        int w = Screen::width(), h = Screen::height();
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
                // A rectangle may reach past the screen; those points have no pixel in the buffer.
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                // The rectangle counts y from the bottom, the buffer stores the top row first,
                // four bytes a pixel. At 1280x720 the point (10, 0) lies in row 719, at byte (719
                // * 1280 + 10) * 4 = 3681320.
                size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 4;
                // Compares red, green and blue only; a difference in alpha does not count.
                for (int c = 0; c < 3; ++c)
                    if (a[i + c] != b[i + c]) return true;
            }
        return false;
    }
};

}  // namespace

TEST_F(DemoScreen, AClickCountsAndRedrawsTheCounter) {
    Open();
    Text* clicks = Get<Text>("DemoCanvas/Left/Clicks");
    EXPECT_EQ(clicks->text, "Clicked 0 times");
    // The comparison below covers only the label's rectangle, so a button that changes its look
    // when pressed cannot pass for a redrawn counter.
    auto before = Pixels();
    Click(Center("DemoCanvas/Left/Buttons/Count"));
    EXPECT_EQ(clicks->text, "Clicked 1 times");
    EXPECT_TRUE(
        Changed(before, Pixels(), Get<RectTransform>("DemoCanvas/Left/Clicks")->screenRect()));
    // Pressing on the button and releasing elsewhere is no click.
    Input::InjectMouse(Center("DemoCanvas/Left/Buttons/Count"), 1);
    Frames(1);
    Input::InjectMouse({640, 360}, 0);
    Frames(1);
    EXPECT_EQ(clicks->text, "Clicked 1 times");
    // A press and release within one frame is still a click.
    Vec2 p = Center("DemoCanvas/Left/Buttons/Count");
    Input::InjectMouse(p, 1);
    Input::InjectMouse(p, 0);
    // Both events reach this one frame, where the button already reads as up again, so the click
    // has to come from the events and not from the final state.
    Frames(1);
    EXPECT_EQ(clicks->text, "Clicked 2 times");
}

TEST_F(DemoScreen, DraggingTheSliderSetsItsValueAndText) {
    Open();
    Slider* slider = Get<Slider>("DemoCanvas/Left/VolumeRow/Slider");
    Text* value = Get<Text>("DemoCanvas/Left/VolumeRow/Value");
    // The start differs from both results checked below, 100 and 26, so neither can pass by
    // standing still.
    ASSERT_EQ(slider->value, 40);
    // The handle moves with the value but its area does not, so positions along the track are
    // worked out from the area.
    const Rect track =
        Get<RectTransform>("DemoCanvas/Left/VolumeRow/Slider/HandleArea")->screenRect();
    auto before = Pixels();
    Input::InjectMouse(Center("DemoCanvas/Left/VolumeRow/Slider/HandleArea/Handle"), 1);
    Frames(1);
    for (float t : {0.6f, 0.8f, 1.2f}) {  // past the end clamps at the maximum
        // Held 30 pixels above the middle of the track: once the handle is grabbed, the drag
        // follows x even when the pointer strays. The last step, 1.2, lies a fifth of the width
        // past the end.
        Input::InjectMouseMove({track.x + track.width * t, track.center().y + 30});
        Frames(1);
    }
    Input::InjectMouse({track.xMax() + 50, track.center().y}, 0);
    Frames(1);
    EXPECT_EQ(slider->value, 100);
    // The text is compared with its colour tags, as the component stores it.
    EXPECT_EQ(value->text, "<color=#FFB200>100</color>");
    EXPECT_TRUE(
        Changed(before, Pixels(), Get<RectTransform>("DemoCanvas/Left/VolumeRow")->screenRect()));
    // A press on the track jumps there; whole numbers only.
    Click({track.x + track.width * 0.262f, track.center().y});
    // 0.262 of a track from 0 to 100 is 26.2, which becomes 26.
    EXPECT_EQ(slider->value, 26);
}

TEST_F(DemoScreen, TypedTextEndsInTheGreeting) {
    Open();
    InputField* field = Get<InputField>("DemoCanvas/Left/Name");
    Text* greeting = Get<Text>("DemoCanvas/Left/Greeting");
    Click(Center("DemoCanvas/Left/Name"));
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(Input::textInputActive());
    // Nothing is typed yet, so it is the focus that hides the placeholder.
    EXPECT_FALSE(Get<Text>("DemoCanvas/Left/Name/Placeholder")->enabled());
    // Text and key arrive in the same frame and must be handled in order: Backspace takes the x
    // that was typed before it.
    Input::InjectText("Annx");
    Input::InjectKeyDown(Key::Backspace);
    Input::InjectKeyUp(Key::Backspace);
    Frames(1);
    EXPECT_EQ(field->text, "Ann");
    // A letter of two bytes in UTF-8, to show that typed text is not cut into single bytes.
    Input::InjectText("é");
    Frames(1);
    auto before = Pixels();
    Input::InjectKeyDown(Key::Return);
    Frames(1);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(Input::textInputActive());
    EXPECT_EQ(greeting->text, "Hello, Anné!");
    EXPECT_TRUE(
        Changed(before, Pixels(), Get<RectTransform>("DemoCanvas/Left/Greeting")->screenRect()));
    // Clicking elsewhere also ends an edit; the selection is cleared.
    Click(Center("DemoCanvas/Left/Name"));
    // The second edit goes on from the kept text: "Anné" becomes "Anné!", and the greeting adds
    // its own mark after it.
    Input::InjectText("!");
    Frames(1);
    Click({640, 700});
    EXPECT_EQ(greeting->text, "Hello, Anné!!");
    EXPECT_EQ(EventSystem::current()->selected(), nullptr);
}

TEST_F(DemoScreen, ToggleMessageBoxAndItsModalDim) {
    Open();
    Toggle* night = Get<Toggle>("DemoCanvas/Left/Night");
    Image* panel = Get<Image>("DemoCanvas/Left");
    // A copy, since the switch changes the panel's colour in place.
    Color day = panel->color;
    Click(Center("DemoCanvas/Left/Night/Label"));  // the label is part of the switch
    EXPECT_TRUE(night->isOn);
    EXPECT_NE(panel->color, day);

    auto* alert = deadlanes::Alert::Instance();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->IsShown());
    auto before = Pixels();
    Click(Center("DemoCanvas/Left/Buttons/Good"));
    EXPECT_TRUE(alert->IsShown());
    EXPECT_EQ(alert->message->text, "Barricade up!");
    // A 480 by 120 area around the middle of the 1280x720 screen, (640, 360), where the box
    // appears.
    EXPECT_TRUE(Changed(before, Pixels(), {400, 300, 480, 120}));
    // The dim in front takes the clicks meant for the screen behind it.
    Click(Center("DemoCanvas/Left/Buttons/Count"));
    EXPECT_EQ(Get<Text>("DemoCanvas/Left/Clicks")->text, "Clicked 0 times");
    Click(Center("Alert/Canvas/Box/Close"));
    EXPECT_FALSE(alert->IsShown());
    // The button that floats over the street in a world-space canvas.
    Click(Center("RecycleButton/Button"));
    // Center works for the world-space button too, because its screenRect is given in screen
    // pixels like the others.
    EXPECT_TRUE(alert->IsShown());
    EXPECT_EQ(alert->message->text, "Recycled!");
}

TEST_F(DemoScreen, TheListScrollsByDragAndWheelWithoutClickingARow) {
    Open();
    ScrollRect* list = Get<ScrollRect>("DemoCanvas/Right/List");
    RectTransform* content = list->content.get();
    ASSERT_TRUE(content);
    const float start = content->anchoredPosition.y;
    // Taken once, before the list moves. From here on it is a fixed point on the screen, not the
    // place of the row.
    Vec2 row = Center("DemoCanvas/Right/List/Viewport/Content/MAC11");
    Input::InjectMouse(row, 1);
    Frames(1);
    // Five steps of 40 pixels, a frame each, so the list sees a drag and not one jump. Of these
    // 200 pixels the content must follow by more than 150.
    for (int i = 1; i <= 5; ++i) {
        Input::InjectMouseMove(row + Vec2{0, 40.0f * i});
        Frames(1);
    }
    Input::InjectMouse(row + Vec2{0, 200}, 0);
    Frames(1);
    EXPECT_GT(content->anchoredPosition.y, start + 150);
    EXPECT_FALSE(deadlanes::Alert::Instance()->IsShown()) << "a drag is no click on the row";
    // Far past the end it stops at the last row.
    for (int i = 0; i < 30; ++i) {
        // The drag left the pointer 200 pixels higher; this brings it back over the list so that
        // the wheel acts on it.
        Input::InjectMouse(row, 0);
        Input::InjectScroll({0, -3});
        Frames(1);
    }
    const Rect viewport = Get<RectTransform>("DemoCanvas/Right/List/Viewport")->rect();
    // At the end of the list the lower edges of content and viewport meet, with half a unit
    // allowed for rounding.
    EXPECT_NEAR(content->rect().y, viewport.y, 0.5f);
    // A plain click on a row still works.
    Click(Center("DemoCanvas/Right/List/Viewport/Content/Grenade"));
    EXPECT_TRUE(deadlanes::Alert::Instance()->IsShown());
}

TEST_F(DemoScreen, TheJoystickReadsTheFingerAndCentresOnRelease) {
    Open();
    FixedJoystick* stick = Get<FixedJoystick>("DemoCanvas/Joystick");
    const Rect r = Get<RectTransform>("DemoCanvas/Joystick")->screenRect();
    // The finger keeps the id 4 from Began to Ended; that is what ties the events to one grip of
    // the stick.
    Input::InjectTouch(4, r.center(), TouchPhase::Began);
    Frames(1);
    EXPECT_NEAR(stick->Horizontal(), 0, 1e-4);
    // Full deflection is half the width, so a quarter of the width reads 0.5.
    Input::InjectTouch(4, r.center() + Vec2{r.width * 0.25f, 0}, TouchPhase::Moved);
    Frames(1);
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 0.02f);
    Input::InjectTouch(4, r.center() + Vec2{r.width * 2, r.height * 2}, TouchPhase::Moved);
    Frames(1);
    // Far outside, the stick keeps the direction and limits the length to 1: on the diagonal each
    // axis is 1 / sqrt(2) = 0.7071, not 1.
    EXPECT_NEAR(stick->Horizontal(), 0.7071f, 0.01f);
    EXPECT_NEAR(stick->Vertical(), 0.7071f, 0.01f);
    EXPECT_EQ(Get<Text>("DemoCanvas/StickReadout")->text, "x 0.71   y 0.71");
    Input::InjectTouch(4, r.center(), TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(stick->Horizontal(), 0);
    EXPECT_EQ(stick->Vertical(), 0);
    // A tap with a finger clicks once, even with the mouse events a system makes from it.
    Vec2 p = Center("DemoCanvas/Left/Buttons/Count");
    Input::InjectTouch(1, p, TouchPhase::Began);
    // The same tap again as mouse events, which must not count as a second click; the extra frame
    // at the end gives a late one time to show.
    Input::InjectMouse(p, 1);
    Frames(1);
    Input::InjectTouch(1, p, TouchPhase::Ended);
    Input::InjectMouse(p, 0);
    Frames(1);
    Frames(1);
    EXPECT_EQ(Get<Text>("DemoCanvas/Left/Clicks")->text, "Clicked 1 times");
}

TEST_F(DemoScreen, EveryTextFitsTheScreenAtBothSizes) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
        Open(w, h);
        int texts = 0;
        for (Text* t : world->FindObjectsOfType<Text>()) {
            // Hidden and empty texts have nothing on the screen to measure.
            if (!t->gameObject()->activeInHierarchy() || t->text.empty()) continue;
            if (t->gameObject()->GetComponentInParent<RectMask2D>())
                continue;  // list rows scroll out of sight
            const Rect& r = t->GetComponent<RectTransform>()->screenRect();
            ui::Canvas* c = t->GetComponent<RectTransform>()->canvas();
            // Texts in world-space canvases belong to the street and are not held to the screen's
            // edges.
            if (!c->IsActiveAndEnabled() || c->worldSpace()) continue;
            ++texts;
            // Half a pixel of slack on each side absorbs rounding in the layout.
            EXPECT_GE(r.x, -0.5f) << t->gameObject()->Path() << " at " << w;
            EXPECT_LE(r.xMax(), w + 0.5f) << t->gameObject()->Path() << " at " << w;
            EXPECT_GE(r.y, -0.5f) << t->gameObject()->Path() << " at " << w;
            EXPECT_LE(r.yMax(), h + 0.5f) << t->gameObject()->Path() << " at " << w;
            // At least 14 pixels high on the screen, and no word wider than its box.
            EXPECT_GE(t->fontSize * c->pixelsPerUnit(), 14) << t->gameObject()->Path();
            // Layout takes the width in canvas units while the rectangle is in pixels, hence the
            // division.
            EXPECT_FALSE(
                t->Layout(r.width / c->pixelsPerUnit(), c->pixelsPerUnit(), 0).overflowsWidth)
                << t->gameObject()->Path() << " at " << w;
        }
        // Without this the test would pass if the filters above skipped everything.
        EXPECT_GT(texts, 10);
        // The next size needs a fresh world and folder, so the clean-up runs by hand; the test
        // framework calls it once more at the end.
        TearDown();
    }
}

TEST_F(DemoScreen, AnUnreadablePlayerFileAsksWhatToDo) {
    // Has to be set before Open, which writes it to disk before the scene loads. The space and
    // line ending come back below as %20 and %0D%0A, showing that the report carries the file's
    // text unchanged.
    playerFileText = "not a save\r\n";
    Open();
    GameObject* message = Obj("PlayerDataCheck/Message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->activeInHierarchy());
    EXPECT_TRUE(deadlanes::player_data_check::HasCrashedPlayerData());
    EXPECT_EQ(Get<Text>("PlayerDataCheck/Message/Box/Text")->text,
              Localization::Translate("PlayerDataBroken", "?"));
    // The message is in front of everything: the screen behind takes no click.
    Click(Center("PlayerDataCheck/Message/Box/Report"));
    EXPECT_NE(LastOpenedURL().find("&s=not%20a%20save%0D%0A"), std::string::npos)
        << LastOpenedURL();
    Click(Center("PlayerDataCheck/Message/Box/Reset"));
    EXPECT_FALSE(message->activeSelf());
    EXPECT_FALSE(deadlanes::player_data_check::HasCrashedPlayerData());
    // The same kind of click counts again once Reset has closed the message.
    Click(Center("DemoCanvas/Left/Buttons/Count"));
    EXPECT_EQ(Get<Text>("DemoCanvas/Left/Clicks")->text, "Clicked 1 times");
}

TEST_F(DemoScreen, TheSettingsDialogAndTheSoundSwitchByClicks) {
    Open();
    // A known level that differs from what the slider will show: the slider stands at 0 with
    // nothing stored, so a dialog that applied its slider on opening would silence the sound.
    AudioListener::SetVolume(1);
    Click(Center("DemoCanvas/SettingsButton"));
    Frames(2);
    GameObject* dialog =
        Obj("DemoCanvas")->world().FindObjectOfType<deadlanes::Setting>(true)->gameObject();
    ASSERT_TRUE(dialog->activeInHierarchy());
    Slider* slider = dialog->Find("Panel/Volume/Slider")->GetComponent<Slider>();
    EXPECT_EQ(slider->value, 0) << "nothing stored yet";
    EXPECT_EQ(AudioListener::GetVolume(), 1) << "opening changes nothing";
    const Rect track =
        dialog->Find("Panel/Volume/Slider/HandleArea")->GetComponent<RectTransform>()->screenRect();
    Click({track.x + track.width * 0.7f, track.center().y});
    // The slider runs from 0 to 10 and the volume is a tenth of it: 0.7 of the track gives 7 and a
    // volume of 0.7, heard at once, before Apply.
    EXPECT_EQ(slider->value, 7);
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 0.7f);
    Click(dialog->Find("Panel/Apply")->GetComponent<RectTransform>()->screenRect().center());
    // Apply is what the stored value is checked after; the slider alone has only been seen to
    // change the listener.
    EXPECT_FLOAT_EQ(Prefs::GetFloat("audioListenerVolume"), 0.7f);
    // 62 frames of 1/60 s are about 1.03 seconds, just past the second after which the dialog
    // switches itself off.
    Frames(62);
    EXPECT_FALSE(dialog->activeSelf()) << "asleep a second after closing";

    AudioControl* sound = Get<AudioControl>("DemoCanvas/SoundButton");
    Click(Center("DemoCanvas/SoundButton"));
    EXPECT_EQ(AudioListener::GetVolume(), 0);
    EXPECT_EQ(Get<Image>("DemoCanvas/SoundButton/Icon")->sprite, sound->offSprite);
    EXPECT_EQ(deadlanes::DO::Player().audioVolume, 0);
    Click(Center("DemoCanvas/SoundButton"));
    // Switching the sound back on gives full volume, not the 0.7 chosen in the dialog.
    EXPECT_EQ(AudioListener::GetVolume(), 1);
    EXPECT_EQ(Get<Image>("DemoCanvas/SoundButton/Icon")->sprite, sound->onSprite);
}
