#include "campaign/campaign_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "frontend/kept_instance.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CampaignGame, void)

namespace {
KeptInstance<CampaignGame> instance;
}  // namespace

// ---- CampaignGame ----

CampaignGame* CampaignGame::Instance() {
    return instance.get();
}

void CampaignGame::Income(int money) {
    dayIncome += money;
}

void CampaignGame::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("isPlayground", isPlayground);
    v("restTimePreWave", restTimePreWave);
    v("zombieDeployDistance", zombieDeployDistance);
    v("maxZombieInMap", maxZombieInMap);
    v("zombiePreWaveByDay", zombiePreWaveByDay);
    v("maxWave", maxWave);
    v("envStyleMaxDay", envStyleMaxDay);
    v("isSkipFinishScene", isSkipFinishScene);
    v("itemShowHotKey", itemShowHotKey);
    v("onWaveStart", onWaveStart);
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
}

void CampaignGame::OnCreated() {
    instance.set(this);
    startTime = engine::Time::time();
    exited = false;
    zombieKillCount = 0;
    dayIncome = 0;
    zombies.clear();
}

void CampaignGame::OnStarted() {}
void CampaignGame::OnFixedUpdate() {}

void CampaignGame::OnUpdate() {
    float dt = engine::Time::unscaledDeltaTime();
    if (dt > 0) framerate += (1.0f / dt - framerate) * 0.1f;
}

void CampaignGame::OnDestroyed() {
    if (instance.get() == this) instance.set(nullptr);
}

void CampaignGame::NextWave() {}
void CampaignGame::AddZombie() {}
void CampaignGame::Gameover() {}
void CampaignGame::TryAgainByClone() {}
void CampaignGame::TryAgainByGold() {}
void CampaignGame::NewGame() {}
void CampaignGame::GoToMainMenu() {}
void CampaignGame::Pause() {}
void CampaignGame::Resume() {}
void CampaignGame::ShowIntro() {}
void CampaignGame::CloseIntro() {}
void CampaignGame::PlayAudio(const engine::AudioClip*) {}
void CampaignGame::SetEnvStyle() {}
void CampaignGame::SetZombieSeed() {}
void CampaignGame::Finish() {}
void CampaignGame::RebuildStage() {}
void CampaignGame::SetDeployCount(const std::string&) {}
void CampaignGame::PlayState(const std::string&) {}
void CampaignGame::FadeTo(const std::string&) {}
void CampaignGame::PostLog(const std::string&) {}

bool CampaignGame::isPlayerDead() const {
    return false;
}

int CampaignGame::WaveTotalForDay(int day, int maxWave) {
    return std::clamp(day / 10 + 3, 3, std::max(3, maxWave));
}

float CampaignGame::RestTimeForDay(float rest, int day) {
    return std::max(rest - static_cast<float>(day / 20), 2.0f);
}

int CampaignGame::ZombieTotalAfterWave(int totalBefore, int w, int day, int minZombiePreWave,
                                       int waveTotal) {
    if (day < 5) return totalBefore + minZombiePreWave + w / 10;
    int total = totalBefore + minZombiePreWave + w / 2;
    if (w == waveTotal) total = static_cast<int>(std::ceil(total * 1.2));
    return total;
}

int CampaignGame::BookedIncome(int income, int day) {
    int booked = static_cast<int>(std::floor(income * 0.75)) + 100;
    if (booked > 3000) booked = 3000 + engine::Random::Range(1, std::max(1, day) + 1);
    return booked;
}

std::string CampaignGame::FormatGameTime(float seconds) {
    double s = std::max(0.0f, seconds);
    double minutes = std::floor(s / 60);
    double rest = std::fmod(s, 60);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02.0f:%02.0f", minutes, rest);
    return buf;
}

}  // namespace deadlanes
