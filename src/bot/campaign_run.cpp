/*
 * Plays a campaign of several days without a person, by injecting mouse and text input into the
 * game's own screens, and checks after each finished day that the saved records agree with what
 * was seen on screen. BeforeFrame chooses the input for the coming frame: in a day's scene
 * DayPlayer acts, elsewhere a handler for the current screen makes at most one move per call.
 * AfterFrame then looks at the result, opens and closes day records as scenes change, and watches
 * for a stall. Both share the click, wait and progress fields, so they must alternate around each
 * frame. Fail or a reached goal sets over_, after which Finish prints the days, writes the summary
 * and returns the exit code.
 */
#include "bot/campaign_run.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "campaign/campaign_game.h"
#include "campaign/campaign_prepare.h"
#include "campaign/campaign_shop.h"
#include "campaign/counter.h"
#include "data/do.h"
#include "data/item.h"
#include "data/save_load.h"
#include "data/stage_item.h"
#include "engine/core/content.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "frontend/alert.h"
#include "player/player.h"
#include "tools/tool.h"
#include "tools/tool_recycler.h"

namespace deadlanes {

using engine::GameObject;
using engine::Input;
using engine::Vec2;

namespace {

// BeforeFrame skips this many calls after a release and after a scene change, so a handler does
// not judge a screen that has yet to react.
constexpr int kSettleFrames = 6;  // frames a screen gets to answer a click
// The twelfth press still goes out; the thirteenth attempt in a row on the same path is what fails
// the run.
constexpr int kSameClicks = 12;   // clicks on one control, the screen unchanged, before it gives up

// "Screen/Slots/Pet": the first segment is a root of the scene.
GameObject* Find(engine::World& world, const std::string& path) {
    // Without a slash, find gives npos, substr returns the whole string, and the root itself is
    // the answer. "Screen/Slots/Pet" looks up root "Screen" and then "Slots/Pet" below it.
    size_t slash = path.find('/');
    GameObject* root = world.Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->Find(path.substr(slash + 1));
}

// Accepts null, so the result of a Find can be passed in directly.
bool Visible(GameObject* o) {
    return o && o->activeInHierarchy();
}

// A panel can be hidden by switching off its Canvas while its object stays active, so both are
// tested. An object without a Canvas is judged by its active state alone.
bool CanvasShown(GameObject* o) {
    if (!Visible(o)) return false;
    auto* c = o->GetComponent<engine::ui::Canvas>();
    return !c || c->enabled();
}

// A missing object, an object without a Text and an empty label all give "", so callers can't tell
// them apart by the result.
std::string TextOf(engine::World& world, const std::string& path) {
    GameObject* o = Find(world, path);
    auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
    return t ? t->GetText() : "";
}

// The digits of "$12,345" as a number.
int Money(const std::string& text) {
    // Anything but a digit is skipped, a minus sign as well as commas and the dollar sign. No
    // digit at all gives -1, which keeps a missing label apart from a real "$0".
    long v = 0;
    bool any = false;
    for (char ch : text)
        if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            any = true;
            if (v > 1'000'000'000) break;
        }
    return any ? static_cast<int>(v) : -1;
}

// Both an empty name and "Init" stand for nothing here, so neither reaches the template lookup.
// The Item belongs to the shared template, so treat it as read-only.
Item* CatalogueItem(engine::World& world, const std::string& name) {
    if (name.empty() || name == "Init") return nullptr;
    GameObject* t = world.content().LoadTemplateQuietly("Items/" + name);
    return t ? t->GetComponent<Item>() : nullptr;
}

bool CarriesRecycler(const Item& item) {
    return item.gameObject()->GetComponent<ToolRecycler>() != nullptr;
}

// CheckDayRecords uses this to leave out purchases that are not expected among the owned items.
bool IsService(const std::string& name) {
    for (const char* s :
         {"Breakfast", "FirstAid", "StrengthTraining", "SpeedTraining", "KickTraining"})
        if (name == s) return true;
    return false;
}

// Fractions of a second are cut off, not rounded: 125.9 gives "2:05".
std::string Clock(double seconds) {
    int s = static_cast<int>(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

// The texts a person reads on a panel, joined.
std::string TextsUnder(GameObject* o, size_t most = 3) {
    // Walks the tree depth first and stops after `most` texts. With nothing found it returns "no
    // text", a value AnswerDialog compares against, so the two must change together.
    std::string out;
    size_t n = 0;
    std::vector<GameObject*> stack{o};
    while (!stack.empty() && n < most) {
        GameObject* at = stack.back();
        stack.pop_back();
        // Skipping an inactive object also skips its children, since they are pushed only further
        // down.
        if (!at || !at->activeInHierarchy()) continue;
        if (auto* t = at->GetComponent<engine::ui::Text>(); t && !t->GetText().empty()) {
            out += (out.empty() ? "\"" : " / \"") + t->GetText() + "\"";
            ++n;
        }
        // The stack hands back the last one pushed, so children go on in reverse to be read in
        // their own order.
        const auto& children = at->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out.empty() ? "no text" : out;
}

// Climbs from the object to its root and puts each name in front, which gives the same form of
// path that Find takes.
std::string PathOf(const GameObject* o) {
    std::string path;
    for (; o; o = o->parent()) path = o->name() + (path.empty() ? "" : "/" + path);
    return path;
}

// An object counts as within itself, since the test comes before the first step upward.
bool Within(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// The count is written only above one: {A: 2, B: 1} gives "A x2, B".
std::string Names(const std::map<std::string, int>& counts) {
    std::string out;
    for (auto& [name, n] : counts)
        out += (out.empty() ? "" : ", ") + name + (n > 1 ? " x" + std::to_string(n) : "");
    return out.empty() ? "-" : out;
}

// Empty names are dropped because the equipped list holds "" in the pet's place when there is no
// pet.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        if (!n.empty()) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "-" : out;
}

}  // namespace

// ordered_json keeps the keys in the order they are assigned, so the order of these lines is the
// order in the file.
std::string CampaignRunSummary::ToJson() const {
    nlohmann::ordered_json j;
    j["result"] = result;
    j["days"] = nlohmann::ordered_json::array();
    for (const CampaignRunDay& d : days) {
        nlohmann::ordered_json o;
        o["day"] = d.day;
        o["result"] = d.result;
        o["kills"] = d.kills;
        o["income"] = d.income;
        o["balance"] = d.balance;
        o["gold"] = d.gold;
        o["bought"] = d.bought;
        o["equipped"] = d.equipped;
        o["healthStart"] = d.healthStart;
        o["healthLowest"] = d.healthLowest;
        o["healthEnd"] = d.healthEnd;
        o["placed"] = nlohmann::ordered_json::object();
        for (auto& [name, n] : d.placed) o["placed"][name] = n;
        o["thrown"] = nlohmann::ordered_json::object();
        for (auto& [name, n] : d.thrown) o["thrown"][name] = n;
        // Two pairs that each begin with a string make an object in nlohmann's initializer form,
        // not an array, so "tools" can be added to it below.
        o["recycled"] = {{"count", d.recycled}, {"failures", d.recycleFailures}};
        o["recycled"]["tools"] = nlohmann::ordered_json::object();
        for (auto& [name, n] : d.recycledTools) o["recycled"]["tools"][name] = n;
        o["sawCuts"] = d.sawCuts;
        o["slowedZombies"] = d.slowedZombies;
        o["burned"] = d.burned;
        o["phonesFetched"] = d.phonesFetched;
        o["watchLooks"] = d.watchLooks;
        o["dayGameSeconds"] = d.dayGameSeconds;
        d.companionFire.WriteTo(o);
        o["companion"] = d.companion;
        o["companionSwitches"] = d.companionSwitches;
        o["knockdowns"] = d.knockdowns;
        o["maulings"] = d.maulings;
        o["charges"] = d.charges;
        o["bowled"] = d.bowled;
        // Written only for a day that began with the opening story; a reader has to accept a
        // missing key. The same goes for "failure" below.
        if (!d.story.empty()) o["story"] = d.story;
        o["goldenEggs"] = d.goldenEggs;
        j["days"].push_back(o);
    }
    j["gameSeconds"] = gameSeconds;
    j["wallSeconds"] = wallSeconds;
    if (!failure.empty()) j["failure"] = failure;
    return j.dump(2);
}

CampaignRun::CampaignRun(CampaignRunOptions options)
    : options_(std::move(options)), started_(std::chrono::steady_clock::now()) {
    // Descriptor 1 is standard output. Progress uses the answer to choose between one line it
    // rewrites and a log of separate lines.
    tty_ = ::isatty(1) != 0;
}

// Creates an empty day when there is none, so callers can write to it without a check. Don't hold
// the reference across BeginDay, which adds to the list.
CampaignRunDay& CampaignRun::Today() {
    if (summary_.days.empty()) summary_.days.emplace_back();
    return summary_.days.back();
}

// The first failure wins: once over_ is set later calls change nothing, so a follow-on error can't
// hide the cause. It only records the end; the caller still has to return.
void CampaignRun::Fail(const std::string& result, const std::string& why) {
    if (over_) return;
    summary_.result = result;
    summary_.failure = why;
    over_ = true;
}

// Restarts the stall timer that AfterFrame compares with stuckSeconds. It uses unscaled time, so
// the game's time scale does not stretch or shorten the limit.
void CampaignRun::MarkProgress(engine::World& world) {
    lastProgressAt_ = world.unscaledTime();
}

// A press now and the release on the next frame, at the control's centre; false when the
// control is not on the screen.
GameObject* CampaignRun::Covering(GameObject* control) const {
    // Returns whatever would take a pointer at the control's centre in its place, or null when the
    // way is free. A control without a RectTransform, or no event system, also gives null.
    auto* rt = control ? control->GetComponent<engine::ui::RectTransform>() : nullptr;
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    if (!rt || !events) return nullptr;
    // The same centre that Click presses, so the test and the press speak of the same point.
    GameObject* hit = events->RaycastObject(rt->screenRect().center());
    // Nothing there that takes a pointer (a label over the button) lets the click through too.
    if (!hit || Within(hit, control) || Within(control, hit)) return nullptr;
    return hit;
}

// Returns true only when a press was really injected, and callers count progress or purchases on
// that. The press is half the click: BeforeFrame sends the release on its next call and then waits
// for the screen to settle.
bool CampaignRun::Click(GameObject* target) {
    if (!Visible(target)) return false;
    auto* rt = target->GetComponent<engine::ui::RectTransform>();
    // A control whose rectangle has no width has no usable centre to press.
    if (!rt || rt->screenRect().width <= 0) return false;
    if (GameObject* cover = Covering(target)) {
        // Something is in front of it: a person sees the panel and does not click through it.
        GameObject* root = cover;
        while (root->parent()) root = root->parent();
        const std::string what = PathOf(cover);
        // A new cover starts the ten-second clock, and the same one lets it run on. A panel that
        // is just passing through therefore costs only some waiting.
        if (what != coveredBy_) {
            coveredBy_ = what;
            coveredSince_ = engine::World::Current() ? engine::World::Current()->unscaledTime() : 0;
        } else if (engine::World::Current() &&
                   engine::World::Current()->unscaledTime() - coveredSince_ > 10) {
            Fail("stuck", "the " + PathOf(target) + " control on the " +
                              engine::World::Current()->activeScene() + " screen is covered by " +
                              what + " (it reads " + TextsUnder(root) +
                              ") and the bot knows no answer to it; close it by hand or teach "
                              "the bot (src/bot/campaign_run.cpp) how a person answers it");
        }
        return false;
    }
    // The way is free, so a later cover starts its own ten seconds even if it is the same panel.
    coveredBy_.clear();
    // A person who clicks the same button again and again with nothing happening gives up.
    const std::string path = PathOf(target);
    // Counts presses on one path in a row. Pressing another control starts again at 1 and a scene
    // change sets it to 0, so A, A, B, A ends at 1 and not 3.
    sameClicks_ = path == lastClicked_ ? sameClicks_ + 1 : 1;
    lastClicked_ = path;
    if (sameClicks_ > kSameClicks) {
        engine::World* world = engine::World::Current();
        Fail("stuck", "the " + path + " control on the " +
                          (world ? world->activeScene() : std::string("current")) +
                          " screen does not answer: clicked " + std::to_string(kSameClicks) +
                          " times and the screen stayed as it was");
        return false;
    }
    // The point is kept because the release must land where the press did, even if the control
    // moves or goes away in between.
    clickAt_ = rt->screenRect().center();
    Input::InjectMouse(clickAt_, 1);
    clickPhase_ = 1;
    return true;
}

// The order of the checks matters: finish a click already begun, let the screen settle, wait out a
// fade, answer a dialog, and only then let the screen's handler act. A scene with no handler gets
// no input, and the stall timer in AfterFrame ends the run if it stays there.
void CampaignRun::BeforeFrame(engine::World& world) {
    if (over_) return;
    const bool inGame = world.activeScene() == "CampaignGame";
    // During a day the click and wait fields below are not used; DayPlayer gives its own input on
    // each frame, without settling pauses.
    if (inGame) {
        OnGame(world);
        return;
    }
    if (clickPhase_ == 1) {
        Input::InjectMouse(clickAt_, 0);
        clickPhase_ = 0;
        waitFrames_ = kSettleFrames;
        return;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    if (world.fadeOverlay().a > 0) return;  // on the way to another screen
    if (AnswerDialog(world)) return;
    const std::string& scene = world.activeScene();
    if (scene == "Main")
        OnMenu(world);
    else if (scene == "CampaignPrepare")
        OnPrepare(world);
    else if (scene == "CampaignFinish")
        OnFinish(world);
    else if (scene == "CampaignShop")
        OnShop(world);
}

// Returns true while a dialog stands in the way, even when this call could not click it, so
// BeforeFrame does not let the screen's handler act beneath it.
bool CampaignRun::AnswerDialog(engine::World& world) {
    // The dialogs the game puts over a screen, each with the answer a person gives to go on
    // playing: a message box is read and closed; an unreadable player file is started afresh
    // (its text stays kept for a report).
    struct Dialog {
        GameObject* panel;
        GameObject* answer;
    };
    std::vector<Dialog> dialogs;
    if (Alert* alert = Alert::Instance(); alert && alert->IsShown())
        dialogs.push_back({alert->gameObject(), alert->gameObject()->Find("Canvas/Box/Close")});
    if (GameObject* message = Find(world, "PlayerDataCheck/Message"); CanvasShown(message))
        dialogs.push_back({message, message->Find("Box/Reset")});
    // With no dialog left the count is cleared, so the same message appearing later gets its five
    // answers anew.
    if (dialogs.empty()) {
        dialogShown_.clear();
        dialogAnswers_ = 0;
        return false;
    }
    const Dialog& d = dialogs.back();  // the later one is drawn in front
    const std::string what = PathOf(d.panel);
    // Reads the box where there is one, so the report quotes the message itself rather than some
    // other text on the panel.
    const std::string text = TextsUnder(d.panel->Find("Box") ? d.panel->Find("Box") : d.panel, 1);
    if (what != dialogShown_) {
        dialogShown_ = what;
        dialogAnswers_ = 0;
    }
    // Five presses went out and the dialog still stands. This limit is reached before Click's own
    // limit of twelve, so the report can quote the dialog's text.
    if (dialogAnswers_ >= 5) {
        Fail("stuck", "the dialog " + what + " on the " + world.activeScene() + " screen (" + text +
                          ") does not close after " + std::to_string(dialogAnswers_) +
                          " answers; close it by hand, or look at what its button does");
        return true;
    }
    if (Click(d.answer)) {
        ++dialogAnswers_;
        const std::string label = TextsUnder(d.answer, 1);
        std::printf("autoplay: the %s screen shows %s; answered %s\n", world.activeScene().c_str(),
                    text.c_str(), label == "no text" ? d.answer->name().c_str() : label.c_str());
        std::fflush(stdout);
        // Answering counts as progress, but the limit of five keeps a dialog that won't close from
        // holding off the stall timer for good.
        MarkProgress(world);
    } else if (!Visible(d.answer)) {
        // Reached when the button is missing or hidden. A visible button that Click refused falls
        // through instead and is tried again on a later frame.
        Fail("stuck", "the dialog " + what + " on the " + world.activeScene() + " screen (" + text +
                          ") shows no button the bot can answer it with");
    }
    return true;
}

// Filling in the name takes several calls: click the field to focus it, type, wait, then press Ok.
// Each call works out the step from the state of the field.
void CampaignRun::OnMenu(engine::World& world) {
    if (Visible(Find(world, "Menu/NamingView"))) {
        GameObject* field = Find(world, "Menu/NamingView/Box/NameInput");
        auto* input = field ? field->GetComponent<engine::ui::InputField>() : nullptr;
        if (!input) return Fail("broken", "the naming form has no name field");
        if (input->text.empty() && !input->IsFocused()) {
            Click(field);
        } else if (input->text.empty() && !typedName_) {
            // Typed text goes to the focused field, so this waits until the click above has taken
            // effect. typedName_ keeps the name from being sent twice while the field has yet to
            // show it.
            Input::InjectText(options_.playerName);
            typedName_ = true;
            waitFrames_ = 2;
        } else if (!input->text.empty()) {
            Click(Find(world, "Menu/NamingView/Box/Ok"));
        }
        MarkProgress(world);
        return;
    }
    if (Visible(Find(world, "Menu/ConfirmView"))) {
        // Only asked when no campaign can be continued: start the new one.
        if (Click(Find(world, "Menu/ConfirmView/Yes"))) MarkProgress(world);
        return;
    }
    // A campaign that can be continued is preferred; a new one is started only when the Continue
    // button is not visible.
    GameObject* resume = Find(world, "Menu/MenuView/Buttons/Continue");
    if (Click(Visible(resume) ? resume : Find(world, "Menu/MenuView/Buttons/NewCampaign")))
        MarkProgress(world);
}

// Makes one move per call and works out the whole wish list again on the next, so it carries on
// correctly after a wait or a dialog. When each slot holds what is wanted, or the tries run out,
// it closes the list and presses Start.
void CampaignRun::OnPrepare(engine::World& world) {
    GameObject* screen = Find(world, "Screen");
    auto* prepare = screen ? screen->GetComponent<CampaignPrepare>() : nullptr;
    if (!prepare) return Fail("broken", "the prepare screen has no CampaignPrepare");
    if (prepare->started()) return;  // the loading canvas takes the day from here

    if (!equipDone_) {
        // The policy: the two dearest guns, the dearest melee weapon and suit it owns.
        const CampaignModel& c = DO::Campaign();
        std::vector<std::pair<int, std::string>> guns, melee, suits, pets;
        // The rows are the items the screen offers, and a row's object name is also its catalogue
        // name. A row with no catalogue entry is passed over.
        for (auto& ref : prepare->rows()) {
            GameObject* row = ref.get();
            Item* item = row ? CatalogueItem(world, row->name()) : nullptr;
            if (!item) continue;
            auto entry = std::make_pair(item->cost, row->name());
            if (item->type == ItemType::Weapon) guns.push_back(entry);
            // A recycler gets the highest possible price when the run should carry one, so the
            // sort puts it ahead of any dearer melee weapon.
            if (item->type == ItemType::MeleeWeapon)
                melee.push_back({options_.carryRecycler && CarriesRecycler(*item)
                                     ? std::numeric_limits<int>::max()
                                     : item->cost,
                                 row->name()});
            if (item->type == ItemType::Suit) suits.push_back(entry);
            // Fighters first, then by price.
            if (item->type == ItemType::Pet)
                pets.push_back(
                    {item->cost + (bot_companions::IsFighter(*item) ? 1000000 : 0), row->name()});
        }
        // Highest price first, and the stable sort keeps the screen's order among equals.
        // Neighbouring copies of a name are then dropped: A 500, A 500, B 300 leaves A, B, so the
        // second gun slot gets B rather than another A.
        auto dearest = [](std::vector<std::pair<int, std::string>>& list) {
            std::stable_sort(list.begin(), list.end(),
                             [](auto& a, auto& b) { return a.first > b.first; });
            list.erase(std::unique(list.begin(), list.end(),
                                   [](auto& a, auto& b) { return a.second == b.second; }),
                       list.end());
        };
        dearest(guns);
        dearest(melee);
        dearest(suits);
        // This has to come after the sort, which would undo any order set here. Only the first two
        // guns and the first suit are used afterwards.
        options_.gadgets.Arrange(guns);
        options_.gadgets.Arrange(suits);
        dearest(pets);
        // The companion this run plays with once it owns it, else the dearest it owns.
        std::string wantedPet = OwnedCompanion(*prepare, options_.companion);
        // With no pet to choose from, the wish becomes the current one, which the loop below reads
        // as nothing to do.
        if (wantedPet.empty()) wantedPet = pets.empty() ? c.pet : pets[0].second;
        // `now` refers into the live campaign record, while `name` is a copy of the wish. A slot
        // with no candidate wishes for what it already holds and is left alone.
        struct Want {
            const char* slot;
            std::string name;
            const std::string& now;
        } wants[] = {
            {"PrimaryWeapon", guns.size() > 0 ? guns[0].second : c.primaryWeapon, c.primaryWeapon},
            {"SecondaryWeapon", guns.size() > 1 ? guns[1].second : c.secondaryWeapon,
             c.secondaryWeapon},
            {"MeleeWeapon", melee.empty() ? c.meleeWeapon : melee[0].second, c.meleeWeapon},
            {"CombatSuit", suits.empty() ? c.suit : suits[0].second, c.suit},
            {"Pet", wantedPet, c.pet},
        };
        GameObject* list = Find(world, "Screen/ItemList");
        for (const Want& w : wants) {
            if (w.name.empty() || w.name == w.now) continue;
            // Counts each pass that finds a slot still wrong, scrolling passes included, over all
            // slots together. It is set back to 0 when the prepare screen opens again.
            if (++equipTries_ > 12) break;  // something refuses: start with what there is
            GameObject* slot = Find(world, std::string("Screen/Slots/") + w.slot);
            // The same list serves each slot, so being open is not enough: it must have been
            // opened for this slot, or the row would go into another one.
            if (!CanvasShown(list) || prepare->onSelectItemView.get() != slot) {
                Click(slot);
            } else {
                GameObject* row = nullptr;
                for (auto& ref : prepare->rows())
                    if (ref.get() && ref->name() == w.name && ref->activeSelf()) row = ref.get();
                // While the list is still scrolling nothing is clicked and the next pass looks
                // again. A missing row passes null to Click, which refuses it, and the pass still
                // counts as a try.
                if (!row || !ScrollIntoView(world, "Screen/ItemList/Panel/List/Viewport", row))
                    Click(row ? row->Find("Button") : nullptr);
            }
            MarkProgress(world);
            return;
        }
        // The list is closed first, and this returns without setting equipDone_, so a later call
        // checks the slots once more before Start.
        if (CanvasShown(list)) {
            Click(Find(world, "Screen/ItemList/Panel/Close"));
            return;
        }
        equipDone_ = true;
    }
    CampaignRunDay day;
    day.day = DO::Campaign().day;
    // Read from the record and not from the wish list, so an item the screen refused is not
    // reported as equipped.
    const CampaignModel& c = DO::Campaign();
    day.equipped = {c.primaryWeapon, c.secondaryWeapon, c.meleeWeapon, c.suit,
                    c.pet == "Init" ? "" : c.pet};
    // The day's scene is not open yet, so the record waits here until BeginDay takes it. It is
    // simply written again if Start needs another press.
    pendingDay_ = day;
    if (Click(Find(world, "Screen/Start"))) MarkProgress(world);
}

// Settles the figures of the current day. It is called on a loss, on leaving the day's scene and
// from Finish.
void CampaignRun::CloseDay(engine::World& world, bool lost) {
    // dayClosed_ lets only the first call through. A second would add the day's tools to
    // usedBefore_ again, and after a loss would replace the health of 0.
    if (dayClosed_ || summary_.days.empty()) return;
    dayClosed_ = true;
    CampaignRunDay& day = Today();
    day.healthEnd = lost ? 0.0f : DO::Campaign().playerHealth;
    day.healthLowest = std::min(day.healthLowest, day.healthEnd);
    // The figures live in player_, which BeginDay replaces with a new one, so they have to be
    // copied before the next day opens.
    player_.CopyFigures(day);
    bot_companions::CopyFigures(player_.companions(), day);
    day.recycledTools = player_.recycledTools();
    day.phonesFetched = player_.gadgets().phonesFetched();
    day.watchLooks = player_.gadgets().watchLooks();
    // Adds the day's tools to the totals for the run. The shop reads them to tell which kinds have
    // been tried, and BeginDay hands them to the next DayPlayer.
    for (const auto* used : {&day.placed, &day.thrown})
        for (auto& [name, n] : *used) usedBefore_[name] += n;
    day.dayGameSeconds = world.time() - dayStartedAt_;
}

// Pairs each recorded tool with one on the street and fails the run with a list of those left
// without a partner.
void CampaignRun::CheckStreet(engine::World& world) {
    // Every tool the record keeps on the street stands there again, where it was set down.
    std::vector<Tool*> standing;
    for (GameObject* root : world.Roots())
        if (Tool* tool = root->GetComponent<Tool>(); tool && tool->placed && root->activeSelf())
            standing.push_back(tool);
    std::string missing;
    for (const StageItem& item : DO::Campaign().stageItems) {
        // The name must match and x and y must each be within half a unit; z is not compared. A
        // record at (3.0, 1.0) accepts a tool at (3.4, 1.2) but not one at (3.6, 1.0).
        auto it = std::find_if(standing.begin(), standing.end(), [&item](Tool* t) {
            engine::Vec3 at = t->gameObject()->position();
            return Item::StripClone(t->gameObject()->name()) == item.name &&
                   std::fabs(at.x - item.pos.x) < 0.5f && std::fabs(at.y - item.pos.y) < 0.5f;
        });
        if (it != standing.end()) {
            // A matched tool is taken out, so two records at the same place need two tools there.
            standing.erase(it);
            continue;
        }
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s%s at (%.1f, %.1f)", missing.empty() ? "" : ", ",
                      item.name.c_str(), static_cast<double>(item.pos.x),
                      static_cast<double>(item.pos.y));
        missing += buf;
    }
    if (!missing.empty())
        Fail("broken", "day " + std::to_string(DO::Campaign().day) +
                           " began without tools its record keeps on the street: " + missing);
}

void CampaignRun::OnGame(engine::World& world) {
    // The player acts before anything is read, and does so even when there is no CampaignGame to
    // read from.
    player_.Step(world);
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    if (game->storyState != lastStoryState_) {  // the opening story moving on is progress
        lastStoryState_ = game->storyState;
        MarkProgress(world);
    }
    // BeginDay sets both to -1, so the first pass of a day differs and restarts the stall timer.
    // After that only a kill or a change of wave does.
    if (CampaignGame::zombieKillCount != lastKills_ || game->waveCount != lastWave_) {
        lastKills_ = CampaignGame::zombieKillCount;
        lastWave_ = game->waveCount;
        MarkProgress(world);
    }
    Today().kills = CampaignGame::zombieKillCount;
    // Lost: the character is dead and stays dead (an extra life takes the game elsewhere).
    if (game->isPlayerDead()) {
        // A negative value means no death seen yet. The first sight of it starts a three-second
        // wait, which leaves room for an extra life to take the game elsewhere before the run is
        // called lost.
        if (gameOverAt_ < 0) gameOverAt_ = world.unscaledTime();
        if (world.unscaledTime() - gameOverAt_ > 3) {
            Today().result = "gameover";
            summary_.result = "gameover";
            CloseDay(world, true);
            over_ = true;
        }
    }
}

// Lets the counter run out, notes the income it ends on and presses Continue.
void CampaignRun::OnFinish(engine::World& world) {
    GameObject* counterObject = Find(world, "Screen/Panel/Counter");
    auto* counter = counterObject ? counterObject->GetComponent<Counter>() : nullptr;
    if (counter && counter->onCount) {
        MarkProgress(world);  // counting is progress
        return;
    }
    if (world.unscaledTime() - sceneSince_ < 1) return;  // a moment to see the result
    // Read only once the counter has stopped, as it would show part of the sum before that. A
    // label without digits gives -1, and CheckDayRecords then skips the income.
    Today().income = Money(TextOf(world, "Screen/Panel/Counter"));
    if (Click(Find(world, "Screen/Panel/Continue"))) MarkProgress(world);
}

// Scrolls the list so the control shows inside its viewport; true while it is still scrolling.
bool CampaignRun::ScrollIntoView(engine::World& world, const std::string& viewportPath,
                                 GameObject* control) {
    // Gives one notch of the wheel per call, so callers come back for as long as it returns true.
    GameObject* vp = Find(world, viewportPath);
    auto* vpRect = vp ? vp->GetComponent<engine::ui::RectTransform>() : nullptr;
    auto* rt = control ? control->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!vpRect || !rt) return false;
    const engine::ui::Rect view = vpRect->screenRect();
    const Vec2 at = rt->screenRect().center();
    // The centre must lie at least four units inside the view. With a view from 100 to 500, a
    // centre at 104 passes and one at 502 calls for a scroll.
    if (at.y >= view.y + 4 && at.y <= view.yMax() - 4) return false;
    // The wheel acts on what lies under the pointer, so the pointer is put over the list first.
    Input::InjectMouseMove(view.center());
    // Toward the control by the same margin as the test above: a control whose middle sits in
    // the margin at the top is scrolled down to, not away from.
    Input::InjectScroll(Vec2{0, at.y < view.y + 4 ? -1.0f : 1.0f});
    waitFrames_ = 1;
    // After 200 notches in one visit to the screen it says it is done, and the caller clicks the
    // control where it stands. That keeps a row that can't be reached from scrolling on without
    // end.
    return ++scrolls_ < 200;
}

// Makes one move per call: put away what lies over the list, or buy the best thing that is
// affordable, or leave. Goal and scores are worked out anew on each call, because a purchase
// changes the balance and what is owned.
void CampaignRun::OnShop(engine::World& world) {
    GameObject* screen = Find(world, "Screen");
    auto* shop = screen ? screen->GetComponent<CampaignShop>() : nullptr;
    if (!shop) return Fail("broken", "the shop has no CampaignShop");
    // Read before the return below, so the label is still followed once the visit is finished.
    shownBalance_ = TextOf(world, "Screen/Balance/Value");
    if (shop->isFinished) return;
    if (CanvasShown(Find(world, "Screen/AskRating"))) {
        Click(Find(world, "Screen/AskRating/Panel/Later"));
        return;
    }
    if (Visible(Find(world, "Screen/Details"))) {
        Click(Find(world, "Screen/Details/Panel/Close"));
        return;
    }
    const CampaignModel& c = DO::Campaign();
    // A gun in either weapon slot counts as owned even when availableItems does not list it.
    auto owns = [&](const std::string& name) {
        return std::find(c.availableItems.begin(), c.availableItems.end(), name) !=
                   c.availableItems.end() ||
               name == c.primaryWeapon || name == c.secondaryWeapon;
    };
    // The policy, in order: heal when hurt, a better gun, a kind of tool never tried, a better
    // suit, a melee weapon, a defence for the street, training; never a gold pack. Only what
    // money buys now, and nothing but healing while it saves for a gun (below).
    auto score = [&](const CampaignShop::Row& r) -> int {
        Item* item = r.item.get();
        if (!item) return -1;
        const std::string name = item->CatalogueName();
        // 1000 is the mark that gets past the saving rule further down. With a maximum of 100, a
        // health of 55 scores 1000 and one of 60 scores -1, which can't be chosen.
        if (name == "FirstAid") return c.playerHealth < 0.6f * c.playerMaxHealth ? 1000 : -1;
        if (auto gadget = options_.gadgets.ShopScore(name, owns(name))) return *gadget;
        // 900 lies just above the highest score of a gun, so a hurt player eats first. At full
        // health, 300 puts it below training.
        if (name == "Breakfast") return c.playerHealth < c.playerMaxHealth ? 900 : 300;
        if (name == options_.companion) return 1000;  // before any gun
        switch (item->type) {
            case ItemType::Weapon:
                // The price orders guns within their band and the cap keeps them below 900: a cost
                // of 2,500 gives 825, and 9,900 or more gives 899. Suits and melee weapons use the
                // same sum from 700 and 600.
                return 800 + std::min(item->cost / 100, 99);
            case ItemType::Suit:
                return 700 + std::min(item->cost / 100, 99);
            case ItemType::MeleeWeapon:
                // The recycler it plays with is bought even while it saves for a gun.
                if (options_.carryRecycler && CarriesRecycler(*item)) return 1000;
                return 600 + std::min(item->cost / 100, 99);
            case ItemType::Tool: {
                // A kind of tool it has never had a go with is tried before more of the same:
                // the play-test covers every tool the shop sells.
                bool tried = usedBefore_.count(name) > 0 ||
                             std::find(c.availableItems.begin(), c.availableItems.end(), name) !=
                                 c.availableItems.end();
                // Owning one counts as tried even before it is used, so after the first purchase a
                // kind drops from 750, above suits, to 500, below melee weapons.
                return tried ? 500 : 750;
            }
            case ItemType::Pet:
                return bot_companions::ShopScore(*item, c, r.cost, options_.companion);
            case ItemType::Service:
                return 400;
            case ItemType::Gold:
                return -1;
        }
        return -1;
    };
    // Saving for a gun: the dearest gun for sale, dearer than any it owns, that the balance and
    // three more days like the last would pay for. Once chosen it is kept until bought (or no
    // longer sold), so a growing balance does not keep moving the goal further; while it is out
    // of reach, only first aid for a hurt player is bought.
    int ownedGun = 0;
    // The dearest owned gun among the shop's rows sets the floor: a gun at or below that price is
    // no goal worth saving for.
    for (const CampaignShop::Row& r : shop->rows())
        if (r.item.get() && r.item->type == ItemType::Weapon && owns(r.item->CatalogueName()))
            ownedGun = std::max(ownedGun, r.item->cost);
    // A day with a loss counts as no income, so it can't pull the reach below the balance.
    const int lastIncome = std::max(c.dayIncome + c.dayIncomeRewarded, 0);
    int goal = 0, kept = 0;
    std::string goalName;
    for (const CampaignShop::Row& r : shop->rows()) {
        if (r.outOfStock || r.moneyLocked || !r.item.get() || !r.view.get()) continue;
        if (r.item->type != ItemType::Weapon || r.cost <= ownedGun) continue;
        if (!Visible(r.view->Find("Action/MoneyButton"))) continue;  // bought in this visit
        // The earlier goal is still for sale, and its price is noted even if the balance has since
        // fallen too far for the reach test below.
        if (r.item->CatalogueName() == savingFor_) kept = r.cost;
        // With a balance of 1,000 and a last income of 500 the reach is 2,500: guns at 2,000 and
        // 2,400 qualify and the dearer one becomes the goal.
        if (r.cost <= c.balance + 3 * lastIncome && r.cost > goal) {
            goal = r.cost;
            goalName = r.item->CatalogueName();
        }
    }
    if (kept > 0) {
        goal = kept;
    } else {
        // Also forgets a goal that was bought or is no longer sold; the name becomes empty when no
        // gun is within reach.
        savingFor_ = goalName;
    }
    // Once the balance covers the gun this turns false, unless a companion is being saved for, and
    // the gun competes by its score like the rest.
    const bool saving = goal > c.balance || SavesForCompanion(*shop, options_.companion);
    const CampaignShop::Row* best = nullptr;
    int bestScore = -1;
    // Limits the purchase clicks of one visit to two more than buyMax. Beyond that nothing is
    // chosen, so the bot leaves the shop.
    if (shopClicks_ < shop->buyMax + 2) {
        for (const CampaignShop::Row& r : shop->rows()) {
            if (r.outOfStock || r.moneyLocked || r.cost > c.balance || !r.view.get()) continue;
            GameObject* money = r.view->Find("Action/MoneyButton");
            if (!Visible(money)) continue;  // bought in this visit
            int s = score(r);
            // While saving, only scores from 1000 up get through, such as first aid when badly
            // hurt, the wanted companion or the recycler, plus what BuysWhileSaving allows.
            if (saving && s < 1000 &&
                !bot_companions::BuysWhileSaving(*r.item, c, r.cost, options_.companion))
                continue;
            // Strictly greater, so the earlier row wins a tie, and a score of -1 can't beat the
            // starting value.
            if (s > bestScore) {
                bestScore = s;
                best = &r;
            }
        }
    }
    if (!best) {
        if (Click(Find(world, "Screen/Leave"))) MarkProgress(world);
        return;
    }
    GameObject* money = best->view->Find("Action/MoneyButton");
    // Nothing is bought while the list moves; a later call picks the best row again and finds it
    // further along.
    if (ScrollIntoView(world, "Screen/List/Viewport", money)) return;
    if (Click(money)) {
        ++shopClicks_;
        MarkProgress(world);
    }
}

// Loads both saved records and compares them with what the run saw. AfterFrame must fill in
// bought, balance and gold first. The mismatches are gathered in one text, so a single failure
// reports them all.
bool CampaignRun::CheckDayRecords() {
    CampaignRunDay& day = Today();
    SaveLoad::Reset();
    std::optional<CampaignModel> campaign;
    std::optional<PlayerModel> player;
    // A record that can't be parsed throws, and this turns it into a failure of the run instead of
    // ending the program. A record that is simply absent is caught just after.
    try {
        auto ct = SaveLoad::LoadString(DO::kCampaignRecord);
        auto pt = SaveLoad::LoadString(DO::kPlayerRecord);
        if (ct) campaign = CampaignModel::FromJson(*ct);
        if (pt) player = PlayerModel::FromJson(*pt);
    } catch (const std::exception& e) {
        Fail("broken", std::string("a saved record does not load: ") + e.what());
        return false;
    }
    if (!campaign || !player) {
        Fail("broken", "the campaign or player record was not saved");
        return false;
    }
    std::string why;
    // The save has already moved on to the next day: after day 3 it has to say 4.
    if (campaign->day != day.day + 1)
        why += " day " + std::to_string(campaign->day) + " saved, " + std::to_string(day.day + 1) +
               " expected;";
    // A negative income means that none was read from the finish screen, so there is nothing to
    // compare.
    if (day.income >= 0 && campaign->dayIncome + campaign->dayIncomeRewarded != day.income)
        why += " income " + std::to_string(campaign->dayIncome + campaign->dayIncomeRewarded) +
               " saved, the finish screen counted " + std::to_string(day.income) + ";";
    // Compares with the text the player saw, not with the number in memory, so a label that lags
    // behind the record is noticed too.
    if (Money(shownBalance_) != campaign->balance)
        why += " balance " + std::to_string(campaign->balance) + " saved, the shop showed " +
               shownBalance_ + ";";
    if (player->gold != day.gold) why += " gold differs;";
    for (const std::string& name : day.bought) {
        Item* item = CatalogueItem(*engine::World::Current(), name);
        // Services and gold packs are not looked for in availableItems, so their absence there is
        // no error.
        if (IsService(name) || (item && item->type == ItemType::Gold)) continue;
        if (std::find(campaign->availableItems.begin(), campaign->availableItems.end(), name) ==
            campaign->availableItems.end())
            why += " bought " + name + " is not among the owned items;";
    }
    if (!campaign->dayShoppingFinish) why += " the shop's visit is not marked as left;";
    if (!day.story.empty() && campaign->storyDone != 1)
        why += " the opening story was " + day.story + " but the record does not say it is done;";
    // The tools: what the day began with, less what it set down and threw, plus what the
    // recycler took back and the shop sold (a purchase may hold several units), is what the
    // record owns now.
    std::map<std::string, int> expected = toolsAtStart_;
    // A day that starts with 3 of a tool, sets down 2, gets 1 back from the recycler and buys a
    // pack of 5 should end with 3 - 2 + 1 + 5 = 7. A kind not owned at the start counts from 0.
    for (auto& [name, n] : day.placed) expected[name] -= n;
    for (auto& [name, n] : day.thrown)
        if (!GadgetBot::ThrowKeepsIt(name)) expected[name] -= n;  // a phone is picked up again
    for (auto& [name, n] : day.recycledTools) expected[name] += n;
    for (const std::string& name : day.bought)
        if (Item* item = CatalogueItem(*engine::World::Current(), name);
            item && item->type == ItemType::Tool)
            expected[name] += std::max(item->quantity, 0);
    for (auto& [name, n] : expected) {
        // availableItems holds one entry per unit, so the number of equal names is the number
        // owned.
        int owned = static_cast<int>(
            std::count(campaign->availableItems.begin(), campaign->availableItems.end(), name));
        if (owned != n)
            why += " " + std::to_string(owned) + " " + name + " owned, " + std::to_string(n) +
                   " expected (placed and thrown as the bar showed);";
    }
    if (!why.empty()) {
        Fail("broken", "after day " + std::to_string(day.day) + ":" + why);
        return false;
    }
    return true;
}

// A day's scene opens: its record as it begins, and fresh hands for its play.
void CampaignRun::BeginDay(engine::World& world) {
    // Release is called on the old player before it is overwritten, as its state is gone
    // afterwards.
    player_.Release();
    player_ = DayPlayer{};
    CampaignRunDay day = pendingDay_;
    day.day = DO::Campaign().day;
    // Empty when the day was not entered through the prepare screen, as when the story starts day
    // 1 again. The record then says what is equipped.
    if (day.equipped.empty()) {
        const CampaignModel& c = DO::Campaign();
        day.equipped = {c.primaryWeapon, c.secondaryWeapon, c.meleeWeapon, c.suit,
                        c.pet == "Init" ? "" : c.pet};
    }
    day.healthStart = day.healthLowest = DO::Campaign().playerHealth;
    // Counts the tools before any is used; CheckDayRecords starts its sum from these numbers.
    toolsAtStart_.clear();
    for (const std::string& name : DO::Campaign().availableItems)
        if (Item* item = CatalogueItem(world, name); item && item->type == ItemType::Tool)
            toolsAtStart_[name] += 1;
    summary_.days.push_back(day);
    pendingDay_ = CampaignRunDay{};
    // This and SetSkip below must follow the replacement of player_, which would wipe them.
    player_.SetUsedBefore(usedBefore_);
    dayStartedAt_ = world.time();
    gameFrames_ = 0;
    dayClosed_ = false;
    // No real count is -1, so the first look at the game counts as a change.
    lastKills_ = lastWave_ = -1;
    gameOverAt_ = -1;
    player_.story().SetSkip(options_.skipStory);
}

// Handles a scene change first, then the end of the story, then the readings of each frame and the
// stall timer. Returns true once the run is over, which tells the caller to stop.
bool CampaignRun::AfterFrame(engine::World& world) {
    summary_.gameSeconds = world.unscaledTime();
    summary_.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const std::string& now = world.activeScene();
    if (now != scene_) {
        // The old name is kept because the steps below depend on the pair: where the game came
        // from and where it is now.
        const std::string before = scene_;
        scene_ = now;
        sceneSince_ = world.unscaledTime();
        MarkProgress(world);
        lastClicked_.clear();
        sameClicks_ = 0;
        clickPhase_ = 0;
        waitFrames_ = kSettleFrames;
        // A scene may change between a press and its release. clickPhase_ was just cleared, so
        // BeforeFrame would not send the release and the button would stay down.
        Input::InjectMouse(clickAt_, 0);
        if (now == "CampaignGame") BeginDay(world);  // a new day, or the same again
        if (before == "CampaignGame") {
            // Closed before Release, so the figures are copied from the player while it is as the
            // day left it.
            CloseDay(world, false);
            player_.Release();
            // Leaving for any other scene does not mark the day as finished.
            if (now == "CampaignFinish" || now == "CampaignShop") {
                Today().result = "finished";
                Today().kills = CampaignGame::zombieKillCount;
                if (now == "CampaignShop") Today().income = -1;  // no finish screen to compare
            }
        }
        if (now == "CampaignShop") {
            shopClicks_ = 0;
            scrolls_ = 0;
        }
        // Leaving the shop for the prepare screen completes a day. The purchases and balances are
        // copied from the campaign first, because CheckDayRecords measures the saved records
        // against them.
        if (before == "CampaignShop" && now == "CampaignPrepare" && !summary_.days.empty()) {
            CampaignRunDay& day = Today();
            const CampaignModel& c = DO::Campaign();
            day.bought = c.dayShoppingItems;
            day.balance = c.balance;
            day.gold = DO::Player().gold;
            ++finishedDays_;
            CheckDayRecords();
            Progress(world, false);
        }
        if (now == "CampaignPrepare") {
            equipDone_ = false;
            equipTries_ = 0;
            scrolls_ = 0;
            // The over_ test keeps a failure just found by CheckDayRecords from being overwritten
            // with "finished".
            if (finishedDays_ >= options_.days && !over_) {
                summary_.result = "finished";
                over_ = true;
            }
        }
    }
    // The scene keeps its name across this reload, so the change test above does not see it and
    // the day has to be begun here.
    if (now == "CampaignGame" && player_.story().TakeEnded()) {
        // The opening story reloaded the scene for day 1: that is where the day begins.
        const std::string story = player_.story().Outcome();
        // The outcome was copied above because BeginDay replaces the player that holds it. The day
        // opened for the story is taken off the list, so day 1 is not listed twice.
        player_.Release();
        if (!summary_.days.empty()) summary_.days.pop_back();
        BeginDay(world);
        Today().story = story;
        MarkProgress(world);
    }
    // True from the story's first sight until it has an outcome. Health and street are left alone
    // meanwhile, since the day proper has not begun.
    const bool inStory = player_.story().seen() && player_.story().Outcome().empty();
    if (now == "CampaignGame" && !dayClosed_ && !inStory) {
        CampaignRunDay& day = Today();
        // A last bite takes the record below 0; the bar and the summary say 0.
        day.healthLowest = std::min(day.healthLowest, std::max(DO::Campaign().playerHealth, 0.0f));
        // The equality makes the check run once per day, on the third frame counted since
        // BeginDay, outside the story.
        if (++gameFrames_ == 3) CheckStreet(world);
    }
    // The balance as the shop shows it, read every frame: the last purchase of a visit starts
    // the fade to the next screen, and the label still shows during it.
    if (now == "CampaignShop") shownBalance_ = TextOf(world, "Screen/Balance/Value");
    // The over_ test spares a finished run. Anything that calls MarkProgress pushes this limit
    // back.
    if (!over_ && world.unscaledTime() - lastProgressAt_ > options_.stuckSeconds) {
        std::string why = "no progress on " + now + " for " +
                          std::to_string(static_cast<int>(options_.stuckSeconds)) +
                          " s of game time";
        CampaignGame* game = CampaignGame::Instance();
        // Inside a day the plain message is replaced by one that says how far the story or the
        // wave got and what still stands on the street.
        if (game && now == "CampaignGame" && game->storyState > 0)
            why = "the opening story made no progress (it stands at state " +
                  std::to_string(game->storyState) + ") for " +
                  std::to_string(static_cast<int>(options_.stuckSeconds)) +
                  " game seconds; left on the street: " + DescribeStreet(*game);
        else if (game && now == "CampaignGame")
            why = "wave " + std::to_string(game->waveCount) + "/" +
                  std::to_string(game->waveTotal) + " of day " + std::to_string(game->day) +
                  " made no progress (no kill, no new wave) for " +
                  std::to_string(static_cast<int>(options_.stuckSeconds)) +
                  " game seconds; left on the street: " + DescribeStreet(*game);
        Fail("stuck", why);
    }
    if (!over_) Progress(world, false);
    return over_;
}

// Prints one status line, at most each half second on a terminal or each ten seconds into a log.
// These are the run's game seconds, not wall time. `last` skips the wait.
void CampaignRun::Progress(engine::World& world, bool last) {
    if (!options_.progress) return;
    const double every = tty_ ? 0.5 : 10;
    if (!last && summary_.gameSeconds - lastPrintAt_ < every) return;
    lastPrintAt_ = summary_.gameSeconds;
    char buf[200];
    const CampaignModel& c = DO::Campaign();
    std::snprintf(buf, sizeof buf, "autoplay %s  day %d (%d of %d played)  %s  kills %d  $%d",
                  Clock(summary_.gameSeconds).c_str(), c.day, finishedDays_, options_.days,
                  world.activeScene().c_str(), CampaignGame::zombieKillCount.get(), c.balance);
    // The carriage return goes back over the same line, and padding to 78 columns covers the
    // remains of a longer one. The line break comes only with the last call, so the report after
    // it starts on a fresh line.
    if (tty_)
        std::printf("\r%-78s%s", buf, last ? "\n" : "");
    else
        std::printf("%s\n", buf);
    std::fflush(stdout);
}

// Ends the run in whatever state it is. Besides 0 it returns 2 when the summary can't be written,
// 3 for a stuck run and 4 for a broken one; a lost game or one cut short also gives 0.
int CampaignRun::Finish(engine::World& world) {
    // Settles a day that is still being played; for a day already closed it does nothing.
    CloseDay(world, false);
    player_.Release();
    if (!over_) summary_.result = "running";
    Progress(world, true);
    // An income of -1, meaning none was read, is printed as 0 here, while the JSON summary keeps
    // the -1.
    for (const CampaignRunDay& d : summary_.days)
        std::printf(
            "day %d  %-8s  kills %3d  health %.0f>%.0f>%.0f  %.0f s  income $%d  balance $%d  "
            "gold %d  bought %s  equipped %s  placed %s  thrown %s  recycled %d (%d broke)  "
            "saw cuts %d  slowed %d\n",
            d.day, d.result.c_str(), d.kills, static_cast<double>(d.healthStart),
            static_cast<double>(d.healthLowest), static_cast<double>(d.healthEnd), d.dayGameSeconds,
            std::max(d.income, 0), d.balance, d.gold, Joined(d.bought).c_str(),
            Joined(d.equipped).c_str(), Names(d.placed).c_str(), Names(d.thrown).c_str(),
            d.recycled, d.recycleFailures, d.sawCuts, d.slowedZombies);
    // The last figure is the speed against real time: 1,800 game seconds in 60 wall seconds print
    // as 30x. A wall time of zero prints 0 instead of dividing.
    std::printf("campaign run %s after %zu day%s: %.0f game s in %.1f wall s (%.0fx)\n",
                summary_.result.c_str(), summary_.days.size(), summary_.days.size() == 1 ? "" : "s",
                summary_.gameSeconds, summary_.wallSeconds,
                summary_.wallSeconds > 0 ? summary_.gameSeconds / summary_.wallSeconds : 0.0);
    if (!summary_.failure.empty())
        std::fprintf(stderr, "autoplay failed: %s\n", summary_.failure.c_str());
    if (!options_.summaryFile.empty()) {
        std::ofstream out(options_.summaryFile);
        out << summary_.ToJson() << "\n";
        // Tested after the write, so a file that could not be opened and a write that failed both
        // end here. This comes before the result codes, so 2 takes the place of 3 or 4.
        if (!out) {
            std::fprintf(stderr, "autoplay: could not write the summary to %s\n",
                         options_.summaryFile.c_str());
            return 2;
        }
    }
    if (summary_.result == "stuck") return 3;
    if (summary_.result == "broken") return 4;
    return 0;
}

}  // namespace deadlanes
