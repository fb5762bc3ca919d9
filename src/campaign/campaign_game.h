#pragma once
// The controller of the game scene. In the campaign it runs one day: it rebuilds the street from
// the saved record, sends the day's waves, counts kills and income, and ends the day with a
// finish (income booked, record uploaded and saved) or a game over (an extra life, a gold retry,
// or the campaign is lost). With isPlayground set it runs the endless playground waves instead.
// Zombies, animals, tools and the player reach it through Instance().
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/item_catalogue.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/per_world.h"
#include "engine/core/world.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class GameObject;
class SpriteRenderer;
namespace ui {
class Canvas;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class SmoothFollow;
class Player;
class Ranking;
class Zombie;

class CampaignGame : public engine::Component {
    DL_COMPONENT(CampaignGame)
  public:
    // ---- statics read across the game ----
    // The controller of the running scene (nullptr when there is none).
    static CampaignGame* Instance();
    // The catalogue lookup (data/item_cache.h), kept by the catalogue.
    static inline ItemCache& itemCache = ItemCatalogue::cache;
    // The running scene's counts and flags. Each belongs to its world: a new world (a new run, a
    // test) starts them from these values without anyone resetting them.
    static inline engine::PerWorld<int> zombieKillCount{0};  // zombies killed in this scene
    static inline engine::PerWorld<int> dayIncome{0};        // money earned in this scene
    // The player left for the menu, or the day is booked: no more damage.
    static inline engine::PerWorld<bool> exited{false};
    static inline engine::PerWorld<float> framerate{60};  // 1 / smoothed frame time
    // Adds money to this scene's income (a zombie's death, a pet's kill).
    static void Income(int money);

    // ---- scene fields ----
    bool isPlayground = false;
    bool isTest = false;  // editor test switch: never on in the game
    int testDay = 1;
    std::string testSuit, testPrimaryWeapon, testSecondaryWeapon, testMeleeWeapon;
    float testFixHealth = 0;
    float testStr = 0, testSpd = 0;
    int testKick = 0;
    engine::Ref<Ranking> ranking;  // the leaderboard on the game-over screen
    engine::Ref<SmoothFollow> camFollower;
    int day = 1;
    engine::Ref<Player> player;
    float restTimePreWave = 8;
    float zombieDeployDistance = 9;
    float startTime = 0;
    engine::Ref<engine::GameObject> itemListView, itemButtonView;
    bool itemShowHotKey = true;  // property ItemShowHotKey
    engine::Ref<engine::ui::Canvas> introCanvas, checkIntroCanvas, gameOverCanvas, pauseCanvas;
    engine::Ref<engine::GameObject> smartwatch;
    int maxZombieInMap = 20;
    engine::Ref<engine::ui::RectTransform> deployButtonProgressRect;
    engine::Ref<engine::ui::Text> deployButtonCount;
    engine::Vec2 deployProgressAnchorMax{0, 1};
    engine::AnimationCurve zombiePreWaveByDay;
    int minZombiePreWave = 0;
    int maxWave = 5;
    int waveTotal = 0, waveCount = 0;
    float waveClearTime = 0;
    bool isWaveCleared = false;
    int zombieCount = 0, zombieTotal = 0;
    std::vector<engine::Ref<Zombie>> zombies;  // live zombies (each adds and removes itself)
    float nextWaveTime = 0;
    bool finished = false;
    engine::Ref<engine::GameObject> toolsView, toolsConfirmView, placingToolItemButtonView;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* placeToolFailAudio = nullptr;
    engine::Ref<engine::ui::Text> dayText, statsText;
    std::vector<engine::Ref<engine::GameObject>> zombieSeed;  // the day's weighted pool
    engine::Gradient envSkyColor, envLightColor, envFogColor;
    engine::Ref<engine::SpriteRenderer> envLight, envMaterial, envSky;
    std::vector<engine::Ref<engine::SpriteRenderer>> envFogs;
    int envStyleMaxDay = 2;
    std::string campaignDataCacheJson;
    engine::Ref<engine::GameObject> retryButton;
    int retryGold = 0;
    int storyState = 0;  // 0: no story; above 0 the opening story drives the scene (Story)
    engine::Ref<engine::GameObject> storyDialogueList;  // its children are the story's bubbles
    engine::Ref<engine::GameObject> dialogueButton;     // "continue", while a line waits
    // Shown only while the story runs: the skip button and the pause screen's skip entry.
    std::vector<engine::Ref<engine::GameObject>> storySkipViews;
    // Hidden while the story runs (the day's plates, the item bar, the wave button): its street
    // is no day yet.
    std::vector<engine::Ref<engine::GameObject>> storyHiddenViews;
    engine::Event onWaveStart;
    engine::Event onWaveCleared;  // a wave's last zombie fell (not the rest before the first)
    float waveStartTime = 0;
    bool isSkipFinishScene = false;  // property IsSkipFinishScene

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<CampaignGame>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;
    void OnDestroyed() override;

    // ---- operations ----
    void NextWave();
    void AddZombie();
    void Gameover();
    void TryAgainByClone();
    void TryAgainByGold();
    void NewGame();
    void GoToMainMenu();
    void Pause();
    void Resume();
    void ShowIntro();
    void CloseIntro();
    void PlayAudio(const engine::AudioClip* clip);
    void SetEnvStyle();
    void SetZombieSeed();
    void Finish();
    // The item bar's placing buttons (the bar itself is ItemBar).
    void ChoosePlaceTools(engine::GameObject* itemButtonView);
    void ConfirmPlaceTools();
    void CancelPlaceTools();
    // The opening story (campaign_story.cpp), called by the timeline's events, Story and the
    // story's buttons.
    void SetStoryState(int val);
    void Dialogue(const std::string& name);
    void DialogueWait(const std::string& name);
    void StopStory();
    void ContinueStory();
    void StoryPlayerThrownAirSupport();
    void EndStory();
    // The skip button: the story ends as at its own end (from the pause screen too).
    void SkipStory();
    // The campaign record as the story's scene began: what the end of the story saves.
    std::string storyRecordJson;

    // ---- rules, pure (also what the tests pin) ----
    // Waves in a day: clamp(day / 10 + 3, 3, maxWave).
    static int WaveTotalForDay(int day, int maxWave);
    // Rest time after the day's reduction: max(rest - day / 20, 2).
    static float RestTimeForDay(float rest, int day);
    // The cumulative zombie total after wave w starts.
    static int ZombieTotalAfterWave(int totalBefore, int w, int day, int minZombiePreWave,
                                    int waveTotal);
    // The day's booked income: floor(income * 0.75) + 100; above 3000 it is 3000 plus a random
    // whole number from 1 to the day (engine Random).
    static int BookedIncome(int income, int day);
    // The gold price of retrying a day.
    static int RetryGoldForDay(int day) { return 10 * day - 10; }
    // "mm:ss" of a number of seconds, as the game-over statistics show it.
    static std::string FormatGameTime(float seconds);
    // The player character is dead.
    bool isPlayerDead() const;
    // Zombies sent and not yet killed. A new zombie lists itself in `zombies` only when it
    // starts, a frame later, so the cap counts this instead.
    int LiveZombies() const;
    // The end of the day's log: the enciphered campaign record is handed to logPoster (the web
    // client's upload) with the request path; the last one is kept for a look.
    static inline std::function<void(const std::string& path, const std::string& data)> logPoster;
    static inline std::string lastLogPost;
    // Finish() has booked and saved the day.
    bool dayFinished = false;

  private:
    // Rebuilds the placed items of the record; returns the largest checkpoint x (0 without).
    float RebuildStage();
    void SetDeployCount(const std::string& text);
    void PlayState(const std::string& state);
    // The text of a banner below the scene animator ("DayBanner", "WaveBanner").
    void SetBannerText(const std::string& banner, const std::string& text);
    void FadeTo(const std::string& scene);
    void PostLog(const std::string& json);
    // A campaign day whose campaign has not seen the opening story yet, in a scene that has one:
    // the story starts (its timeline plays, no wave comes). True when it did.
    bool BeginStory();
    float smoothedFrameTime_ = 1.0f / 60;
    bool storyEnding_ = false;  // EndStory ran: the fade to the day is under way
};

}  // namespace deadlanes
