/*
 * Runs one campaign day, or an endless playground, from set-up to victory or game over. OnCreated
 * resets the day's figures, and OnStarted derives the wave rules, fills the list of zombie prefabs
 * and rebuilds the stage. OnFixedUpdate then drives the loop: it starts waves, sends zombies,
 * times the rests and schedules Finish. Three running counts steer it, none reset between waves:
 * zombieTotal (planned), zombieCount (sent) and zombieKillCount (killed). Finish books the day
 * into the campaign record, while Gameover spends a clone or closes the campaign and keeps a JSON
 * copy for a retry by gold.
 */
#include "campaign/campaign_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/item_bar.h"
#include "campaign/stage_rebuild.h"
#include "campaign/status_bar.h"
#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "data/item.h"
#include "data/item_catalogue.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/content.h"
#include "engine/core/kept_instance.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/render/sprite_renderer.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/canvas.h"
#include "engine/ui/localize.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "frontend/background_music.h"
#include "hazards/ground.h"
#include "online/analytics.h"
#include "online/day_log_upload.h"
#include "online/ranking.h"
#include "player/player.h"
#include "player/smooth_follow.h"
#include "tools/swap_pool.h"
#include "tools/tool.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CampaignGame, void)

namespace {

engine::KeptInstance<CampaignGame> instance;
const engine::Color kFadeColor{0, 0, 0, 1};
constexpr float kFadeSpeed = 5;

float Now() {
    return engine::Time::time();
}

void SetObjectActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// Gives null for an empty reference, which SetObjectActive accepts, so the two can be chained
// without a check at each call.
template <class T>
engine::GameObject* ObjectOf(const engine::Ref<T>& r) {
    T* t = r.get();
    return t ? t->gameObject() : nullptr;
}

// The search resumes behind the inserted value, so a value that contains the key is not replaced
// again and cannot loop for ever. The key must not be empty, since an empty one is found at every
// position.
std::string Replace(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

std::string N0(double v) {
    return engine::FormatNumber(v, "n0");
}

}  // namespace

CampaignGame* CampaignGame::Instance() {
    return instance.get();
}

// Collects the raw sum of the running day. Nothing reaches the campaign's balance until Finish
// converts it with BookedIncome, so a lost day's sum is not booked.
void CampaignGame::Income(int money) {
    dayIncome += money;
}

void CampaignGame::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("isPlayground", isPlayground);
    v("isTest", isTest);
    v("testDay", testDay);
    v("testSuit", testSuit);
    v("testPrimaryWeapon", testPrimaryWeapon);
    v("testSecondaryWeapon", testSecondaryWeapon);
    v("testMeleeWeapon", testMeleeWeapon);
    v("testFixHealth", testFixHealth);
    v("testStr", testStr);
    v("testSpd", testSpd);
    v("testKick", testKick);
    v("ranking", ranking);
    v("camFollower", camFollower);
    v("day", day);
    v("player", player);
    v("restTimePreWave", restTimePreWave, engine::Between(0, 600));
    v("zombieDeployDistance", zombieDeployDistance, engine::Between(0, 1000));
    v("itemListView", itemListView);
    v("itemButtonView", itemButtonView);
    v("itemShowHotKey", itemShowHotKey);
    v("introCanvas", introCanvas);
    v("checkIntroCanvas", checkIntroCanvas);
    v("gameOverCanvas", gameOverCanvas);
    v("pauseCanvas", pauseCanvas);
    v("smartwatch", smartwatch);
    v("maxZombieInMap", maxZombieInMap, engine::Between(1, 1000));
    v("deployButtonProgressRect", deployButtonProgressRect);
    v("deployButtonCount", deployButtonCount);
    v("zombiePreWaveByDay", zombiePreWaveByDay);
    v("maxWave", maxWave, engine::Between(1, 1000));
    v("toolsView", toolsView);
    v("toolsConfirmView", toolsConfirmView);
    v("placingToolItemButtonView", placingToolItemButtonView);
    v("animator", animator);
    v("audioSource", audioSource);
    v("placeToolFailAudio", placeToolFailAudio);
    v("dayText", dayText);
    v("statsText", statsText);
    v("envSkyColor", envSkyColor);
    v("envLightColor", envLightColor);
    v("envFogColor", envFogColor);
    v("envLight", envLight);
    v("envMaterial", envMaterial);
    v("envSky", envSky);
    v("envFogs", envFogs);
    v("envStyleMaxDay", envStyleMaxDay, engine::Between(1, 100000));
    v("retryButton", retryButton);
    v("storyState", storyState);
    v("storyDialogueList", storyDialogueList);
    v("dialogueButton", dialogueButton);
    v("storySkipViews", storySkipViews);
    v("storyHiddenViews", storyHiddenViews);
    v("onWaveStart", onWaveStart);
    v("onWaveCleared", onWaveCleared);
    v("isSkipFinishScene", isSkipFinishScene);
}

void CampaignGame::RegisterMethods(engine::MethodTable<CampaignGame>& m) {
    m.Add("NextWave", &CampaignGame::NextWave);
    m.Add("Gameover", &CampaignGame::Gameover);
    m.Add("TryAgainByClone", &CampaignGame::TryAgainByClone);
    m.Add("TryAgainByGold", &CampaignGame::TryAgainByGold);
    m.Add("NewGame", &CampaignGame::NewGame);
    m.Add("GoToMainMenu", &CampaignGame::GoToMainMenu);
    m.Add("Pause", &CampaignGame::Pause);
    m.Add("Resume", &CampaignGame::Resume);
    m.Add("ShowIntro", &CampaignGame::ShowIntro);
    m.Add("CloseIntro", &CampaignGame::CloseIntro);
    m.Add("PlayAudio", &CampaignGame::PlayAudio);
    m.Add("Finish", &CampaignGame::Finish);
    m.Add("ChoosePlaceTools", &CampaignGame::ChoosePlaceTools);
    m.Add("ConfirmPlaceTools", &CampaignGame::ConfirmPlaceTools);
    m.Add("CancelPlaceTools", &CampaignGame::CancelPlaceTools);
    m.Add("SetStoryState", &CampaignGame::SetStoryState);
    m.Add("Dialogue", &CampaignGame::Dialogue);
    m.Add("DialogueWait", &CampaignGame::DialogueWait);
    m.Add("StopStory", &CampaignGame::StopStory);
    m.Add("ContinueStory", &CampaignGame::ContinueStory);
    m.Add("StoryPlayerThrownAirSupport", &CampaignGame::StoryPlayerThrownAirSupport);
    m.Add("EndStory", &CampaignGame::EndStory);
    m.Add("SkipStory", &CampaignGame::SkipStory);
}

void CampaignGame::ChoosePlaceTools(engine::GameObject* itemButtonView) {
    ItemBar::ChoosePlaceTools(*this, itemButtonView);
}

void CampaignGame::ConfirmPlaceTools() {
    ItemBar::ConfirmPlaceTools(*this);
}

void CampaignGame::CancelPlaceTools() {
    ItemBar::CancelPlaceTools(*this);
}

// ---- life cycle ----

void CampaignGame::OnCreated() {
    instance.set(this);
    engine::SetTargetFrameRate(60);
    isTest = false;  // the test switch belongs to the scene editor, never to the game
    // A playground keeps the day set in its own field; only a campaign takes it from the record.
    if (!isPlayground) {
        SetEnvStyle();
        day = DO::Campaign().day;
    }
    // Finish and Gameover measure the day's playing time from here.
    startTime = Now();
    exited = false;
    zombieKillCount = 0;
    dayIncome = 0;
    if (isPlayground) {
        if (auto* t = dayText.get())
            t->SetText(engine::Localization::Translate("Playground", "Playground"));
        restTimePreWave = static_cast<float>(DO::Playground().waveInterval);
    } else {
        std::string title = Replace(engine::Localization::Translate("DayTitle", "Day {DAY}"),
                                    "{DAY}", std::to_string(day));
        if (auto* t = dayText.get()) t->SetText(title);
        SetBannerText("DayBanner", title);
        PlayState("GameStart");
    }
    zombies.clear();
}

void CampaignGame::OnStarted() {
    if (!player.get()) player = Player::Instance();

    PlayerModel& playerRecord = DO::Player();
    // reachedDay only rises, so starting a new campaign at day 1 does not lower it.
    if (playerRecord.reachedDay < DO::Campaign().day) {
        playerRecord.reachedDay = DO::Campaign().day;
        DO::SavePlayer();
    }

    if (isPlayground)
        Analytics::PlayerEvent("PlaygroundGameStart");
    else
        Analytics::CampaignEvent("CampaignGameStart");

    restTimePreWave = RestTimeForDay(restTimePreWave, DO::Campaign().day);
    // The first wave gets two seconds more than a normal rest. With a rest of 10 on day 40,
    // RestTimeForDay gives 8 and the wave is due 10 seconds after the start.
    nextWaveTime = Now() + restTimePreWave + 2;
    SetZombieSeed();

    SwapPool::Clear();
    if (engine::GameObject* music = gameObject()->world().Find("BackgroundMusic"))
        if (auto* bm = music->GetComponent<BackgroundMusic>()) bm->SetActive(false);

    // waveTotal and minZombiePreWave must be set before the NextWave call further down, which
    // checks the one and plans its zombies with the other.
    waveTotal = WaveTotalForDay(day, maxWave);
    if (!isPlayground)
        minZombiePreWave =
            static_cast<int>(std::ceil(zombiePreWaveByDay.Evaluate(static_cast<float>(day - 1))));

    ItemCatalogue::BuildItemCache(gameObject()->world());
    ItemBar::BuildBar(*this);
    const bool story = BeginStory();
    // The story plays on an empty street: the record's tools come with the day after it.
    float checkpointX = story ? 0 : RebuildStage();
    // The checkpoint can only move the player forward: a smaller x, or the 0 of a story, leaves
    // the position as the scene has it.
    if (Player* p = player.get()) {
        engine::Vec3 pos = p->gameObject()->position();
        if (checkpointX > pos.x) p->gameObject()->SetPosition(engine::Vec3(checkpointX, pos.y, 1));
    }

    if (engine::Prefs::GetInt("IntroShown", 0) == 1)
        SetObjectActive(ObjectOf(checkIntroCanvas), false);
    if (!isPlayground) {
        // The first day without a story skips the opening rest. Other campaign days wait for
        // OnFixedUpdate to reach nextWaveTime.
        if (DO::Campaign().day <= 1 && !story) NextWave();
        SetDeployCount("1/" + std::to_string(waveTotal));
    }
}

void CampaignGame::OnDestroyed() {
    // Another instance may already have registered itself in OnCreated, and that one must not be
    // cleared.
    if (instance.get() == this) instance.set(nullptr);
}

// ---- the day's set-up ----

void CampaignGame::SetEnvStyle() {
    // The colours move along their gradients with the day and stop at the end once envStyleMaxDay
    // is reached. With a maximum of 50, day 10 gives 0.2 and day 80 gives 1.
    float t = std::min(
        static_cast<float>(DO::Campaign().day) / static_cast<float>(std::max(1, envStyleMaxDay)),
        1.0f);
    // The material lags behind the light on the same gradient: where t is 0.2 it is read at 0.16,
    // and it never goes past 0.8.
    if (auto* m = envMaterial.get()) m->SetColor(envLightColor.Evaluate(0.8f * t));
    if (auto* l = envLight.get()) l->SetColor(envLightColor.Evaluate(t));
    if (auto* s = envSky.get()) s->SetColor(envSkyColor.Evaluate(t));
    for (auto& fog : envFogs)
        if (auto* f = fog.get()) f->SetColor(envFogColor.Evaluate(t));
}

// Builds a list in which a prefab stands as many times as its weight, so that AddZombie's even
// pick becomes a weighted one. Weights of 3 and 1 give four entries and a 3 in 4 chance for the
// first. A weight of zero or less adds no entry, and an empty list means that AddZombie sends
// nobody.
void CampaignGame::SetZombieSeed() {
    zombieSeed.clear();
    engine::Content& content = gameObject()->world().content();
    if (isPlayground) {
        // The weights of the playground record ("name,weight"), as its settings panel keeps them.
        std::vector<std::pair<std::string, int>> weights;
        for (const std::string& entry : DO::Playground().zombiesWeight) {
            size_t comma = entry.find(',');
            // An entry without a comma is skipped. One whose weight does not start with a number
            // reads as 0 and adds no copies.
            if (comma == std::string::npos) continue;
            weights.emplace_back(entry.substr(0, comma), std::atoi(entry.c_str() + comma + 1));
        }
        for (engine::GameObject* t : content.LoadFolder("Zombies/")) {
            if (!t->GetComponent<Zombie>()) continue;
            for (auto& [name, weight] : weights)
                if (name == t->name())
                    for (int i = 0; i < weight; ++i) zombieSeed.emplace_back(t);
        }
        return;
    }
    for (Zombie* z : content.LoadAll<Zombie>("Zombies/")) {
        // On a campaign day the weight comes from the prefab's own curve, read at the day and
        // rounded to whole copies, so the mix shifts as the days go by.
        int copies = engine::RoundHalfToEven(
            static_cast<double>(z->deployPriority.Evaluate(static_cast<float>(day))));
        for (int i = 0; i < copies; ++i) zombieSeed.emplace_back(z->gameObject());
    }
}

float CampaignGame::RebuildStage() {
    return stage_rebuild::Rebuild(*this);
}

// ---- waves ----

void CampaignGame::NextWave() {
    if (storyState > 0) return;  // no wave while the story runs (the wave key included)
    // Compares with the zombies already sent, not with those planned: as long as one on the street
    // is alive, neither the timer nor the key can start a wave.
    if (zombieKillCount < zombieCount) return;
    // The wave key between the last kill and the step that ends the day must not add a wave.
    if (!isPlayground && waveCount >= waveTotal) return;
    // w counts from 1, and ZombieTotalAfterWave relies on that to recognise the last wave by w ==
    // waveTotal.
    int w = ++waveCount;
    if (isPlayground)
        zombieTotal += DO::Playground().totalZombiePreWave;
    else
        zombieTotal = ZombieTotalAfterWave(zombieTotal, w, day, minZombiePreWave, waveTotal);
    isWaveCleared = false;
    // A wave that adds nobody gets no banner, but onWaveStart below still fires for it.
    if (zombieKillCount < zombieTotal) {
        std::string banner =
            isPlayground
                ? engine::Localization::Translate("WaveNumber", "Wave {WAVE}")
                : engine::Localization::Translate("WaveIncoming", "Wave {WAVE} of {TOTAL}");
        banner = Replace(Replace(banner, "{WAVE}", std::to_string(w)), "{TOTAL}",
                         std::to_string(waveTotal));
        SetBannerText("WaveBanner", banner);
        PlayState("WaveStart");
    }
    onWaveStart.Invoke();
    // AddZombie spreads its zombies out during the first two seconds after this time.
    waveStartTime = Now();
    // A playground wave with nobody to send (0 per wave) rests like any other: without this the
    // next one started on every step, thousands a minute.
    if (isPlayground) nextWaveTime = Now() + std::max(restTimePreWave, 0.05f);
}

bool CampaignGame::isPlayerDead() const {
    // A missing player counts as alive, so the waves go on without one.
    Player* p = player.get();
    return p && p->isDead;
}

void CampaignGame::OnFixedUpdate() {
    if (storyState > 0) return;
    if (finished || isPlayerDead()) return;

    ItemBar::FollowPlayer(*this);

    float now = Now();
    // A campaign day ends only when the last wave has started and the kills have reached the
    // total. A playground always takes the first branch and so has no end.
    if (isPlayground || waveCount < waveTotal || zombieKillCount < zombieTotal) {
        if (now > nextWaveTime) NextWave();
    } else {
        // Set before the delayed call, so that later steps return at the top and Finish is
        // scheduled once.
        finished = true;
        // Gameover cancels this call by the same name, so the two strings must stay equal. The
        // player can still die during the two seconds, which is why Finish checks for it again.
        Invoke("Finish", 2);
        return;
    }

    // Runs once for each rest, because NextWave resets the flag. Before the first wave both counts
    // are 0 and equal, so the opening rest comes through here too, with waveCount still 0.
    if (zombieTotal == zombieKillCount && !isWaveCleared) {
        waveClearTime = now;
        isWaveCleared = true;
        // The button shows the wave to come, not the one just cleared: after wave 2 of 5 it reads
        // 3/5.
        if (!isPlayground)
            SetDeployCount(std::to_string(waveCount + 1) + "/" + std::to_string(waveTotal));
        const std::string restTerm = waveCount == 0 ? "GetReady" : "WaveCleared";
        SetBannerText("RestBanner", engine::Localization::Translate(
                                        restTerm, waveCount == 0 ? "Get ready" : "Wave cleared"));
        // The banner's own term comes back when it first shows (a later day's first rest said
        // "Wave cleared" before any wave): it is given the term of this rest.
        if (engine::Animator* a = animator.get())
            if (engine::GameObject* banner = a->gameObject()->Find("RestBanner"))
                if (auto* localize = banner->GetComponent<engine::Localize>())
                    localize->SetTerm(restTerm);
        PlayState("WaveRest");
        if (waveCount > 0) onWaveCleared.Invoke();
    }
    if (zombieTotal == zombieKillCount) {
        // The bar fills from the clearing of the wave to the start of the next. Cleared at 100
        // with the next due at 108, it stands at 0.25 at time 102. A span of zero or less shows a
        // full bar instead of dividing by it.
        float span = nextWaveTime - waveClearTime;
        float share = span > 0 ? std::clamp((now - waveClearTime) / span, 0.0f, 1.0f) : 1.0f;
        deployProgressAnchorMax = engine::Vec2(share, 1);
        if (auto* r = deployButtonProgressRect.get()) r->anchorMax = deployProgressAnchorMax;
    } else {
        // While zombies of the wave are still to be sent or killed, the next start is pushed ahead
        // on every step, so the rest is measured from the last kill and not from the start of the
        // wave.
        nextWaveTime = now + std::max(restTimePreWave, 0.05f);
    }

    // At most one zombie is sent per fixed step, so a large wave is spread over many steps.
    if (zombieCount < zombieTotal) AddZombie();
}

void CampaignGame::AddZombie() {
    // The early returns in this method leave zombieCount as it is, so OnFixedUpdate simply tries
    // again on the next step.
    if (zombieSeed.empty()) return;
    // At the limit the rest of the wave waits until a kill makes room. The playground has no such
    // limit.
    if (!isPlayground && LiveZombies() >= maxZombieInMap) return;
    if (Ground::groundColliders.empty()) return;
    // Each ground collider stands for a lane, and one is drawn at random. It gives the zombie its
    // height and its collision layer.
    engine::GameObject* lane =
        Ground::groundColliders[static_cast<size_t>(engine::Random::Range(
                                    0, static_cast<int>(Ground::groundColliders.size())))]
            .get();
    if (!lane) return;
    Player* p = player.get();
    float playerX = p ? p->gameObject()->position().x : 0;
    float x;
    if (isPlayground) {
        x = playerX +
            engine::Random::Range(
                zombieDeployDistance,
                zombieDeployDistance + static_cast<float>(DO::Playground().zombieDistance));
    } else {
        x = playerX + zombieDeployDistance;
        int live = LiveZombies();
        // Early in a wave the zombies come one step after another and would land on nearly the
        // same x. The spread grows with those alive: with 5 alive the shift is 0 to 9. The first
        // one gets none.
        if (Now() - waveStartTime < 2 && live > 0)
            x += static_cast<float>(engine::Random::Range(0, 2 * live));
    }
    float y = lane->position().y;
    engine::GameObject* prefab = zombieSeed[static_cast<size_t>(engine::Random::Range(
                                                0, static_cast<int>(zombieSeed.size())))]
                                     .get();
    if (!prefab) return;
    engine::GameObject* copy =
        gameObject()->world().Instantiate(prefab, engine::Vec3(x, y, 0), 0.0f);
    if (!copy) return;
    if (Zombie* z = copy->GetComponent<Zombie>()) z->player = p;
    // The body takes the layer of its lane's collider, which ties its collisions to the lane it
    // was placed on.
    if (Body* b = copy->GetComponentInChildren<Body>(true)) b->SetColliderLayer(lane->layer());
    // Counted only once the copy exists. Counting a failed attempt would leave the wave waiting
    // for a kill that cannot come.
    ++zombieCount;
}

// ---- the end of the day ----

int CampaignGame::LiveZombies() const {
    return std::max(zombieCount - zombieKillCount, 0);
}

void CampaignGame::Finish() {
    // A player who died after the last kill has lost the day: game over has the campaign now.
    if (isPlayground || isPlayerDead() || dayFinished) return;
    CampaignModel& campaign = DO::Campaign();
    // This sum goes straight to the balance. It is not part of dayIncome or totalIncome, so the
    // finish screen does not count it.
    if (campaign.suit == "HitmanSuit") campaign.balance += 500;
    // From here dayIncome holds the booked sum instead of the raw one, and the record fields below
    // depend on that order.
    dayIncome = BookedIncome(dayIncome, day);
    campaign.playerName = DO::Player().playerName;
    campaign.dayFinish = true;
    campaign.dayShoppingFinish = false;
    campaign.balance += dayIncome;
    campaign.killCount += zombieKillCount;
    campaign.dayIncome = dayIncome;
    campaign.totalIncome += dayIncome;
    campaign.playTime += Now() - startTime;
    // Clears the bonus of an earlier day, which the finish screen would otherwise count again.
    campaign.dayIncomeRewarded = 0;
    campaign.dayShoppingItems.clear();
    // Taken after all the figures are set, so the log and the saved record describe the same
    // finished day.
    std::string json = campaign.ToJson();
    PostLog(json);
    DO::SaveCampaign();
    dayFinished = true;
    exited = true;  // the day is booked: nothing on the street may hurt the player any more
    FadeTo(isSkipFinishScene ? "CampaignShop" : "CampaignFinish");
}

void CampaignGame::PostLog(const std::string& json) {
    std::string data;
    // Finish saves the campaign after this call. An exception let out of here would skip that
    // save, so a failed encryption costs only the log.
    try {
        data = AES256().Encrypt(json, Config::encryptionKey());
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The day's log could not be enciphered: ") + e.what());
        return;
    }
    lastLogPost = data;
    // A poster that has been set replaces the upload entirely.
    if (logPoster)
        logPoster(DayLogUpload::path, data);
    else
        DayLogUpload::SendEncrypted(data);
}

// ---- game over ----

void CampaignGame::Gameover() {
    if (isPlayground) return;
    CancelInvoke("Finish");  // a day lost after its last kill is not finished 2 s later
    // The bar keeps the figures of the death; the record changes below (an extra life, the
    // lost campaign) belong to the next scene.
    for (StatusBar* bar : gameObject()->world().FindObjectsOfType<StatusBar>(true)) bar->Freeze();
    CampaignModel& campaign = DO::Campaign();
    if (campaign.goldUsed > 0) {
        if (Ranking* r = ranking.get()) {
            r->type = "gold";
            if (engine::GameObject* head = r->gameObject()->Find("RowHead/Ranking"))
                if (auto* t = head->GetComponent<engine::ui::Text>())
                    t->SetText(t->text + " (Gold)");
        }
    }
    if (auto* follow = camFollower.get()) follow->offsetX = 1;
    PlayState("GameOver");
    engine::GameObject* canvas = ObjectOf(gameOverCanvas);
    SetObjectActive(canvas, true);
    if (auto* c = gameOverCanvas.get()) c->SetEnabled(true);

    auto clone = std::find(campaign.availableItems.begin(), campaign.availableItems.end(), "Clone");
    // With a clone in stock the campaign goes on: the item is used up, health is refilled and the
    // record is saved. The return skips the statistics, the retry offer and NewCampaign, all of
    // which belong to a lost campaign.
    if (clone != campaign.availableItems.end()) {
        if (canvas) {
            SetObjectActive(canvas->Find("Layout"), false);
            SetObjectActive(canvas->Find("Clone"), true);
        }
        campaign.availableItems.erase(clone);
        campaign.playerHealth = campaign.playerMaxHealth;
        DO::SaveCampaign();
        return;
    }
    if (canvas) {
        SetObjectActive(canvas->Find("Layout"), true);
        SetObjectActive(canvas->Find("Clone"), false);
    }

    if (auto* t = statsText.get()) {
        std::string text = engine::Localization::Translate(
            "DeadStats",
            "Days: {TOTAL_DAY}\nKills: {TOTAL_KILL}\nIncome: {TOTAL_INCOME}\nTime: {GAME_TIME}");
        text = Replace(text, "{TOTAL_DAY}", N0(day));
        // The record's kills and playing time cover only the days already finished, so the running
        // day's share is added for display, here and in the time below.
        text = Replace(text, "{TOTAL_KILL}", N0(campaign.killCount + zombieKillCount));
        text = Replace(text, "{TOTAL_INCOME}", N0(campaign.totalIncome));
        text = Replace(text, "{GAME_TIME}", FormatGameTime(campaign.playTime + Now() - startTime));
        text =
            Replace(text, "{PLAYER_HEALTH}", engine::FormatNumber(campaign.playerMaxHealth, "0"));
        text = Replace(text, "{PLAYER_SPEED}", engine::FormatNumber(campaign.playerSpeed, "0.#"));
        text = Replace(text, "{PLAYER_STRENGTH}",
                       engine::FormatNumber(campaign.playerStrength, "0.#"));
        text = Replace(text, "{PLAYER_KICK_LEVEL}", std::to_string(campaign.playerKickTotal));
        t->SetText(text);
    }
    // Must be taken before NewCampaign below, because TryAgainByGold rebuilds the lost campaign
    // from this text.
    campaignDataCacheJson = campaign.ToJson();

    // The first day offers no retry, and TryAgainByGold refuses it by the same test.
    if (day <= 1) {
        SetObjectActive(retryButton.get(), false);
    } else {
        retryGold = RetryGoldForDay(day);
        SetObjectActive(retryButton.get(), true);
        if (engine::GameObject* b = retryButton.get())
            if (!b->children().empty())
                if (auto* t = b->children().front()->GetComponentInChildren<engine::ui::Text>(true))
                    t->SetText(Replace(engine::Localization::Translate("Retry", "Retry {GOLD}"),
                                       "{GOLD}", N0(retryGold)));
    }
    DO::NewCampaign();
    Analytics::CampaignEvent("CampaignGameOver");
}

void CampaignGame::TryAgainByClone() {
    // Nothing is left to book here: Gameover has already used up the clone, refilled the health
    // and saved.
    FadeTo("CampaignPrepare");
}

void CampaignGame::TryAgainByGold() {
    // The cached text is filled only when Gameover runs without a clone, so an empty one means
    // that there is no campaign to restore.
    if (day <= 1 || campaignDataCacheJson.empty()) return;
    PlayerModel& playerRecord = DO::Player();
    // Too little gold leaves everything as it is, with the game over screen still showing.
    if (playerRecord.gold < retryGold) return;
    Analytics::CampaignEvent("CampaignGameRetryByGold");
    if (auto* c = gameOverCanvas.get()) c->SetEnabled(false);
    // The day's start again, with the retry booked, and the gold it cost: both records in one
    // step, so a crash can neither give the retry for nothing nor take the gold for nothing.
    std::optional<CampaignModel> restored = CampaignModel::FromJson(campaignDataCacheJson);
    if (!restored) return;
    // This is a local copy, unlike playerRecord, which refers to the live player. The changes to
    // it reach the game only through the save and the reload below.
    CampaignModel& campaign = *restored;
    campaign.retryCount += 1;
    campaign.playerHealth = campaign.playerMaxHealth;
    campaign.goldUsed += retryGold;
    playerRecord.gold -= retryGold;
    DO::SaveCampaignAndPlayer(campaign);
    // Brings the campaign held by DO in line with the copy just saved, before the next scene reads
    // it.
    DO::ReLoadCampaign();
    FadeTo("CampaignPrepare");
}

void CampaignGame::NewGame() {
    FadeTo("CampaignGame");
}

void CampaignGame::GoToMainMenu() {
    // Pause leaves the time scale at 0 and the sound paused, and neither belongs to this scene
    // alone, so both are set back before the main menu loads.
    engine::Time::SetTimeScale(1);
    exited = true;
    engine::AudioListener::SetPause(false);
    FadeTo("Main");
}

// ---- pause and intro ----

void CampaignGame::Pause() {
    engine::Time::SetTimeScale(0);
    SetObjectActive(ObjectOf(pauseCanvas), true);
    if (auto* c = pauseCanvas.get()) c->SetEnabled(true);
    engine::AudioListener::SetPause(true);
}

void CampaignGame::Resume() {
    engine::Time::SetTimeScale(1);
    SetObjectActive(ObjectOf(pauseCanvas), false);
    engine::AudioListener::SetPause(false);
}

void CampaignGame::ShowIntro() {
    // Pause also shows the pause canvas, which is hidden again below so that only the intro is
    // seen.
    Pause();
    SetObjectActive(ObjectOf(checkIntroCanvas), false);
    // OnStarted reads this flag on later days and hides checkIntroCanvas.
    engine::Prefs::SetInt("IntroShown", 1);
    engine::Prefs::Save();
    SetObjectActive(ObjectOf(pauseCanvas), false);
    SetObjectActive(ObjectOf(introCanvas), true);
    if (auto* c = introCanvas.get()) c->SetEnabled(true);
}

void CampaignGame::CloseIntro() {
    // Resume restores time and sound and hides the pause canvas, so only the intro itself is left
    // to close.
    Resume();
    SetObjectActive(ObjectOf(introCanvas), false);
}

void CampaignGame::PlayAudio(const engine::AudioClip* clip) {
    if (auto* src = audioSource.get()) src->PlayOneShot(clip);
}

// ---- every frame ----

void CampaignGame::OnUpdate() {
    // Unscaled time keeps the frame rate running while Pause holds the time scale at 0.
    float dt = engine::Time::unscaledDeltaTime();
    if (dt <= 0) return;
    // A running average that takes a tenth of each new difference, so a single slow frame hardly
    // shows. From 0.016 a frame of 0.036 leads to 0.018, or about 56 frames a second.
    smoothedFrameTime_ += (dt - smoothedFrameTime_) * 0.1f;
    framerate = 1.0f / smoothedFrameTime_;
}

// ---- helpers ----

void CampaignGame::SetDeployCount(const std::string& text) {
    if (auto* t = deployButtonCount.get()) t->SetText(text);
}

void CampaignGame::SetBannerText(const std::string& banner, const std::string& text) {
    // A missing animator, banner or text component ends in no change, so a scene may leave out any
    // of the banners.
    engine::Animator* a = animator.get();
    engine::GameObject* b = a ? a->gameObject()->Find(banner) : nullptr;
    if (auto* t = b ? b->GetComponent<engine::ui::Text>() : nullptr) t->SetText(text);
}

void CampaignGame::PlayState(const std::string& state) {
    if (auto* a = animator.get()) a->Play(state);
}

void CampaignGame::FadeTo(const std::string& scene) {
    engine::World& world = gameObject()->world();
    if (!world.content().HasScene(scene)) {
        engine::Log::Warning("The scene \"" + scene + "\" is not in the content; staying here.");
        return;
    }
    world.LoadSceneWithFade(scene, kFadeColor, kFadeSpeed);
}

// ---- rules ----

int CampaignGame::WaveTotalForDay(int day, int maxWave) {
    // One more wave for every ten full days, starting from 3: day 25 gives 5. maxWave caps it, but
    // a cap below 3 is raised to 3, which also keeps the bounds of clamp in order.
    return std::clamp(day / 10 + 3, 3, std::max(3, maxWave));
}

float CampaignGame::RestTimeForDay(float rest, int day) {
    // Whole division takes off one second for every 20 full days: a rest of 10 on day 45 becomes
    // 8. It does not fall below 2 seconds.
    return std::max(rest - static_cast<float>(day / 20), 2.0f);
}

int CampaignGame::ZombieTotalAfterWave(int totalBefore, int w, int day, int minZombiePreWave,
                                       int waveTotal) {
    // On these days w / 10 adds nothing, since WaveTotalForDay gives them three waves.
    if (day < 5) return totalBefore + minZombiePreWave + w / 10;
    int total = totalBefore + minZombiePreWave + w / 2;
    // The factor applies to the running total of the whole day, not only to the last wave. On day
    // 12 with 4 waves and a minimum of 5, the totals run 5, 11, 17 and then 24, raised to 29, so
    // the last wave sends 12 instead of 7.
    if (w == waveTotal) total = static_cast<int>(std::ceil(total * 1.2));
    return total;
}

int CampaignGame::BookedIncome(int income, int day) {
    // Three quarters of the raw sum plus a fixed 100: 1000 becomes 850, and a day without income
    // still books 100.
    int booked = static_cast<int>(std::floor(income * 0.75)) + 100;
    // Sums above 3000 are cut back to 3000 plus a small random extra that can grow with the day. A
    // raw 4000 on day 20 gives 3100 and ends between 3001 and 3020.
    if (booked > 3000) booked = 3000 + engine::Random::Range(1, std::max(1, day) + 1);
    return booked;
}

std::string CampaignGame::FormatGameTime(float seconds) {
    // Whole seconds first: 119.6 s is 02:00, never 01:60.
    long long s = std::llround(std::max(0.0, static_cast<double>(seconds)));
    char buf[64];
    // Minutes are not carried into hours, so 3725 seconds read 62:05.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}

}  // namespace deadlanes
