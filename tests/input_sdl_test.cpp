// SDL's events as the window delivers them turn into the same state as injected input: keys by
// their SDL codes, window points flipped to y-up screen pixels, fingers from window fractions.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

using namespace engine;

namespace {

// Fills in SDL_Event structs by hand, passes them to InputSystem::HandleSdlEvent and reads the
// Input state after the next world frame, since events take effect only when a frame starts. The
// screen is fixed at 800 x 600 with one pixel per point so that converted coordinates are easy to
// work out. Screen and Input are shared by the whole process; the old screen values are captured
// when the fixture is constructed, before SetUp changes them, and TearDown restores them.
struct SdlEvents : ::testing::Test {
    World world;
    int oldWidth = Screen::width(), oldHeight = Screen::height();
    float oldScale = Screen::pixelsPerPoint();
    void SetUp() override {
        world.AddSystem<InputSystem>(false);
        Screen::SetSize(800, 600);
        Screen::SetPixelsPerPoint(1);
    }
    void TearDown() override {
        Input::Reset();
        Screen::SetSize(oldWidth, oldHeight);
        Screen::SetPixelsPerPoint(oldScale);
    }
    // A true result means that the event was taken as input, so each event sent this way checks
    // that as well.
    static void Send(const SDL_Event& e) { EXPECT_TRUE(InputSystem::HandleSdlEvent(&e)); }
    static SDL_Event Key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat;
        return e;
    }
};

TEST_F(SdlEvents, KeysByTheirSdlCodes) {
    // Inside the fixture the name Key alone finds the helper function, so the type has to be
    // written engine::Key. In Key::Space the lookup before :: skips functions and finds the enum.
    const std::pair<SDL_Keycode, engine::Key> table[] = {{SDLK_SPACE, Key::Space},
                                                         {SDLK_LCTRL, Key::LeftControl},
                                                         {SDLK_ESCAPE, Key::Escape},
                                                         {SDLK_AC_BACK, Key::Escape},
                                                         {SDLK_r, Key::R},
                                                         {SDLK_TAB, Key::Tab},
                                                         {SDLK_F1, Key::F1},
                                                         {SDLK_1, Key::Alpha1},
                                                         {SDLK_9, Key::Alpha9},
                                                         {SDLK_LEFT, Key::LeftArrow},
                                                         {SDLK_w, Key::W}};
    // Each key is released before the next is pressed. That matters for SDLK_ESCAPE and
    // SDLK_AC_BACK, which share Key::Escape: without the release the second would be no new press.
    for (auto [sdl, key] : table) {
        Send(Key(SDL_KEYDOWN, sdl));
        world.Frame(0.02f);
        EXPECT_TRUE(Input::GetKeyDown(key)) << KeyName(key);
        Send(Key(SDL_KEYUP, sdl));
        world.Frame(0.02f);
        EXPECT_TRUE(Input::GetKeyUp(key)) << KeyName(key);
    }
    Send(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    world.Frame(0.02f);
    Send(Key(SDL_KEYDOWN, SDLK_BACKSPACE, true));  // held: repeats edit text, no new press
    world.Frame(0.02f);
    EXPECT_FALSE(Input::GetKeyDown(Key::Backspace));
    // One backspace, from the repeat; the one typed by the first press went with its frame.
    EXPECT_EQ(Input::inputString(), "\b");
}

TEST_F(SdlEvents, PointerFingersWheelAndText) {
    // All four kinds of event are sent before a single frame, so they also must not disturb one
    // another.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // SDL numbers the right button 3, while Input counts from 0 and has it as 1.
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 30;
    e.button.y = 100;
    Send(e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.25f;
    Send(f);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 2;
    Send(w);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The letter ë takes two bytes in UTF-8, so this also shows that text passes through as bytes,
    // unbroken.
    std::strcpy(t.text.text, "Zoë");
    Send(t);
    world.Frame(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // 100 down from the top of a 600 pixel screen is 600 - 100 = 500 up from the bottom.
    EXPECT_EQ(Input::mousePosition(), Vec3(30, 500, 0)) << "window y down becomes screen y up";
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    // Fractions of the window: 0.25 x 800 = 200 across, and 0.25 x 600 = 150 from the top, which
    // is 450 from the bottom.
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(200, 450));
    EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 2));
    EXPECT_EQ(Input::inputString(), "Zoë");

    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    // Called directly because Send expects true; false tells the caller that the event is still
    // its own to handle.
    EXPECT_FALSE(InputSystem::HandleSdlEvent(&other)) << "window events are not input";
}

}  // namespace
