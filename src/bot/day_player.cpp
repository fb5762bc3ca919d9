#include "bot/day_player.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "player/pointer_view.h"
#include "tools/ground_saw.h"
#include "tools/spike_barrier.h"
#include "tools/tool.h"
#include "tools/tool_recycler.h"
#include "tools/turret.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

namespace deadlanes {

using engine::GameObject;
using engine::Input;
using engine::Key;
using engine::Vec2;
using engine::Vec3;

namespace {

// How the bot plays: distances in world units, times in frames of 1/60 s.
constexpr float kKeepAway = 2.2f;      // walks back when a zombie comes closer than this
constexpr float kFireRange = 13.0f;    // opens fire on zombies nearer than this
constexpr float kWalkOnBeyond = 9.0f;  // walks toward the zombies when the nearest is further
constexpr int kCloseInAfter = 600;     // frames of firing without a kill before it goes closer
constexpr float kCloseInTo = 3.0f;     // and how close it goes
constexpr int kKickEvery = 30;
constexpr int kRestBeforeWave = 90;  // frames of rest before it calls the next wave itself
constexpr int kMaxToolsPerRest = 2;
constexpr int kThrowEvery = 240;         // frames between two throws
constexpr float kThrowFrom = 4.0f;       // a zombie this far ahead, or further, is a throw's mark
constexpr float kThrowTo = 9.5f;         // and no further than this
constexpr int kRefusalsPerUnit = 7;      // refused confirms before it gives a unit up for the day
constexpr int kStepAsideFor = 40;        // frames it walks on (up the street) for a free spot
constexpr float kStreetEnd = 24.0f;      // it does not walk on past this x
constexpr float kStreetStart = -6.0f;    // nor back past this one
constexpr int kSwitchAimAfter = 240;     // frames of firing without a kill before it aims elsewhere
constexpr int kGiveUpReloadAfter = 360;  // frames of a reload before it takes the melee weapon
constexpr int kMeleeFor = 600;           // frames it keeps to the melee weapon at least
constexpr int kMeleeHurtFor = 120;       // unless hurt in them without a kill this long
constexpr float kTooClose = 0.6f;        // a zombie nearer than this may be inside its reach
constexpr int kStepAwayAfter = 240;      // frames without a kill before it steps away from it
constexpr int kStepAwayFor = 40;
constexpr float kArrivedWithin = 8.0f;  // a zombie this near has come along its lane
constexpr float kTrapAhead = 6.0f;      // traps go this far up the street from its post
constexpr int kLaneWalkFor = 300;       // frames it walks across the street for a lane at most
constexpr float kOnLane = 0.06f;        // how near the lane's ground it stops
constexpr int kStepBackFor = 300;       // frames it walks back to its post at most
constexpr float kTrapHoldFrom = 3.5f;   // it holds fire for a trap only for zombies further
constexpr int kTrapHoldAtMost = 300;    // frames of held fire before it shoots regardless
constexpr int kRecyclesPerDay = 3;
constexpr int kRecycleGiveUp = 900;  // frames a recycle may take from the walk to the result
const char* const kAimPoints[] = {"HeadRb", "CalfRb", "ChestRb", "LeftThighRb"};

// Set down to hurt or slow the zombies that walk into it.
bool IsTrap(const Tool& tool) {
    return tool.gameObject()->GetComponent<GroundSaw>() ||
           tool.gameObject()->GetComponent<SpikeBarrier>() || IsOpenAnimalTrap(tool);
}

float LaneGroundY(int lane) {
    const auto& lanes = Ground::groundColliders.get();
    if (lane < 0 || lane >= static_cast<int>(lanes.size())) return 0;
    GameObject* g = lanes[static_cast<size_t>(lane)].get();
    return g ? g->position().y : 0;
}

int CountOn(const std::vector<GameObject*>& bar, const std::string& name) {
    for (GameObject* button : bar)
        if (button->name() == name)
            if (GameObject* c = button->Find("Count"))
                if (auto* t = c->GetComponent<engine::ui::Text>(); t && !t->text.empty())
                    return std::atoi(t->text.c_str());
    return -1;
}

bool ScreenCentre(GameObject* o, Vec2& at) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* rt = o->GetComponent<engine::ui::RectTransform>();
    if (!rt || rt->screenRect().width <= 0) return false;
    at = rt->screenRect().center();
    return true;
}

// The gun a swap would take is loaded: swapping to one that is reloading as well only breaks
// off both reloads.
bool OtherGunIsReady(Player& player, Weapon* inHand) {
    Weapon* other = inHand == player.primaryWeapon.get() ? player.secondaryWeapon.get()
                                                         : player.primaryWeapon.get();
    return other && other != inHand && !other->onReload && other->ammo > 0;
}

}  // namespace

GameObject* DayPlayer::NearestZombie(CampaignGame& game, Player& player, float& distance) const {
    Vec3 me = player.gameObject()->position();
    GameObject* best = nullptr;
    distance = std::numeric_limits<float>::infinity();
    for (auto& ref : game.zombies) {
        Zombie* z = ref.get();
        if (!z || !z->gameObject()->activeInHierarchy()) continue;
        Body* body = z->body.get();
        if (body && body->isDead) continue;
        float d = z->gameObject()->position().x - me.x;
        float ad = std::fabs(d) + 0.3f * std::fabs(z->gameObject()->position().y - me.y);
        if (ad < distance) {
            distance = ad;
            best = z->gameObject();
        }
    }
    return best;
}

void DayPlayer::Aim(Vec3 worldPoint) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // A point the game reads back exactly, whatever the window's size.
    Vec2 at = PointerScreenPoint(*cam, worldPoint);
    if (at.x != mouse_.x || at.y != mouse_.y) {
        mouse_ = at;
        Input::InjectMouseMove(at);
    }
}

bool DayPlayer::OverUi(Vec3 worldPoint) const {
    engine::Camera* cam = engine::Camera::main();
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    if (!cam || !events) return false;
    Vec3 s = cam->WorldToScreenPoint(worldPoint);
    return events->IsPointerOverUi(Vec2(s.x, s.y));
}

bool DayPlayer::OutOfSight(GameObject& zombie) const {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    // Its chest past the edge of the view, with a little room: a player cannot point at it.
    GameObject* chest = zombie.FindDeep("ChestRb");
    const float x = (chest ? chest : &zombie)->position().x;
    return std::fabs(x - cam->center().x) > cam->halfExtents().x - 0.3f;
}

void DayPlayer::WalkAlong(Vec2 way) {
    HoldKey(Key::D, walkingOn_, way.x > 0.15f);
    HoldKey(Key::A, walkingBack_, way.x < -0.15f);
    HoldKey(Key::W, walkingUp_, way.y > 0.08f);
    HoldKey(Key::S, walkingDown_, way.y < -0.08f);
    if (mouseDown_) {
        Input::InjectMouseButton(0, false);
        mouseDown_ = false;
    }
}

void DayPlayer::HoldKey(Key key, bool& held, bool down) {
    if (held == down) return;
    held = down;
    if (down)
        Input::InjectKeyDown(key);
    else
        Input::InjectKeyUp(key);
}

void DayPlayer::Tap(Key key) {
    Input::InjectKeyDown(key);
    Input::InjectKeyUp(key);
}

// A click as a hand makes it: the button goes down on this frame and up on the next. (Down and
// up in one frame is a click as well, but then the tool a bar button chooses sees the same
// press as a tap on the street, and a release and a press in one frame never reach the button.)
void DayPlayer::Click(Vec2 screen) {
    mouse_ = screen;
    Input::InjectMouse(screen, 1);
    releaseAt_ = screen;
    releasePending_ = true;
}

bool DayPlayer::AnswerTurretPanel(engine::World& world) {
    for (Turret* turret : world.FindObjectsOfType<Turret>()) {
        if (!turret->PanelOpen()) continue;
        // The dearest gun the panel offers goes on; with none, the panel's cancel.
        engine::GameObject* best = nullptr;
        int bestCost = -1;
        for (engine::GameObject* row : turret->Rows()) {
            Item* item = CampaignGame::itemCache.Find(row->name());
            int cost = item ? item->cost : 0;
            if (cost > bestCost) {
                bestCost = cost;
                best = row;
            }
        }
        engine::ui::Button* cancel = turret->cancelButton.get();
        engine::GameObject* target = best ? best : (cancel ? cancel->gameObject() : nullptr);
        auto* rt = target ? target->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rt || rt->screenRect().width <= 0) return true;  // laid out next frame
        Click(rt->screenRect().center());
        return true;
    }
    return false;
}

void DayPlayer::Release() {
    story_.Release();
    HoldKey(Key::A, walkingBack_, false);
    HoldKey(Key::D, walkingOn_, false);
    HoldKey(Key::W, walkingUp_, false);
    HoldKey(Key::S, walkingDown_, false);
    if (mouseDown_) Input::InjectMouseButton(0, false);
    mouseDown_ = false;
    if (releasePending_) Input::InjectMouse(releaseAt_, 0);
    releasePending_ = false;
}

std::string DescribeStreet(CampaignGame& game, int most) {
    std::string text;
    int shown = 0, live = 0;
    char buf[240];
    for (auto& ref : game.zombies) {
        Zombie* z = ref.get();
        if (!z) continue;
        ++live;
        if (shown == most) continue;
        ++shown;
        GameObject* o = z->gameObject();
        Body* body = z->body.get();
        Vec3 at = o->position();
        std::string kind = o->name();
        for (size_t cut;
             (cut = kind.rfind("(Clone)")) != std::string::npos && cut + 7 == kind.size();)
            kind.erase(cut);
        std::string state;
        auto add = [&state](const std::string& s) { state += (state.empty() ? "" : ", ") + s; };
        if (z->animator.get()) add("playing " + z->animator->GetCurrentStateName());
        if (!o->activeInHierarchy()) add("inactive");
        if (body && body->isDead) add("dead");
        if (!z->isMoveable) add("cannot move");
        if (!z->isStandable) add("down");
        if (z->isResting) add("resting");
        if (z->isBurning) add("burning");
        if (z->isTouchPlayer) add("touching the player");
        if (z->tmpTarget.get()) add("lured");
        if (engine::Rigidbody* rb = z->rb.get()) {
            Vec2 v = rb->velocity();
            char vb[64];
            std::snprintf(vb, sizeof vb, "velocity (%.2f, %.2f)", static_cast<double>(v.x),
                          static_cast<double>(v.y));
            add(vb);
        }
        std::snprintf(buf, sizeof buf, "%s%s at (%.1f, %.1f): %s", shown == 1 ? "" : "; ",
                      kind.c_str(), static_cast<double>(at.x), static_cast<double>(at.y),
                      state.empty() ? "no state" : state.c_str());
        text += buf;
    }
    if (live == 0) return "no zombie on the street";
    if (live > shown) text += "; and " + std::to_string(live - shown) + " more";
    if (Player* p = game.player.get()) {
        Vec3 at = p->gameObject()->position();
        std::snprintf(buf, sizeof buf, "; the player at (%.1f, %.1f)", static_cast<double>(at.x),
                      static_cast<double>(at.y));
        text += buf;
    }
    return text;
}

// The tool buttons of the bar as the screen shows them: name, the count under it, and whether
// the item is thrown (a grenade, a banana) or set down. Companions are switched, not used.
std::vector<DayPlayer::BarItem> DayPlayer::ReadBar(CampaignGame& game) const {
    std::vector<BarItem> items;
    GameObject* bar = game.itemListView.get();
    if (!bar) return items;
    for (GameObject* button : bar->children()) {
        if (!button->activeInHierarchy()) continue;
        const std::string& name = button->name();
        if (name == "Smartwatch" || !CampaignGame::itemCache.contains(name)) continue;
        Item* item = CampaignGame::itemCache.Find(name);
        if (!item || item->type != ItemType::Tool) continue;
        GameObject* countObject = button->Find("Count");
        auto* text = countObject ? countObject->GetComponent<engine::ui::Text>() : nullptr;
        if (!text || text->text.empty()) continue;
        items.push_back({button, name, std::atoi(text->text.c_str()), ItemBar::IsThrowable(item)});
    }
    return items;
}

int DayPlayer::UsedSoFar(const std::string& name) const {
    int n = 0;
    for (const auto* m : {&usedBefore_, &placed_, &thrown_})
        if (auto it = m->find(name); it != m->end()) n += it->second;
    return n;
}

const DayPlayer::BarItem* DayPlayer::Choose(const std::vector<BarItem>& bar, bool resting,
                                            bool wantThrow) const {
    const BarItem* best = nullptr;
    for (const BarItem& item : bar) {
        if (item.count <= 0 || item.thrown != wantThrow || (resting && item.thrown)) continue;
        if (auto it = refusedToday_.find(item.name);
            it != refusedToday_.end() && it->second >= item.count)
            continue;
        if (!best || UsedSoFar(item.name) < UsedSoFar(best->name)) best = &item;
    }
    return best;
}

// A confirm while the gun in hand reloads is refused, and so is a choice while the last item is
// still on its way: it waits for free hands.
bool DayPlayer::ReadyToUse(Player& player) const {
    Weapon* weapon = player.weapon.get();
    return !player.isPlacingItem && !player.placingTool.get() && !(weapon && weapon->onReload);
}

bool DayPlayer::StartUse(CampaignGame&, Player& player, const BarItem& item) {
    Vec2 at;
    if (!ReadyToUse(player) || !ScreenCentre(item.button, at)) return false;
    use_ = Use{};
    use_.name = item.name;
    use_.thrown = item.thrown;
    use_.countBefore = item.count;
    if (mouseDown_) {
        // Firing: the finger comes off the trigger first.
        Input::InjectMouseButton(0, false);
        mouseDown_ = false;
        use_.phase = Use::kReleasing;
        return true;
    }
    Click(at);
    use_.phase = Use::kChosen;
    return true;
}

void DayPlayer::Cancel() {
    Tap(Key::Backspace);
    use_ = Use{};
    lastUseEndFrame_ = frame_;
}

bool DayPlayer::GoOnWithUse(CampaignGame& game, Player& player) {
    if (use_.phase == Use::kNone) return false;
    ++use_.frames;
    GameObject* confirmView = game.toolsConfirmView.get();
    GameObject* confirm = confirmView ? confirmView->Find("Confirm") : nullptr;
    Vec2 at;
    const bool confirmShown = ScreenCentre(confirm, at);
    Weapon* weapon = player.weapon.get();
    switch (use_.phase) {
        case Use::kReleasing: {
            for (const BarItem& item : ReadBar(game))
                if (item.name == use_.name && item.count > 0 && ScreenCentre(item.button, at)) {
                    Click(at);
                    use_.phase = Use::kChosen;
                    use_.frames = 0;
                    return true;
                }
            use_ = Use{};
            return false;
        }
        case Use::kChosen:
            if (!confirmShown) {
                // The bar did not answer (the fail sound of an empty button), or the ghost came
                // without its confirm control: on with the fight, the ghost taken back.
                if (use_.frames > 30) {
                    if (player.placingTool.get()) {
                        Cancel();
                    } else {
                        use_ = Use{};
                        lastUseEndFrame_ = frame_;
                    }
                }
                return use_.phase != Use::kNone;
            }
            if (weapon && weapon->onReload) {
                // A confirm now would be refused: the reload ends first.
                if (use_.frames > 300) Cancel();
                return true;
            }
            if (use_.frames < 4) return true;  // a look at the ghost first
            Click(at);
            use_.phase = Use::kConfirmed;
            use_.frames = 0;
            return true;
        case Use::kConfirmed: {
            if (use_.frames < 3) return true;
            if (!confirmShown) {
                // The confirm control is gone and the bar is back: the item is on its way.
                (use_.thrown ? thrown_ : placed_)[use_.name] += 1;
                if (!use_.thrown) ++toolsPlaced_;
                // Back from what it set down, so the zombies meet it before they meet the bot.
                if (!use_.thrown) backUntil_ = frame_ + kStepBackFor;
                if (use_.thrown) lastThrowFrame_ = frame_;
                use_ = Use{};
                lastUseEndFrame_ = frame_;
                return false;
            }
            // Refused: the spot is taken (or the hands were busy after all).
            if (use_.thrown || ++use_.tries >= kRefusalsPerUnit) {
                if (!use_.thrown) refusedToday_[use_.name] += 1;
                Cancel();
                return false;
            }
            // Further up the street, where the zombies come from, so the tools stand in their way
            // rather than behind the player.
            use_.phase = Use::kStepping;
            use_.frames = 0;
            stepAwayOn_ = player.gameObject()->position().x < kStreetEnd - 2;
            return true;
        }
        case Use::kStepping:
            // A few steps for a free spot, the ghost following.
            HoldKey(Key::A, walkingBack_, !stepAwayOn_ && use_.frames <= kStepAsideFor);
            HoldKey(Key::D, walkingOn_, stepAwayOn_ && use_.frames <= kStepAsideFor);
            if (use_.frames > kStepAsideFor + 6) {
                use_.phase = Use::kChosen;
                use_.frames = 0;
            }
            return true;
        case Use::kNone:
            break;
    }
    return false;
}

// A key that names one object for the whole day: an address is reused by the next object made
// after one is gone (and which one depends on the heap), its handle is not.
template <class T>
uint64_t DayKey(T* object) {
    engine::Handle h = engine::Ref<T>(object).handle();
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
}

void DayPlayer::Watch(CampaignGame& game, Player& player) {
    Vec3 me = player.gameObject()->position();
    for (auto& ref : game.zombies) {
        Zombie* z = ref.get();
        if (!z || !z->gameObject()->activeInHierarchy() || (z->body && z->body->isDead)) continue;
        Vec3 at = z->gameObject()->position();
        if (z->spikeCount > 0) slowed_.insert(DayKey(z));
        if (std::fabs(at.x - me.x) < kArrivedWithin && arrived_.insert(DayKey(z)).second)
            if (int lane = Ground::NearestLane(at.y); lane >= 0) ++arrivals_[lane];
    }
    if (frame_ % 5 != 0) return;
    // A cut sets the saw's rest on: each new rest seen is a cut.
    for (GameObject* root : game.gameObject()->world().Roots()) {
        GroundSaw* saw = root->activeSelf() ? root->GetComponent<GroundSaw>() : nullptr;
        if (!saw) continue;
        auto [it, fresh] = sawActiveAt_.try_emplace(DayKey(saw), saw->activeAt);
        if (!fresh && saw->activeAt > it->second) ++sawCuts_;
        it->second = saw->activeAt;
    }
}

float DayPlayer::FreeSpot(CampaignGame& game, float x, int lane) const {
    // Not on a tool that stands there already: the street's next day would take one of the two
    // off (back into the bar) as overlapping.
    for (int tries = 0; tries < 6; ++tries) {
        bool taken = false;
        for (GameObject* root : game.gameObject()->world().Roots()) {
            Tool* tool = root->activeSelf() ? root->GetComponent<Tool>() : nullptr;
            if (!tool || !tool->placed) continue;
            const Vec3 at = root->position();
            if (Ground::NearestLane(at.y) == lane && std::fabs(at.x - x - 0.2f) < 0.7f)
                taken = true;
        }
        if (!taken) break;
        x -= 0.8f;
    }
    return x;
}

int DayPlayer::ArrivalLane() const {
    int best = -1, most = 0;
    for (auto& [lane, n] : arrivals_)
        if (n > most) {
            most = n;
            best = lane;
        }
    return best;
}

bool DayPlayer::GoToLane(Player& player, int lane) {
    const float dy = LaneGroundY(lane) - player.gameObject()->position().y;
    const bool go = lane >= 0 && std::fabs(dy) > kOnLane && ++laneFrames_ < kLaneWalkFor;
    HoldKey(Key::W, walkingUp_, go && dy > 0);
    HoldKey(Key::S, walkingDown_, go && dy < 0);
    return go;
}

bool DayPlayer::TrapAhead(Player& player, GameObject* zombie, float& trapX) const {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return false;
    const Vec3 me = player.gameObject()->position();
    const float meX = me.x;
    const Vec3 z = zombie->position();
    // Closing in, zombies step onto the bot's lane: a trap there is in their way too.
    const int lane = Ground::NearestLane(z.y), mine = Ground::NearestLane(me.y);
    bool any = false;
    for (GameObject* root : game->gameObject()->world().Roots()) {
        Tool* tool = root->activeSelf() ? root->GetComponent<Tool>() : nullptr;
        if (!tool || !tool->placed || !IsTrap(*tool)) continue;
        Vec3 at = root->position();
        const int on = Ground::NearestLane(at.y);
        if ((on != lane && on != mine) || at.x < meX - 0.3f || at.x > z.x - 0.3f) continue;
        trapX = any ? std::max(trapX, at.x) : at.x;
        any = true;
    }
    return any;
}

ToolRecycler* DayPlayer::CarriedRecycler(Player& player) const {
    if (MeleeWeapon* melee = player.meleeWeapon.get())
        if (auto* r = melee->gameObject()->GetComponent<ToolRecycler>()) return r;
    PlayerBody* body = player.body.get();
    GameObject* holder = body ? body->meleeWeaponHolder.get() : nullptr;
    return holder ? holder->GetComponentInChildren<ToolRecycler>(true) : nullptr;
}

bool DayPlayer::Recycle(CampaignGame& game, Player& player) {
    if (recyclePhase_ == RecyclePhase::kNone) return false;
    ToolRecycler* recycler = CarriedRecycler(player);
    auto finish = [&] {
        HoldKey(Key::A, walkingBack_, false);
        HoldKey(Key::D, walkingOn_, false);
        HoldKey(Key::W, walkingUp_, false);
        HoldKey(Key::S, walkingDown_, false);
        recyclePhase_ = RecyclePhase::kNone;
        recycleTarget_ = nullptr;
        // The gun again, as soon as the hands are free (the bend may still be going on).
        if (!player.weapon.get()) gunBackAfterRecycle_ = true;
        lastUseEndFrame_ = frame_;
        return false;
    };
    float near = 0;
    const bool pressed = NearestZombie(game, player, near) && near < kKeepAway * 2;
    if (!recycler || ++recycleFrames_ > kRecycleGiveUp ||
        (pressed && recyclePhase_ != RecyclePhase::kPressed))
        return finish();
    Tool* target = recycleTarget_.get();
    switch (recyclePhase_) {
        case RecyclePhase::kTakeMelee:
            if (player.weapon.get()) {
                if (frame_ - lastSwapFrame_ > 20 && !player.isPlacingItem) {
                    Tap(Key::E);
                    lastSwapFrame_ = frame_;
                }
                return true;
            }
            recyclePhase_ = RecyclePhase::kWalk;
            return true;
        case RecyclePhase::kWalk: {
            if (!target || !target->placed) return finish();
            // Over the tool, the search circle on it.
            Vec3 me = player.gameObject()->position();
            Vec3 at = target->gameObject()->position();
            const float dx = at.x - me.x, dy = at.y - 0.1f - me.y;
            HoldKey(Key::D, walkingOn_, dx > 0.12f);
            HoldKey(Key::A, walkingBack_, dx < -0.12f);
            HoldKey(Key::W, walkingUp_, dy > kOnLane);
            HoldKey(Key::S, walkingDown_, dy < -kOnLane);
            engine::ui::Canvas* button = recycler->buttonUiInstance.get();
            if (recycler->selectedTool.get() == target && button && button->enabled()) {
                HoldKey(Key::A, walkingBack_, false);
                HoldKey(Key::D, walkingOn_, false);
                HoldKey(Key::W, walkingUp_, false);
                HoldKey(Key::S, walkingDown_, false);
                recycleName_ = target->ItemName();
                GameObject* bar = game.itemListView.get();
                recycleCountBefore_ = bar ? CountOn(bar->children(), recycleName_) : -1;
                Tap(Key::F);
                recyclePhase_ = RecyclePhase::kPressed;
                recycleFrames_ = std::min(recycleFrames_, kRecycleGiveUp - 400);
            }
            return true;
        }
        case RecyclePhase::kPressed: {
            if (recycler->Recycling() || player.isPlacingItem) return true;
            GameObject* bar = game.itemListView.get();
            const int now = bar ? CountOn(bar->children(), recycleName_) : -1;
            if (now > recycleCountBefore_) {
                ++recycled_;
                recycledTools_[recycleName_] += 1;
            } else
                ++recycleFailures_;
            return finish();
        }
        case RecyclePhase::kNone:
            break;
    }
    return false;
}

// Between waves: let go (or step back from the tool just set down), reload, set a tool down,
// then call the wave.
void DayPlayer::BetweenWaves(engine::World& world, CampaignGame& game, Player& player,
                             Weapon* weapon, Vec3 me, const BotHands& hands) {
    if (restFrames_ == 0) restPost_ = me.x;
    const bool stepBack = frame_ < backUntil_ && me.x > restPost_ && me.x > kStreetStart;
    HoldKey(Key::A, walkingBack_, stepBack);
    HoldKey(Key::D, walkingOn_, walkingToSpot_);
    if (mouseDown_) {
        Input::InjectMouseButton(0, false);
        mouseDown_ = false;
    }
    ++restFrames_;
    if (weapon && !weapon->onReload && weapon->ammo < weapon->capacity &&
        frame_ - lastReloadFrame_ > 60) {
        Tap(Key::R);
        lastReloadFrame_ = frame_;
    }
    if (stepBack) return;
    // The phone picked up again, a look at the watch.
    if (gadgets_.BetweenWaves(game, player, restFrames_, hands)) return;
    // Once a day the companion's button: off, and on again.
    if (restFrames_ >= 20 && ReadyToUse(player) &&
        companions_.Step(game, [this](Vec2 at) { Click(at); }))
        return;
    // Set a tool down on the lane the zombies came along, in their way, once the gun is
    // loaded.
    if (restFrames_ >= 30 && toolTriesThisRest_ < kMaxToolsPerRest &&
        frame_ - lastUseEndFrame_ > 45 && ReadyToUse(player) &&
        (!weapon || weapon->ammo >= weapon->capacity)) {
        std::vector<BarItem> bar = ReadBar(game);
        if (const BarItem* tool = Choose(bar, true, false)) {
            // Up the street, where the zombies still keep to their lanes, on the lane most
            // of them came along.
            const float spot =
                FreeSpot(game, std::min(restPost_ + kTrapAhead, kStreetEnd), ArrivalLane());
            const bool walk = me.x < spot - 0.1f && laneFrames_ < kLaneWalkFor;
            HoldKey(Key::D, walkingOn_, walk);
            walkingToSpot_ = walk;
            if (GoToLane(player, ArrivalLane()) || walk) {
                if (walk) ++laneFrames_;
                return;
            }
            laneFrames_ = 0;
            ++toolTriesThisRest_;
            if (StartUse(game, player, *tool)) return;
        } else {
            toolTriesThisRest_ = kMaxToolsPerRest;  // nothing to set down
            // The bar has run out: a tool standing on the street goes back into it, to be
            // set down again where the zombies come.
            Tool* nearest = nullptr;
            float best = std::numeric_limits<float>::infinity();
            if (CarriedRecycler(player) && !recycledThisRest_ && game.waveCount < game.waveTotal &&
                recycled_ + recycleFailures_ < kRecyclesPerDay &&
                recycleTries_ < 2 * kRecyclesPerDay)
                for (GameObject* root : world.Roots()) {
                    Tool* t = root->activeSelf() ? root->GetComponent<Tool>() : nullptr;
                    if (!t || !t->placed || t->onPlace) continue;
                    float d =
                        std::fabs(root->position().x - me.x) + std::fabs(root->position().y - me.y);
                    if (d < best) {
                        best = d;
                        nearest = t;
                    }
                }
            if (nearest) {
                recycledThisRest_ = true;
                ++recycleTries_;
                recycleTarget_ = nearest;
                recycleFrames_ = 0;
                recyclePhase_ = RecyclePhase::kTakeMelee;
                return;
            }
        }
    }
    bool placingDone = toolTriesThisRest_ >= kMaxToolsPerRest || restFrames_ > 600;
    bool ready = (!weapon || !weapon->onReload) && placingDone && !player.isPlacingItem;
    if (game.isWaveCleared && restFrames_ > kRestBeforeWave && ready &&
        frame_ - lastWaveKeyFrame_ > 60) {
        Tap(Key::Tab);
        lastWaveKeyFrame_ = frame_;
    }
}

// Throw at the zombies coming on: a grenade at a group (or the last wave, or one never
// thrown yet), the banana when hurt (it heals) or when it was never thrown.
bool DayPlayer::ThrowAtTheZombiesAhead(CampaignGame& game, Player& player, Vec3 me,
                                       float distance) {
    if (frame_ - lastThrowFrame_ > kThrowEvery && frame_ - lastUseEndFrame_ > 30 &&
        ReadyToUse(player)) {
        int ahead = 0;
        float nearestAhead = std::numeric_limits<float>::infinity();
        for (auto& ref : game.zombies) {
            Zombie* z = ref.get();
            if (!z || !z->gameObject()->activeInHierarchy() || (z->body && z->body->isDead))
                continue;
            float zx = z->gameObject()->position().x - me.x;
            if (zx >= kThrowFrom && zx <= kThrowTo) {
                ++ahead;
                nearestAhead = std::min(nearestAhead, zx);
            }
        }
        // Not with one at arm's length: the throw takes both hands for a moment.
        if (ahead > 0 && distance >= kThrowFrom - 1.5f) {
            const CampaignModel& c = DO::Campaign();
            const bool hurt = c.playerHealth < 0.7f * c.playerMaxHealth;
            const bool lastWave = game.waveCount >= game.waveTotal;
            std::vector<BarItem> bar = ReadBar(game);
            std::erase_if(bar, [&](const BarItem& item) {
                if (!item.thrown || FireWatch::WaitsForCrowd(item.name, game, me)) return true;
                if (item.name == "Cellphone") return !GadgetBot::ThrowPhoneNow(ahead);
                if (UsedSoFar(item.name) == 0) return false;
                if (item.name == "Banana") return !hurt && ahead < 3;
                return ahead < 2 && !lastWave;
            });
            if (const BarItem* item = Choose(bar, false, true))
                if (StartUse(game, player, *item)) {
                    lastThrowFrame_ = frame_;
                    return true;
                }
        }
    }
    return false;
}

void DayPlayer::Step(engine::World& world) {
    ++frame_;
    droneWatch_.Step(world);
    if (story_.Step(world)) return;
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    if (!player) player = Player::Instance();
    if (!game || !player || player->isDead || game->finished) {
        Release();
        return;
    }
    if (engine::Time::timeScale() == 0) {  // paused (a menu, a tool's own panel)
        if (releasePending_) {
            Input::InjectMouse(releaseAt_, 0);
            releasePending_ = false;
            return;
        }
        if (AnswerTurretPanel(world)) return;
        Release();
        return;
    }

    if (releasePending_) {
        Input::InjectMouse(releaseAt_, 0);
        releasePending_ = false;
        return;
    }

    // A ghost it did not choose (or one left over) is taken back after a moment.
    if (Tool* ghost = player->placingTool.get();
        use_.phase == Use::kNone && ghost && ghost->onPlace) {
        if (++strayGhostFrames_ > 60) {
            Cancel();
            strayGhostFrames_ = 0;
        }
    } else {
        strayGhostFrames_ = 0;
    }

    Watch(*game, *player);
    const BotHands hands{[this](int x, int y) {
                             HoldKey(Key::A, walkingBack_, x < 0);
                             HoldKey(Key::D, walkingOn_, x > 0);
                             HoldKey(Key::S, walkingDown_, y < 0);
                             HoldKey(Key::W, walkingUp_, y > 0);
                         },
                         [this](Vec2 at) { Click(at); }};
    // A look at the watch begun before the wave came is finished (and the watch closed) first.
    if (gadgets_.GoOnWithWatch(*game, hands)) return;
    fire_.Step(*game);
    companions_.Watch(*game);
    if (Recycle(*game, *player)) return;

    // An item on its way out of the bar: the hands are busy with it.
    if (GoOnWithUse(*game, *player)) {
        if (mouseDown_) {
            Input::InjectMouseButton(0, false);
            mouseDown_ = false;
        }
        return;
    }

    float distance = 0;
    GameObject* target = NearestZombie(*game, *player, distance);
    // A golden egg within a few steps, while no zombie is near: walked over.
    if (Vec2 way; critters_.Step(world, *player, target ? distance : 1e9f, way)) {
        WalkAlong(way);
        return;
    }
    Vec3 me = player->gameObject()->position();
    Weapon* weapon = player->weapon.get();
    // A gun whose reload drags on for seconds while zombies are at hand: the melee weapon, as a
    // player would take it; the gun again once they are dealt with.
    if (weapon) gunBackAfterRecycle_ = false;
    reloadFrames_ = weapon && weapon->onReload ? reloadFrames_ + 1 : 0;
    bool pressed = target && distance < kKeepAway * 1.5f;
    // So is a zombie too close for the gun's muzzle that no shot has hurt for a while (a long
    // gun's muzzle reaches past it).
    const bool tooCloseToShoot = target && distance < 1.3f && frame_ - lastKillFrame_ > 900;
    if (weapon && (reloadFrames_ > kGiveUpReloadAfter || tooCloseToShoot) && pressed &&
        !player->isPlacingItem && frame_ - lastSwapFrame_ > 90) {
        Tap(Key::E);
        lastSwapFrame_ = frame_;
        meleeUntil_ = frame_ + kMeleeFor;
        meleeHealth_ = DO::Campaign().playerHealth;
    } else if (!weapon && gunBackAfterRecycle_ && !player->isPlacingItem &&
               recyclePhase_ == RecyclePhase::kNone && frame_ - lastSwapFrame_ > 20) {
        Tap(Key::Q);
        lastSwapFrame_ = frame_;
        gunBackAfterRecycle_ = false;
    } else if (!weapon && meleeUntil_ >= 0 &&
               (!target ||
                (frame_ > meleeUntil_ && (!pressed || frame_ - lastKillFrame_ > kMeleeFor)) ||
                // A weak melee weapon, as the recycler's wrench, kills now and then while the
                // crowd bites: hurt in its turn without a kill for two seconds, it takes the gun.
                (DO::Campaign().playerHealth < meleeHealth_ &&
                 frame_ - lastKillFrame_ > kMeleeHurtFor)) &&
               !player->isPlacingItem && frame_ - lastSwapFrame_ > 90) {
        Tap(Key::Q);
        lastSwapFrame_ = frame_;
        meleeUntil_ = -1;
    }

    if (!target) {
        BetweenWaves(world, *game, *player, weapon, me, hands);
        return;
    }
    restFrames_ = 0;
    toolTriesThisRest_ = 0;
    recycledThisRest_ = false;
    walkingToSpot_ = false;
    laneFrames_ = 0;
    HoldKey(Key::W, walkingUp_, false);
    HoldKey(Key::S, walkingDown_, false);

    // Aim at the head; when shots do nothing for a while (a shield, a helmet), somewhere else.
    if (CampaignGame::zombieKillCount != lastKills_) {
        lastKills_ = CampaignGame::zombieKillCount;
        lastKillFrame_ = frame_;
        firingWithoutKill_ = 0;
        holdFireFrames_ = 0;
    }
    // A point behind the item bar or a button is not clicked at: the click would land on the
    // button (and throw or set down what it holds), so the next point of the body is taken, and
    // with none in the clear it holds its fire.
    const int aimIndex = ((frame_ - lastKillFrame_) / kSwitchAimAfter) % 4;
    bool aimClear = false;
    Vec3 aim = target->position() + Vec3(0, 1.3f, 0);
    for (int i = 0; i < 4 && !aimClear; ++i) {
        GameObject* point = target->FindDeep(kAimPoints[(aimIndex + i) % 4]);
        if (!point) continue;
        aim = point->position();
        aimClear = !OverUi(aim);
    }
    if (!aimClear) aimClear = !OverUi(aim);
    Aim(aim);

    // Keep some room; walk on when the zombies hang back, and closer after long firing without
    // a kill at the last one, or at one standing past the edge of the view (held in a trap or
    // queued behind one there), where no pointer reaches it.
    float dx = target->position().x - me.x;
    // A zombie on its way into a saw or spikes is let walk into them first (for a while).
    float trapX = 0;
    const bool trapAhead = holdFireFrames_ < kTrapHoldAtMost && TrapAhead(*player, target, trapX);
    const bool holdForTrap = trapAhead && dx > kTrapHoldFrom;
    if (holdForTrap) ++holdFireFrames_;
    // With a melee weapon in hand it closes in instead.
    bool melee = !weapon;
    // A zombie right on top of it and nothing dying for seconds (too close for the muzzle or the
    // swing): a few steps away for room, back or, at the street's start, on past it.
    if (stepAwayUntil_ < frame_ && std::fabs(dx) < kTooClose &&
        frame_ - lastKillFrame_ > kStepAwayAfter && frame_ - lastStepAwayFrame_ > kStepAwayAfter) {
        stepAwayUntil_ = frame_ + kStepAwayFor;
        lastStepAwayFrame_ = frame_;
        stepAwayOn_ = me.x <= kStreetStart + 1;
    }
    bool stepAway = frame_ <= stepAwayUntil_;
    HoldKey(Key::A, walkingBack_,
            stepAway ? !stepAwayOn_
                     : !melee && dx > 0 && dx < kKeepAway && player->zombieContactCount == 0 &&
                           me.x > kStreetStart);
    HoldKey(Key::D, walkingOn_,
            stepAway ? stepAwayOn_
                     : !trapAhead &&
                           (dx > kWalkOnBeyond || (melee && dx > 1.2f) ||
                            (firingWithoutKill_ > kCloseInAfter && dx > kCloseInTo &&
                             (game->zombies.size() == 1 || OutOfSight(*target)))) &&
                           !walkingBack_ && me.x < kStreetEnd);

    // Throw at the zombies coming on: a grenade at a group (or the last wave, or one never
    // thrown yet), the banana when hurt (it heals) or when it was never thrown.
    if (ThrowAtTheZombiesAhead(*game, *player, me, distance)) return;

    // Kick what holds on to it.
    if (player->zombieContactCount > 0 && frame_ - lastKickFrame_ > kKickEvery) {
        Tap(Key::Space);
        lastKickFrame_ = frame_;
    }

    // Reload an empty gun; swap to the other one when the reload drags on.
    if (weapon && weapon->ammo <= 0 && !weapon->onReload && frame_ - lastReloadFrame_ > 30) {
        Tap(Key::R);
        lastReloadFrame_ = frame_;
    } else if (weapon && weapon->onReload && distance < kKeepAway * 1.5f &&
               frame_ - lastReloadFrame_ > 150 && frame_ - lastSwapFrame_ > 300 &&
               OtherGunIsReady(*player, weapon)) {
        Tap(Key::Q);
        lastSwapFrame_ = frame_;
    }

    // Fire: automatics are held, the rest clicked.
    bool canFire = aimClear && !holdForTrap && distance < kFireRange && weapon &&
                   !weapon->onReload && weapon->ammo > 0 && !critters_.HenInTheWay(*player, aim);
    if (!weapon && distance < 1.6f && aimClear) canFire = true;  // melee in hand: swing at it
    if (canFire) {
        // Shots that kill nothing for long at the last zombie of a wave (too far for the
        // spread, a small target): closer.
        ++firingWithoutKill_;
        bool hold = weapon && weapon->automatic;
        ++fireFrames_;
        bool want = hold || (fireFrames_ % 8) < 4;
        if (weapon && !weapon->chargeConfigs.empty()) {
            // A charging gun fires when it is let go: held through its last level, then released
            // (held on, it would fire once and wait for a release for ever).
            const int full = static_cast<int>(weapon->chargeConfigs.back().duration * 60) + 6;
            want = fireFrames_ % (full + 4) < full;
        }
        if (want != mouseDown_) {
            mouseDown_ = want;
            Input::InjectMouseButton(0, want);
            if (want) ++shotPresses_;
        }
    } else if (mouseDown_) {
        mouseDown_ = false;
        Input::InjectMouseButton(0, false);
    }
}

}  // namespace deadlanes
