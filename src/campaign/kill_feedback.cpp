#include "campaign/kill_feedback.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/text_drawer.h"
#include "engine/render/text_renderer.h"
#include "engine/text/number_format.h"
#include "engine/ui/text.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(KillPopups, void)
DL_REGISTER_COMPONENT(DayTakings, void)

namespace {

// Where the popup of a zombie starts: above its head while it has one, else above its root.
engine::Vec2 PopupPoint(Zombie& zombie, float headroom) {
    engine::GameObject* root = zombie.gameObject();
    if (engine::GameObject* head = root->FindDeep("HeadRb")) {
        const engine::Vec3 p = head->position();
        return {p.x, p.y + headroom};
    }
    const engine::Vec3 p = root->position();
    return {p.x, p.y + 1.5f + headroom};
}

}  // namespace

void KillPopups::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("textSize", textSize);
    v("color", color);
    v("shadow", shadow);
    v("rise", rise);
    v("life", life);
    v("headroom", headroom);
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
}

std::string KillPopups::PopupText(int money) {
    return "+$" + engine::FormatNumber(money, "n0");
}

void KillPopups::Spawn(engine::Vec2 at, int money) {
    const std::string figure = PopupText(money);
    // A kill at the edge of the view, or just past it, shows its figure whole inside the view.
    if (engine::Camera* camera = engine::Camera::main()) {
        const float half =
            engine::TextDrawer::Measure(figure, 100, true).x / 100 * textSize * 0.5f +
            textSize * 0.15f;
        const engine::Vec2 centre = camera->center(), reach = camera->halfExtents();
        if (reach.x > half)
            at.x = std::clamp(at.x, centre.x - reach.x + half, centre.x + reach.x - half);
    }
    // Kills in one spot at about one time stack their figures above those still rising there,
    // instead of writing one over the other (a new figure rises faster than an older one).
    for (bool moved = true; moved;) {
        moved = false;
        for (const Popup& p : shown_) {
            const engine::GameObject* o = p.object.get();
            if (!o) continue;
            const engine::Vec3 now = o->position();
            if (std::fabs(now.x - at.x) < textSize * 2.5f && std::fabs(now.y - at.y) < textSize) {
                at.y = now.y + textSize * 1.05f;
                moved = true;
            }
        }
    }
    engine::GameObject* o = gameObject()->world().CreateObject("KillPopup");
    o->SetPosition(engine::Vec3(at.x, at.y, 0));
    auto* text = o->AddComponent<engine::TextRenderer>();
    text->text = figure;
    text->size = textSize;
    text->color = color;
    text->bold = true;
    text->sortingLayer = sortingLayer;
    text->sortingOrder = sortingOrder;
    // A dark copy just behind and below keeps it readable against the sky and the crowd.
    engine::GameObject* shade = gameObject()->world().CreateObject("Shadow", o);
    shade->SetLocalPosition(engine::Vec3(textSize * 0.06f, -textSize * 0.06f, 0));
    auto* back = shade->AddComponent<engine::TextRenderer>();
    back->text = text->text;
    back->size = textSize;
    back->color = shadow;
    back->bold = true;
    back->sortingLayer = sortingLayer;
    back->sortingOrder = sortingOrder - 1;
    shown_.push_back({o, 0, at});
}

void KillPopups::OnUpdate() {
    CampaignGame* game = CampaignGame::Instance();
    // A zombie leaves the game's list when it dies and stays in the world a while as a corpse;
    // one that left the list and still exists has died this frame.
    std::vector<Tracked> next;
    // The playground pays nothing for a kill.
    if (game && !game->isPlayground) {
        next.reserve(game->zombies.size());
        for (const engine::Ref<Zombie>& ref : game->zombies)
            if (Zombie* z = ref.get()) next.push_back({ref, z->money, PopupPoint(*z, headroom)});
    }
    std::unordered_set<const Zombie*> listed;
    listed.reserve(next.size());
    for (const Tracked& n : next) listed.insert(n.zombie.get());
    for (const Tracked& t : tracked_) {
        Zombie* z = t.zombie.get();
        if (z && t.money > 0 && !listed.count(z)) Spawn(t.at, t.money);
    }
    tracked_ = std::move(next);

    const float dt = engine::Time::deltaTime();
    popupObjects_.clear();
    for (auto it = shown_.begin(); it != shown_.end();) {
        engine::GameObject* o = it->object.get();
        it->age += dt;
        if (!o || it->age >= life) {
            if (o) engine::Destroy(o);
            it = shown_.erase(it);
            continue;
        }
        const float t = it->age / std::max(life, 1e-3f);
        // Rises quickly and slows; fades over the last half of its life.
        const float up = rise * life * (1 - (1 - t) * (1 - t)) * 0.5f;
        o->SetPosition(engine::Vec3(it->from.x, it->from.y + up, 0));
        const float fade = t < 0.5f ? 1.0f : std::max(0.0f, 1 - (t - 0.5f) * 2);
        for (auto* text : o->GetComponentsInChildren<engine::TextRenderer>()) {
            engine::Color c = text->gameObject() == o ? color : shadow;
            c.a *= fade;
            text->color = c;
        }
        popupObjects_.push_back(it->object);
        ++it;
    }
}

void DayTakings::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("view", view);
    v("countRate", countRate);
}

std::string DayTakings::Text(int money) {
    return "+$" + engine::FormatNumber(money, "n0");
}

int DayTakings::Step(int shown, int target, float dt, float rate) {
    if (shown >= target) return target;  // a new day starts from nothing at once
    const double gap = static_cast<double>(target) - shown;
    const int step = static_cast<int>(std::ceil(gap * std::clamp(dt * rate, 0.0f, 1.0f)));
    return shown + std::clamp(step, 1, static_cast<int>(gap));
}

void DayTakings::Show(int money) {
    if (money == shown_) return;
    shown_ = money;
    if (engine::ui::Text* t = view.get()) t->SetText(Text(money));
}

void DayTakings::OnStarted() {
    // The playground has no income to count.
    if (CampaignGame* game = CampaignGame::Instance(); game && game->isPlayground) {
        gameObject()->SetActive(false);
        return;
    }
    Show(std::max(0, CampaignGame::dayIncome.get()));
}

void DayTakings::OnUpdate() {
    const int target = std::max(0, CampaignGame::dayIncome.get());
    Show(Step(std::max(shown_, 0), target, engine::Time::unscaledDeltaTime(), countRate));
}

}  // namespace deadlanes
