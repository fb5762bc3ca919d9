/*
 * Watches a run of the game frame by frame, drives the bot and turns the outcome into a summary
 * and an exit code. BeforeFrame lets the playground settings or the bot player act; AfterFrame
 * then measures the frame and returns true once the run is over; Finish closes the run. Track
 * fills the summary from the game, booking kills through CountKills and CountCorpses, which share
 * live_ and counted_ so that a zombie counts once. A non-empty failure text in the summary marks a
 * failed run and decides the code Finish returns.
 */
#include "bot/autoplay.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "player/player.h"

namespace deadlanes {

namespace {

extern "C" void OnCrash(int sig) {
    const char* name = sig == SIGSEGV   ? "a memory fault (SIGSEGV)"
                       : sig == SIGABRT ? "an abort (SIGABRT)"
                       : sig == SIGFPE  ? "an arithmetic fault (SIGFPE)"
                                        : "a fatal signal";
    char text[160];
    int n = std::snprintf(text, sizeof text, "\nautoplay: the game crashed with %s\n", name);
    if (n > 0) (void)!::write(2, text, static_cast<size_t>(n));
    // _Exit runs no exit handlers or static destructors, which could touch state the fault has
    // broken. Finish returns no 3, so this code means a crash.
    std::_Exit(3);
}

// Strips the suffix as often as it occurs, since a copy of a copy carries it twice:
// "Walker(Clone)(Clone)" and "Walker(Clone)" both become "Walker" and are counted together.
std::string KindOf(const std::string& objectName) {
    const std::string suffix = "(Clone)";
    std::string kind = objectName;
    while (kind.size() >= suffix.size() &&
           kind.compare(kind.size() - suffix.size(), suffix.size(), suffix) == 0)
        kind.erase(kind.size() - suffix.size());
    return kind;
}

size_t CountTree(const engine::GameObject* o) {
    size_t n = 1;
    for (const engine::GameObject* c : o->children()) n += CountTree(c);
    return n;
}

// Resident memory of this process in MiB (0 where /proc is not there).
double ResidentMiB() {
    long pages = 0, resident = 0;
    // The second number in statm is the resident size in pages, hence the page size below: 25600
    // pages of 4096 bytes give 100 MiB. If the line can't be parsed, the result is 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Drops the fraction and has no hours: 125.9 gives "2:05" and 3700 gives "61:40".
std::string Clock(double seconds) {
    int s = static_cast<int>(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

}  // namespace

std::string AutoplaySummary::ToJson() const {
    nlohmann::ordered_json j;
    j["result"] = result;
    j["day"] = day;
    j["waves"] = waves;
    j["kills"] = kills;
    // Set to an object first, so that a run without kills writes {} and not null; placed and
    // thrown do the same.
    j["killsByKind"] = nlohmann::ordered_json::object();
    for (auto& [kind, n] : killsByKind) j["killsByKind"][kind] = n;
    j["income"] = income;
    j["balance"] = balance;
    j["gold"] = gold;
    j["health"] = health;
    j["placed"] = nlohmann::ordered_json::object();
    for (auto& [name, n] : placed) j["placed"][name] = n;
    j["thrown"] = nlohmann::ordered_json::object();
    for (auto& [name, n] : thrown) j["thrown"][name] = n;
    j["recycled"] = {{"count", recycled}, {"failures", recycleFailures}};
    j["sawCuts"] = sawCuts;
    j["slowedZombies"] = slowedZombies;
    companionFire.WriteTo(j);
    j["goldenEggs"] = goldenEggs;
    j["burned"] = burned;
    j["gameSeconds"] = gameSeconds;
    j["wallSeconds"] = wallSeconds;
    j["frames"] = frames;
    j["slowestFrameMs"] = slowestFrameMs;
    // The playground summary is already JSON text. Parsing it nests it as an object instead of a
    // quoted string; text that isn't valid JSON would throw here.
    if (!playground.empty()) j["playground"] = nlohmann::ordered_json::parse(playground);
    if (!story.empty()) j["story"] = story;
    if (!failure.empty()) j["failure"] = failure;
    return j.dump();
}

std::string AutoplaySummary::Line() const {
    char buf[512];
    // Track stores day 0 for the playground, so the day also tells which mode was played.
    std::string where =
        day > 0 ? "on day " + std::to_string(day) : std::string("in the playground");
    std::snprintf(buf, sizeof buf,
                  "autoplay: %s %s after %d wave%s: %d kills, income %d, balance %d, gold "
                  "%d, health %.0f; %.1f game s in %.1f s (%ld frames, slowest %.1f ms)",
                  result.c_str(), where.c_str(), waves, waves == 1 ? "" : "s", kills, income,
                  balance, gold, static_cast<double>(health), gameSeconds, wallSeconds, frames,
                  slowestFrameMs);
    return buf;
}

Autoplay::Autoplay(AutoplayOptions options) : options_(std::move(options)) {
    // A steady clock, so changes to the system time don't disturb the wallSeconds that Finish
    // works out from it.
    started_ = std::chrono::steady_clock::now();
    tty_ = ::isatty(1) != 0;
    std::signal(SIGSEGV, OnCrash);
    std::signal(SIGABRT, OnCrash);
    std::signal(SIGFPE, OnCrash);
}

void Autoplay::BeforeFrame(engine::World& world) {
    if (playground_.Step(world)) return;  // busy with the playground's settings
    player_.story().SetSkip(options_.skipStory);
    player_.Step(world);
    // Copied after the step, so the summary includes what the bot did in it.
    player_.CopyFigures(summary_);
    summary_.story = player_.story().Outcome();
}

// A zombie takes itself off the game's list when it dies: each one that was on the list last
// frame and is gone now, or that is on it with a dead body, counts once by its kind. Looking at
// the list every frame misses none, however fast a blast removes the body.
void Autoplay::CountKills(CampaignGame& game) {
    // The kind of a zombie is worked out once, when it is first seen alive.
    const long round = ++countRound_;
    for (auto& ref : game.zombies) {
        Zombie* zombie = ref.get();
        if (!zombie) continue;
        engine::Handle h = zombie->handle();
        // Packs index and generation into one key: index 5, generation 2 becomes
        // 0x0000000500000002. The generation keeps a new zombie in a reused slot apart from the
        // old one.
        uint64_t key = (static_cast<uint64_t>(h.index) << 32) | h.generation;
        Body* body = zombie->body.get();
        if (!body || body->isDead) {
            // A corpse can stay on the list for several frames; insert reports true only the first
            // time. The continue leaves its seenAt old, so the loop below drops it from live_
            // without counting it again.
            if (counted_.insert(key).second)
                ++summary_.killsByKind[KindOf(zombie->gameObject()->name())];
            continue;
        }
        auto [it, fresh] = live_.try_emplace(key);
        // The name is read while the object still exists; the loop below may need the kind after
        // it has gone.
        if (fresh) it->second.kind = KindOf(zombie->gameObject()->name());
        it->second.seenAt = round;
    }
    for (auto it = live_.begin(); it != live_.end();) {
        // Whatever wasn't stamped with this round's number has died or left the list. erase
        // returns the next entry, so the walk goes on over a valid iterator.
        if (it->second.seenAt == round) {
            ++it;
            continue;
        }
        if (counted_.insert(it->first).second) ++summary_.killsByKind[it->second.kind];
        it = live_.erase(it);
    }
}

// A zombie shot in the very frame it was deployed dies before it joins the list; its corpse
// still lies on the street, tagged, for 15 s.
// Zombies are made at the root of the scene, so the roots are looked at, not every object.
void Autoplay::CountCorpses(engine::World& world) {
    for (engine::GameObject* o : world.Roots()) {
        if (!o->activeInHierarchy() || !o->CompareTag("Zombie")) continue;
        Zombie* zombie = o->GetComponent<Zombie>();
        if (!zombie) continue;
        Body* body = zombie->body.get();
        if (body && !body->isDead) continue;
        engine::Handle h = zombie->handle();
        uint64_t key = (static_cast<uint64_t>(h.index) << 32) | h.generation;
        // CountKills runs first and shares counted_, so a corpse it has already booked adds
        // nothing here.
        if (!live_.count(key) && counted_.insert(key).second)
            ++summary_.killsByKind[KindOf(o->name())];
    }
    // A removed zombie never comes back under the same handle: forget it, or an endless
    // playground keeps one entry for every kill of the run.
    std::erase_if(counted_, [&world](uint64_t key) {
        // Takes the key apart the way it was packed: the high 32 bits are the index, the low 32
        // the generation.
        engine::Handle h{static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)};
        return world.ComponentAt(h) == nullptr;
    });
}

void Autoplay::Track(engine::World& world) {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    sawGame_ = true;
    if (game->storyState > 0) {
        // The opening story's zombies are no day's kills (its scene gives way to the day's).
        live_.clear();
        // Returning here also leaves the day, wave and money figures of the summary untouched
        // during the story.
        return;
    }
    CountKills(*game);
    // Corpses lie long enough for a look every tenth frame. Once the result is decided every frame
    // looks, because the run may end before the next tenth one.
    if (summary_.frames % 10 == 0 || summary_.result != "running") CountCorpses(world);

    summary_.day = game->isPlayground ? 0 : game->day;
    if (game->isPlayground && summary_.frames % 30 == 0)
        summary_.playground = playground_.SummaryJson();
    summary_.waves = game->waveCount;
    waveTotal_ = game->waveTotal;
    summary_.kills = CampaignGame::zombieKillCount;
    summary_.gold = DO::Player().gold;
    // Once the day is decided these figures stay as AfterFrame booked them, whatever the game's
    // counters do while the next screen comes up.
    if (summary_.result == "running") {
        summary_.income = CampaignGame::dayIncome;
        summary_.balance = DO::Campaign().balance;
        summary_.health = DO::Campaign().playerHealth;
    }
    if (Player* p = game->player.get(); p && p->isDead) summary_.health = 0;
}

bool Autoplay::AfterFrame(engine::World& world, double frameMs) {
    ++summary_.frames;
    summary_.slowestFrameMs = std::max(summary_.slowestFrameMs, frameMs);
    summary_.gameSeconds = world.time();
    // Must come before the tests below, which compare the kills and waves it has just stored.
    Track(world);
    double now = world.time();
    CampaignGame* game = CampaignGame::Instance();

    if (!game) {
        // The scene gets 2 game seconds to bring up its controller. After one has been seen, a
        // missing controller is no failure.
        if (!sawGame_ && now > 2) {
            summary_.failure = "the scene '" + world.activeScene() +
                               "' has no game controller for the bot to play (try --scene "
                               "CampaignGame or PlaygroundGame)";
            return true;
        }
        // The day ended and the next screen is loading: the run is over.
        if (sawGame_ && summary_.result != "running") return true;
        return false;
    }

    if (summary_.result == "running") {
        Player* p = game->player.get();
        // Tested before the player's death, so a day that finishes in the same frame as the player
        // dies counts as finished.
        if (game->dayFinished) {
            summary_.result = "finished";
            summary_.income = DO::Campaign().dayIncome;
            summary_.balance = DO::Campaign().balance;
            summary_.health = DO::Campaign().playerHealth;
            endAt_ = now;  // booked and saved; the next screen is the screens' business
        } else if (p && p->isDead) {
            summary_.result = "gameover";
            summary_.health = 0;
            endAt_ = now + 3;  // the game-over screen comes up
        }
    }
    // A negative endAt_ means no end is set. After a death at 100 s the run goes on until the
    // first frame at 103 s or later.
    if (endAt_ >= 0 && now >= endAt_) return true;
    // Running out of time sets no failure: the result stays as it is, and Finish still checks the
    // saved records.
    if (now > options_.maxGameSeconds) return true;

    // Stuck: zombies live, yet nobody dies and no wave starts for a long time.
    if (summary_.kills != lastKills_ || summary_.waves != lastWave_ || game->zombies.empty() ||
        game->storyState > 0 || summary_.result != "running") {
        lastKills_ = summary_.kills;
        lastWave_ = summary_.waves;
        // Restarts the wait. With stuckSeconds at 120 and the last kill at 300 s, the run is given
        // up on the first frame after 420 s.
        lastChangeAt_ = now;
    } else if (now - lastChangeAt_ > options_.stuckSeconds) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "stuck: no kill and no wave change for %.0f game seconds while %zu zombies "
                      "live (wave %d, %d kills); left on the street: ",
                      options_.stuckSeconds, game->zombies.size(), summary_.waves, summary_.kills);
        // The text has to begin with "stuck": Finish looks for that prefix to choose exit code 4.
        summary_.failure = buf + DescribeStreet(*game);
        return true;
    }
    Progress(false);
    return false;
}

void Autoplay::Progress(bool last) {
    if (!options_.progress) return;
    double every = tty_ ? 0.5 : 10;
    // Measured in game seconds, not wall time, so a fast run prints more often. The last call
    // skips the wait, so the final state is shown.
    if (!last && summary_.gameSeconds - lastProgressAt_ < every) return;
    lastProgressAt_ = summary_.gameSeconds;
    int total = waveTotal_;
    char buf[260];
    if (summary_.day > 0)
        std::snprintf(buf, sizeof buf, "autoplay %s  day %d  wave %d/%d  kills %d  health %.0f",
                      Clock(summary_.gameSeconds).c_str(), summary_.day, summary_.waves, total,
                      summary_.kills, static_cast<double>(summary_.health));
    else
        std::snprintf(buf, sizeof buf, "autoplay %s  playground  wave %d  kills %d  health %.0f",
                      Clock(summary_.gameSeconds).c_str(), summary_.waves, summary_.kills,
                      static_cast<double>(summary_.health));
    if (tty_) {
        // The carriage return redraws the same line, and padding to 72 columns wipes what a longer
        // text left behind. Only the last call ends the line.
        std::printf("\r%-72s%s", buf, last ? "\n" : "");
    } else {
        // A log rather than a terminal: one line each time, with what a long run should watch.
        size_t objects = 0;
        if (engine::World* w = engine::World::Current())
            for (engine::GameObject* root : w->Roots()) objects += CountTree(root);
        std::printf("%s  objects %zu  rss %.0f MiB\n", buf, objects, ResidentMiB());
    }
    // The terminal line has no newline until the end, so without the flush it could sit in the
    // buffer unseen.
    std::fflush(stdout);
}

bool Autoplay::CheckRecords() {
    // What the run saved must load again, as the next start of the game would read it.
    SaveLoad::Reset();
    for (const char* name : {DO::kPlayerRecord, DO::kCampaignRecord, DO::kPlaygroundRecord}) {
        // A record that was not written is skipped, not failed.
        if (!SaveLoad::Exists(name)) continue;
        try {
            auto text = SaveLoad::LoadString(name);
            // Each record is parsed by its own model. Missing text and text the model turns down
            // both give false; a thrown error is caught below and reported with its message.
            bool ok = text && (std::string(name) == DO::kPlayerRecord
                                   ? PlayerModel::FromJson(*text).has_value()
                               : std::string(name) == DO::kCampaignRecord
                                   ? CampaignModel::FromJson(*text).has_value()
                                   : PlaygroundModel::FromJson(*text).has_value());
            if (!ok) {
                summary_.failure = std::string("the saved ") + name + " record (" +
                                   SaveLoad::GetFilePath(name) + ") does not load as a record";
                return false;
            }
        } catch (const std::exception& e) {
            summary_.failure = std::string("the saved ") + name + " record (" +
                               SaveLoad::GetFilePath(name) + ") does not load: " + e.what();
            return false;
        }
    }
    // Loading isn't enough for a finished day: the campaign record must also carry dayFinish, or
    // the next start would not know the day was over.
    if (summary_.result == "finished") {
        auto text = SaveLoad::LoadString(DO::kCampaignRecord);
        auto campaign = text ? CampaignModel::FromJson(*text) : std::nullopt;
        if (!campaign || !campaign->dayFinish) {
            summary_.failure = "the day finished but the saved campaign record does not say so";
            return false;
        }
    }
    return true;
}

int Autoplay::Finish(engine::World& world) {
    player_.Release();
    if (CampaignGame* game = CampaignGame::Instance(); game && game->isPlayground)
        summary_.playground = playground_.SummaryJson();
    summary_.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    Progress(true);
    // Codes: 0 for a good run, 2 for an unwritten summary, 4 for stuck, 5 for a bad record, 6 for
    // another failure. CheckRecords runs only when nothing has failed yet, and before the printing
    // below, because it may fill in the failure text.
    int code = 0;
    if (!summary_.failure.empty())
        code = summary_.failure.rfind("stuck", 0) == 0 ? 4 : 6;
    else if (!CheckRecords())
        code = 5;
    std::printf("%s\n", summary_.Line().c_str());
    if (!summary_.failure.empty())
        std::fprintf(stderr, "autoplay failed: %s\n", summary_.failure.c_str());
    if (!options_.summaryFile.empty()) {
        std::ofstream out(options_.summaryFile, std::ios::trunc);
        out << summary_.ToJson() << "\n";
        if (!out) {
            std::fprintf(stderr, "autoplay: could not write the summary to %s\n",
                         options_.summaryFile.c_str());
            // An earlier failure keeps its own code, since it says more than the unwritten file.
            if (code == 0) code = 2;
        }
    }
    return code;
}

}  // namespace deadlanes
