/*
 * Runs a turret from the choice of its gun to its automatic fire. An unplaced turret without a gun
 * opens a panel that stops time; a press on a row is stored and carried out in a later frame, when
 * a copy of the gun is mounted, the panel closes and time runs again. Once the tool is placed, the
 * fixed step does the work: it cools, rests, or turns and fires at the front of the target list.
 * That list is fed by the sight component on the firing area, which passes on trigger entries and
 * exits. Panel and firing meet in the mounted weapon, the tool's placed flag and the heat.
 */
#include "tools/turret.h"

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/platform/log.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_group.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "hazards/ground.h"
#include "tools/lane_sorting.h"
#include "tools/tool.h"
#include "weapons/bullet_shell.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Turret, void)
DL_REGISTER_COMPONENT(TurretSight, void)

void Turret::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("tool", tool);
    v("weapon", weapon);
    v("joint", joint);
    v("ammoBox", ammoBox);
    v("fireTrigger", fireTrigger);
    // Cooling takes a full step off whatever is above 0, so the heat can end slightly negative
    // (0.0005 becomes -0.0005); the lower bound leaves room for that.
    v("overheat", overheat, Between(-1, 100));
    v("overheatPs", overheatPs);
    v("itemListCanvas", itemListCanvas);
    v("itemListView", itemListView);
    v("itemViewTemplate", itemViewTemplate);
    v("restUntil", restUntil);
    v("targets", targets);
    v("scene", scene);
    v("isPlayground", isPlayground);
    v("maxTurret", maxTurret, Between(0, 100));
    v("isActive", isActive);
    v("cancelButton", cancelButton);
    v("audioSource", audioSource);
    v("restAudio", restAudio);
    v("sorting", sorting);
}

void Turret::RegisterMethods(MethodTable<Turret>& m) {
    m.Add("ShowWeaponList", &Turret::ShowWeaponList);
    m.Add("SetWeaponLayer", &Turret::SetWeaponLayer);
    m.Add("FaceTarget", &Turret::FaceTarget);
    m.Add("ChooseRow", &Turret::ChooseRow);
}

void Turret::OnCreated() {
    // Only one turret works in the campaign: the count includes this one and any ghost.
    CampaignGame* game = CampaignGame::Instance();
    // Without a campaign game instance the limit applies as well; only a running playground lifts
    // it.
    if (!(game && game->isPlayground)) {
        int count = 0;
        for (Turret* t : gameObject()->world().FindObjectsOfType<Turret>())
            if (t->gameObject()->activeInHierarchy()) ++count;
        // With maxTurret 1 the first turret counts 1 and works, the second counts 2 and stays
        // inert. The count is taken once, at creation: removing the first later does not run it
        // again.
        if (count > maxTurret) isActive = false;
    }
    if (ui::Button* cancel = cancelButton.get()) {
        // The listener keeps a handle and resolves it at the press, so a press after the turret is
        // gone finds null and does nothing.
        Ref<Turret> self(this);
        cancel->onClick.AddListener([self](const Arg&) {
            Turret* t = self.get();
            Tool* owner = t ? t->tool.get() : nullptr;
            if (owner) owner->Cancel();
        });
    }
}

void Turret::OnStarted() {
    // A turret rebuilt from the saved street has its gun by now, or stands unarmed when its
    // gun is not known; only a ghost just chosen from the bar asks.
    Tool* t = tool.get();
    if (!weapon.get() && !(t && t->placed)) ShowWeaponList();
}

void Turret::OnDestroyed() {
    // Whatever takes the turret away with its panel open (the bar's cancel, another choice,
    // leaving the scene) lets time run again.
    if (PanelOpen()) Time::SetTimeScale(1);
}

bool Turret::PanelOpen() const {
    GameObject* canvas = itemListCanvas.get();
    return canvas && canvas->activeSelf();
}

// Filters the catalogue down to guns that are owned, fit a turret and are free. In the campaign,
// with A, B and C owned, A already used by a stage item and B the primary weapon, only C is
// offered.
std::vector<std::string> Turret::OfferedWeapons() {
    std::vector<std::string> offered;
    const std::vector<std::string>& owned =
        isPlayground ? DO::Player().reachedItems : DO::Campaign().availableItems;
    std::vector<std::string> used;
    if (!isPlayground)
        for (const StageItem& s : DO::Campaign().stageItems)
            if (!s.usedItemName.empty()) used.push_back(s.usedItemName);
    auto holds = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // Walking the catalogue instead of the owned list gives the rows catalogue order, and drops an
    // owned name that has no catalogue entry.
    for (auto& [name, item] : CampaignGame::itemCache.entries()) {
        if (holds(used, name) || !holds(owned, name) || !item->turretUsable ||
            item->type != ItemType::Weapon)
            continue;
        if (!isPlayground &&
            (name == DO::Campaign().primaryWeapon || name == DO::Campaign().secondaryWeapon))
            continue;
        offered.push_back(name);
    }
    return offered;
}

void Turret::ShowWeaponList() {
    World& world = gameObject()->world();
    scene = world.activeScene();
    // Must be set before OfferedWeapons is called below, which picks the owned list and the
    // campaign exclusions by it.
    isPlayground = scene == "PlaygroundGame";
    Time::SetTimeScale(0);
    GameObject* canvas = itemListCanvas.get();
    if (canvas) canvas->SetActive(true);
    GameObject* list = itemListView.get();
    GameObject* rowTemplate = itemViewTemplate.get();
    if (list) {
        const std::vector<GameObject*> before = list->children();  // a copy: removal edits it
        // Removed at once, so that the old rows are gone from the list before Highlight reads it
        // through Rows() at the end of this call. The template stays, as the new rows are copied
        // from it.
        for (GameObject* old : before)
            if (old != rowTemplate) world.DestroyImmediate(old);
    }
    selectedRow = 0;
    // Drops a press still waiting from an earlier opening; its index would point into the new
    // rows.
    chosenRow_ = -1;
    if (!list || !rowTemplate) {
        Log::Error(
            "The turret's weapon panel has no list or row (itemListView, itemViewTemplate "
            "in content/Tools/Turret.json): no weapon can be chosen; cancel to go on.");
        return;
    }
    for (const std::string& name : OfferedWeapons()) {
        Item* item = CampaignGame::itemCache.Find(name);
        GameObject* row = world.Instantiate(rowTemplate, list, false);
        if (!row) continue;
        // The object's name is the key: ChooseRow finds the item by it, so a row must not be
        // renamed for display.
        row->SetName(name);
        // Rows() skips inactive objects, so a row left inactive could be neither highlighted nor
        // chosen.
        row->SetActive(true);
        if (GameObject* title = row->Find("Title"))
            if (auto* text = title->GetComponent<ui::Text>()) text->SetText(item->Title());
        if (auto* button = row->GetComponent<ui::Button>()) {
            Ref<Turret> self(this);
            Ref<GameObject> rowRef(row);
            button->onClick.AddListener([self, rowRef](const Arg&) {
                Turret* t = self.get();
                if (!t) return;
                // The index is worked out at the press, from the same list ChooseRow will use, not
                // remembered from when the row was built.
                std::vector<GameObject*> rows = t->Rows();
                auto it = std::find(rows.begin(), rows.end(), rowRef.get());
                if (it != rows.end()) t->ChooseRowByInput(static_cast<int>(it - rows.begin()));
            });
        }
    }
    Highlight();
}

// Builds the list afresh from the live children, without the template and inactive objects. Every
// row index in this class (selectedRow, chosenRow_, ChooseRow's argument) counts in this list, not
// in the children themselves.
std::vector<GameObject*> Turret::Rows() const {
    std::vector<GameObject*> rows;
    GameObject* list = itemListView.get();
    if (!list) return rows;
    for (GameObject* row : list->children())
        if (row != itemViewTemplate.get() && row->activeSelf()) rows.push_back(row);
    return rows;
}

void Turret::ChooseRow(int index) {
    std::vector<GameObject*> rows = Rows();
    // A turret that already has a gun refuses another, so a second copy is never mounted over the
    // first.
    if (index < 0 || index >= static_cast<int>(rows.size()) || weapon.get()) return;
    Item* item = CampaignGame::itemCache.Find(rows[index]->name());
    // An unknown item, a missing template and a copy without a Weapon all end as a null weapon and
    // share the one error path below. The panel then stays open for another choice.
    GameObject* t = item ? item->template_.get() : nullptr;
    GameObject* copy =
        t ? gameObject()->world().Instantiate(t, gameObject()->position(), 0) : nullptr;
    Weapon* w = copy ? copy->GetComponent<Weapon>() : nullptr;
    if (!w) {
        if (copy) gameObject()->world().Destroy(copy);
        Log::Error("The turret's weapon panel: \"" + rows[index]->name() +
                   "\" has no firearm to mount (its template in content/Items/ lacks a Weapon); "
                   "choose another or cancel.");
        return;
    }
    copy->SetActive(true);
    AddWeapon(w);
}

void Turret::ChooseRowByInput(int index) {
    // The first press wins: until OnUpdate has carried it out, further presses are ignored.
    if (chosenRow_ >= 0) return;
    chosenRow_ = index;
    // Counted in frames because game time stands still while the panel is open.
    chosenAt_ = Time::frameCount();
}

void Turret::Highlight() {
    std::vector<GameObject*> rows = Rows();
    // std::clamp needs its upper bound not below the lower one, hence the check for an empty list.
    // With three rows a selection of 5 becomes 2.
    if (!rows.empty()) selectedRow = std::clamp(selectedRow, 0, static_cast<int>(rows.size()) - 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (GameObject* focus = rows[i]->Find("Focus")) focus->SetActive(i == selectedRow);
}

void Turret::OnUpdate() {
    if (Tool* t = tool.get(); t && sorting.get())
        SortInFrontOfLane(sorting.get(), gameObject()->position().y);
    if (!PanelOpen()) return;
    if (chosenRow_ >= 0) {
        // Strictly later: a press in frame 100 is carried out in frame 101 at the earliest.
        if (Time::frameCount() > chosenAt_) {
            const int row = chosenRow_;
            // Cleared before the call, so that after a failed choice the panel takes presses
            // again.
            chosenRow_ = -1;
            ChooseRow(row);
        }
        return;
    }
    // The arrow keys and the pad's D-pad walk the rows, Return or A takes one, Backspace or B
    // cancels; the mouse and touch press the rows and the cancel.
    const bool pad = Input::gamepadConnected();
    int count = static_cast<int>(Rows().size());
    if (Input::GetKeyDown(Key::UpArrow) ||
        (pad && Input::GetGamepadButtonDown(GamepadButton::DpadUp))) {
        // Adding count keeps the value from going negative: with three rows, up from row 0 gives
        // (0 + 3 - 1) % 3 = 2. The check on count avoids a modulo by zero.
        if (count > 0) selectedRow = (selectedRow + count - 1) % count;
        Highlight();
    } else if (Input::GetKeyDown(Key::DownArrow) ||
               (pad && Input::GetGamepadButtonDown(GamepadButton::DpadDown))) {
        if (count > 0) selectedRow = (selectedRow + 1) % count;
        Highlight();
    } else if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) ||
               (pad && Input::GetGamepadButtonDown(GamepadButton::A))) {
        // With no rows this stores index 0, which ChooseRow rejects as out of range.
        ChooseRowByInput(selectedRow);
    } else if (Input::GetKeyDown(Key::Backspace) ||
               (pad && Input::GetGamepadButtonDown(GamepadButton::B))) {
        // (Not Escape: that key opens the pause menu.)
        if (Tool* t = tool.get()) t->Cancel();
    }
}

void Turret::AddWeapon(Weapon* w) {
    if (!w) return;
    weapon = w;
    GameObject* o = w->gameObject();
    GameObject* mount = ammoBox.get() ? ammoBox.get() : gameObject();
    o->SetParent(mount, false);
    if (GameObject* well = w->magazineWell.get()) {
        Vec3 at = o->position(), wellAt = well->position();
        // Shifts the gun so that its well, not its own origin, lies on the mount. A gun at (5, 2)
        // with its well at (5.3, 1.9) gets the local position (-0.3, 0.1). The offset is measured
        // in world space but applied locally, so the two agree only under a mount that is neither
        // turned nor scaled.
        o->SetLocalPosition(Vec3(at.x - wellAt.x, at.y - wellAt.y, 0));
    }
    // The gun is never reloaded here: its magazine stays in the well and touches nothing (a
    // ghost would take it for something in its way).
    for (Collider* c : o->GetComponentsInChildren<Collider>()) c->SetEnabled(false);
    if (AudioSource* source = w->audioSource.get()) source->volume = 0.5f;
    Time::SetTimeScale(1);
    if (GameObject* canvas = itemListCanvas.get()) canvas->SetActive(false);
    if (Tool* t = tool.get()) t->usedItemName = Item::StripClone(o->name());
    SetWeaponLayer();
}

// The first lane in the list at or below y decides, so the result depends on the list's order.
// With lanes at heights 1, 0 and -1 on layers 10, 11 and 12, a groundTotal of 3 and a
// colliderLayer of 2, y = 0.4 skips the first lane and gives 11 + 3 + 2 = 16. Sums above 31 are
// cut to 31, the last bit of a 32-bit layer mask.
int Turret::ShellLayerFor(float y, int colliderLayer) {
    for (const auto& lane : Ground::groundColliders) {
        GameObject* g = lane.get();
        if (!g || g->position().y > y) continue;
        return std::min(g->layer() + Ground::groundTotal + colliderLayer, 31);
    }
    return 31;
}

void Turret::SetWeaponLayer() {
    Weapon* w = weapon.get();
    BulletShell* shell = w ? w->bulletShell.get() : nullptr;
    if (!shell) return;
    GameObject* t = shell->gameObject();
    // The layer belongs to this gun alone: a case template outside the gun's own objects (one
    // shared by every copy of its kind) is copied under the gun first, so a player carrying the
    // same kind keeps his cases on his own lane.
    bool own = false;
    // Climbs from the case template to the root; meeting the gun on the way means the template is
    // its own.
    for (GameObject* p = t; p; p = p->parent())
        if (p == w->gameObject()) own = true;
    if (!own) {
        GameObject* copy = gameObject()->world().Instantiate(t, w->gameObject(), true);
        if (!copy) return;
        // The copy serves as a template itself, so it stays inactive. Once the gun points at it,
        // later calls find it under the gun and copy nothing more.
        copy->SetActive(false);
        w->bulletShell = copy->GetComponent<BulletShell>();
        t = copy;
        shell = w->bulletShell.get();
    }
    t->SetLayer(ShellLayerFor(gameObject()->position().y, shell->colliderLayer));
}

void Turret::FaceTarget() {
    if (targets.empty()) return;
    Zombie* first = targets.front().get();
    Body* body = first ? first->body.get() : nullptr;
    if (!body) {
        // A zombie that is gone or has no body is dropped here, one per call; the next one in
        // order gets its turn in the next step.
        targets.erase(targets.begin());
        return;
    }
    GameObject* head = joint.get();
    GameObject* chest = body->chest.get();
    if (!head) return;
    Vec3 from = head->position();
    Vec3 to = chest ? chest->position() : first->gameObject()->position();
    Weapon* w = weapon.get();
    // The head turns only while the gun is firing. OnFixedUpdate calls this before OpenFire, so in
    // the step that opens fire the head still keeps its old angle.
    if (!w || !w->onFire) return;
    // Drawn anew in each step, in degrees: a recoil of 10 swings the aim by up to 2 either way.
    float spread = Random::Range(-w->recoil / 5, w->recoil / 5);
    float angle = std::atan2(to.y - from.y, to.x - from.x) * 180.0f / 3.14159265358979f;
    head->SetRotation(angle + spread);
}

void Turret::OnFixedUpdate() {
    Tool* t = tool.get();
    if (!isActive || !t || !t->placed) return;
    // Comes before the rest check, so a resting turret cools too. While firing, the net gain is
    // 0.002 - 0.001 = 0.001 per step, which takes about a thousand steps from cold to the limit.
    if (overheat > 0) overheat -= kCooling;
    const float now = Time::time();
    if (restUntil > now) return;
    // Runs once, in the first working step after placing. The layer is worked out again because
    // the height may have changed since the gun was mounted.
    if (Collider* area = fireTrigger.get(); area && !area->enabled()) {
        area->SetEnabled(true);
        SetWeaponLayer();
    }
    Weapon* w = weapon.get();
    if (overheat > 1) {
        // Steps until this time end at the check above, with no aiming or firing. Without a gun
        // the rest lasts 0 seconds.
        restUntil = now + (w ? w->damage : 0);
        if (GameObject* head = joint.get()) head->SetRotation(kRestAngle);
        if (w) w->Stop();
        if (AudioSource* source = audioSource.get(); source && restAudio)
            source->PlayOneShot(restAudio);
        return;
    }
    if (ParticleSystem* smoke = overheatPs.get()) {
        // No smoke up to 0.5, then a rate that rises in whole steps: 0.51 gives 6, 0.73 gives 8
        // and 1 gives 10.
        float rate = overheat > 0.5f ? std::ceil(overheat * 10) : 0.0f;
        smoke->emission.rateOverTime = rate;
        if (rate > 0 && !smoke->IsPlaying()) smoke->Play();
    }
    if (w && !targets.empty()) {
        FaceTarget();
        // OpenFire starts a burst once; Fire is then called in each step until Stop ends the
        // burst, when the list is empty or the turret overheats.
        if (!w->onFire) w->OpenFire();
        w->Fire();
        // Heat counts steps of firing, not bullets, so the gun's rate of fire does not change how
        // soon it overheats.
        overheat += kHeatPerShot;
        return;
    }
    if (w) w->Stop();
}

void Turret::TargetEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Zombie")) return;
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    if (!zombie || !zombie->body.get()) return;
    // Entries are not checked for duplicates. Each exit removes one match, so a zombie with two
    // colliders on its object stays a target until both have left.
    targets.emplace_back(zombie);
}

void Turret::TargetExit(Collider* other) {
    if (!other) return;
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    if (!zombie) return;
    // Compares resolved handles, so entries of zombies already gone never match; FaceTarget clears
    // those when they reach the front.
    auto it = std::find_if(targets.begin(), targets.end(),
                           [zombie](const Ref<Zombie>& z) { return z.get() == zombie; });
    if (it != targets.end()) targets.erase(it);
}

void TurretSight::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("turret", turret);
}

void TurretSight::OnTriggerEnter(Collider* other) {
    if (Turret* t = turret.get()) t->TargetEnter(other);
}

// Exits matter as much as entries: without them a living zombie that walked out of the area would
// stay in the list and keep drawing fire.
void TurretSight::OnTriggerExit(Collider* other) {
    if (Turret* t = turret.get()) t->TargetExit(other);
}

}  // namespace deadlanes
