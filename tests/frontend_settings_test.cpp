// The message box, the music, the sound switch and the settings dialog: one box and one music
// object across scenes, the 10-second fades, muting that survives a restart, and the dialog's
// first opening.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/do.h"
#include "data/save_load.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "frontend/alert.h"
#include "frontend/audio_control.h"
#include "frontend/background_music.h"
#include "frontend/setting.h"

using namespace engine;
using namespace deadlanes;
namespace fs = std::filesystem;

namespace {

// Loads small JSON scenes into a World, steps it in 0.02 s frames and reads the outcome from the
// components and from three stores that outlive the world: the listener volume, the DO records and
// Prefs. SetUp therefore starts each test with an empty data folder and a volume of 1, and
// TearDown puts the shared state back. Scene text has to be added under a name before that name is
// loaded. The restart and reopening checks throw away the world or scene but keep the files, so
// what comes back can only have been stored.
struct FrontEnd : ::testing::Test {
    fs::path data;
    std::unique_ptr<World> world;
    void SetUp() override {
        // The process id keeps test runs going on side by side out of each other's files;
        // remove_all clears what an earlier process with the same id may have left.
        data = fs::temp_directory_path() / ("deadlanes_frontend_" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        // Has to come before Prefs::Reload and DO::Reset, so that whatever is read from here on
        // comes from the empty folder.
        SetDataFolderOverride(data.string());
        Prefs::Reload();
        DO::Reset();
        AudioListener::SetVolume(1);
        world = std::make_unique<World>();
    }
    void TearDown() override {
        // The world goes first, while its components still have the records and the folder they
        // were working with.
        world.reset();
        DO::Reset();
        AudioListener::SetVolume(1);
        fs::remove_all(data);
    }
    void Seconds(float s) {
        // The added half rounds to the nearest frame: 1.02 s gives 51 frames even if the float
        // product lands just below 51.
        for (int i = 0, n = static_cast<int>(s * 50 + 0.5f); i < n; ++i) world->Frame(0.02f);
    }
    // A scene with a message box and a music object; `mark` tells them apart.
    void AddBoxAndMusicScene(const std::string& name, const std::string& mark, float volume) {
        // Both scenes use the same object names and paths, so a second box or music object differs
        // only in its text and volume.
        world->content().AddSceneText(name, R"({"objects": [
          {"name": "Alert", "components": [{"type": "AudioSource", "playOnAwake": false},
             {"type": "Alert", "message": "/Alert/Canvas/Message", "canvas": "/Alert/Canvas", "audioSource": "/Alert"}],
           "children": [{"name": "Canvas", "components": [{"type": "Canvas"}],
                         "children": [{"name": "Message", "components": [{"type": "Text", "text": ")" +
                                                mark + R"("}]}]}]},
          {"name": "BackgroundMusic", "components": [{"type": "AudioSource", "volume": )" +
                                                std::to_string(volume) + R"(},
             {"type": "BackgroundMusic", "audioSource": "/BackgroundMusic"}]},
          {"name": "Stuff", "components": []}]})");
    }
};

}  // namespace

TEST_F(FrontEnd, OneMessageBoxAndOneMusicAcrossScenes) {
    AddBoxAndMusicScene("First", "first", 0.6f);
    AddBoxAndMusicScene("Second", "second", 0.3f);
    ASSERT_TRUE(world->LoadSceneNow("First"));
    world->Frame(0.02f);
    Alert* alert = Alert::Instance();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->IsShown()) << "starts hidden";
    BackgroundMusic* music = BackgroundMusic::instance();
    ASSERT_TRUE(music);
    // The default is taken from the scene's AudioSource, here the 0.6 of the first scene; the
    // second scene carries 0.3.
    EXPECT_FLOAT_EQ(music->defaultVolume, 0.6f);
    alert->Show("Not enough gold");
    world->LoadScene("Second");
    world->Frame(0.02f);
    world->Frame(0.02f);
    // Passing true counts inactive objects too, so a duplicate that was merely switched off would
    // still fail the test.
    EXPECT_EQ(world->FindObjectsOfType<Alert>(true).size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<BackgroundMusic>(true).size(), 1u);
    EXPECT_EQ(Alert::Instance(), alert);
    EXPECT_EQ(BackgroundMusic::instance(), music);
    EXPECT_EQ(alert->message->text, "Not enough gold") << "the first box, still open";
    EXPECT_TRUE(world->Find("Stuff")) << "the rest of the second scene is there";
    alert->ShowGood("Bought");
    EXPECT_EQ(alert->message->text, "Bought");
    alert->Close();
    EXPECT_FALSE(alert->IsShown());
}

TEST_F(FrontEnd, MusicFadesOutInTenSecondsAndBackIn) {
    AddBoxAndMusicScene("Street", "x", 1.0f);
    ASSERT_TRUE(world->LoadSceneNow("Street"));
    BackgroundMusic* music = BackgroundMusic::instance();
    ASSERT_TRUE(music);
    AudioSource* src = music->audioSource.get();
    // The flag only sets the direction; the volume itself moves frame by frame, which is why time
    // has to pass before each check.
    music->active = false;  // a campaign day begins
    Seconds(9.5f);
    // A fade from 1 to 0 over 10 s loses 0.1 a second, so 9.5 s leaves about 0.05. The next 0.6 s
    // passes the ten-second mark.
    EXPECT_GT(src->volume, 0.03f);
    Seconds(0.6f);
    EXPECT_LE(src->volume, 1e-3f);
    Seconds(2);
    EXPECT_LE(src->volume, 1e-3f) << "stays silent";
    music->active = true;  // the end-of-day screen
    Seconds(5);
    // Half of the ten seconds brings back half of the default volume. The 5.1 s that follow run
    // slightly past the end, where the volume has to stop at 1.
    EXPECT_NEAR(src->volume, 0.5f, 0.01f);
    Seconds(5.1f);
    EXPECT_NEAR(src->volume, 1.0f, 0.003f);
}

TEST_F(FrontEnd, MutingIsStoredAndMutesAgainAfterARestart) {
    // Kept in a variable because the world built after the restart needs the very same scene.
    const char* scene = R"({"objects": [{"name": "Sound", "components": [{"type": "Image"},
        {"type": "AudioControl", "image": "/Sound"}]}]})";
    world->content().AddSceneText("Menu", scene);
    ASSERT_TRUE(world->LoadSceneNow("Menu"));
    auto* control = world->FindObjectOfType<AudioControl>();
    control->onSprite = Sprite::WhiteSquare();
    control->offSprite = Sprite::SoftDot();
    // The sprites are assigned after the scene has loaded, so the image has to be refreshed by
    // hand. Two different sprites make the on and off states distinguishable.
    control->UpdateImage();
    EXPECT_EQ(AudioListener::GetVolume(), 1);
    EXPECT_EQ(control->image->sprite, Sprite::WhiteSquare());
    control->Switch();
    EXPECT_EQ(AudioListener::GetVolume(), 0);
    EXPECT_EQ(DO::Player().audioVolume, 0);
    EXPECT_EQ(control->image->sprite, Sprite::SoftDot());

    // A restart: records read again from the file, the volume back at its start value.
    world.reset();
    // Dropping the records held in memory forces the next read to come from the file. With the
    // listener back at 1, a later 0 can only stem from the stored record.
    DO::Reset();
    AudioListener::SetVolume(1);
    // Looked up before a new world exists, so this is what the first session wrote. A missing
    // record becomes an empty string, in which the search fails, and with it the check.
    EXPECT_NE(SaveLoad::LoadString("Player").value_or("").find("\"audioVolume\":0"),
              std::string::npos);
    world = std::make_unique<World>();
    world->content().AddSceneText("Menu", scene);
    ASSERT_TRUE(world->LoadSceneNow("Menu"));
    // No frame has run and nobody has pressed the switch: loading the scene is enough to apply the
    // stored 0.
    EXPECT_EQ(AudioListener::GetVolume(), 0) << "the first switch created mutes the game again";
    world->FindObjectOfType<AudioControl>()->Switch();
    EXPECT_EQ(AudioListener::GetVolume(), 1);
    EXPECT_EQ(DO::Player().audioVolume, 1);
}

TEST_F(FrontEnd, TheSettingsDialog) {
    world->content().AddSceneText("Menu", R"({"objects": [
      {"name": "Settings", "active": false, "components": [{"type": "Canvas"}, {"type": "AudioSource", "playOnAwake": false},
         {"type": "Setting", "canvas": "/Settings", "audioSlider": "/Settings/Slider", "audioSource": "/Settings"}],
       "children": [{"name": "Slider", "components": [{"type": "Slider", "maxValue": 10, "wholeNumbers": true, "value": 7}]}]}]})");
    ASSERT_TRUE(world->LoadSceneNow("Menu"));
    // Differs both from the slider's 7 in the scene and from the 0 shown for an empty store, so
    // any write from the slider to the listener on opening would be noticed.
    AudioListener::SetVolume(0.8f);
    GameObject* dialog = world->Find("Settings");
    ASSERT_FALSE(dialog);  // inactive objects are not found by name
    Setting* setting = world->FindObjectOfType<Setting>(true);
    ui::Slider* slider = setting->audioSlider.get();
    setting->Open();
    EXPECT_TRUE(setting->gameObject()->activeInHierarchy());
    world->Frame(0.02f);
    EXPECT_EQ(slider->value, 0) << "nothing stored yet";
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 0.8f) << "showing the stored level changes nothing";
    slider->SetValue(4);
    // The slider runs from 0 to 10 in whole steps and the listener takes a tenth of it, at once: 4
    // becomes 0.4.
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 0.4f);
    EXPECT_FALSE(Prefs::HasKey(Setting::kVolumeKey)) << "only Apply stores it";
    setting->Apply();
    EXPECT_FLOAT_EQ(Prefs::GetFloat(Setting::kVolumeKey), 0.4f);
    // Closing has two stages: the canvas is hidden immediately, while the object stays active for
    // another second before it switches itself off.
    EXPECT_FALSE(setting->canvas->enabled());
    EXPECT_TRUE(setting->gameObject()->activeSelf());
    // 51 frames, one more than the full second, so the wait is over whichever side of the limit
    // the 50th frame falls on.
    Seconds(1.02f);
    EXPECT_FALSE(setting->gameObject()->activeSelf()) << "Sleep one second after closing";

    // A new scene with the dialog shows the stored level; closing without Apply keeps a change.
    world->LoadSceneNow("Menu");
    // The earlier pointers belonged to the scene just replaced, so the dialog has to be looked up
    // again.
    setting = world->FindObjectOfType<Setting>(true);
    setting->Open();
    world->Frame(0.02f);
    // The stored 0.4 times ten, instead of the 7 written in the scene.
    EXPECT_EQ(setting->audioSlider->value, 4);
    setting->audioSlider->SetValue(9);
    setting->Close();
    EXPECT_FLOAT_EQ(AudioListener::GetVolume(), 0.9f);
    // Live and stored level now differ: Close leaves the 0.9 playing, but Prefs still holds the
    // last applied 0.4.
    EXPECT_FLOAT_EQ(Prefs::GetFloat(Setting::kVolumeKey), 0.4f);
}
