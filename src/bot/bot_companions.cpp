#include "bot/bot_companions.h"

#include <algorithm>

#include "animals/bear.h"
#include "animals/dog.h"
#include "animals/tiger.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/campaign_model.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

namespace deadlanes::bot_companions {

namespace {

// Frames it lets pass between a click and the look at what it did, and at most so many clicks
// for one switch before it gives the day's switch up.
constexpr int kSettleFrames = 12;
constexpr int kMaxClicks = 6;

bool OwnsCompanion(const CampaignModel& campaign) {
    for (const std::string& name : campaign.availableItems)
        if (Item* item = CampaignGame::itemCache.Find(name); item && item->type == ItemType::Pet)
            return true;
    return false;
}

// The cost of the dearest fighting companion the campaign owns (0 without one).
int DearestFighterOwned(const CampaignModel& campaign) {
    int dearest = 0;
    for (const std::string& name : campaign.availableItems)
        if (Item* item = CampaignGame::itemCache.Find(name); item && IsFighter(*item))
            dearest = std::max(dearest, item->cost);
    return dearest;
}

GameObject* ButtonOf(CampaignGame& game, const std::string& name) {
    GameObject* bar = game.itemListView.get();
    return bar ? bar->Find(name) : nullptr;
}

bool Centre(GameObject* o, Vec2& at) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* rt = o->GetComponent<ui::RectTransform>();
    if (!rt || rt->screenRect().width <= 0) return false;
    at = rt->screenRect().center();
    return true;
}

}  // namespace

bool IsFighter(const Item& item) {
    GameObject* t = item.type == ItemType::Pet ? item.template_.get() : nullptr;
    return t && (t->GetComponent<Dog>() || t->GetComponent<Tiger>() || t->GetComponent<Bear>());
}

int ShopScore(const Item& item, const CampaignModel& campaign, int cost,
              const std::string& wanted) {
    // A run that plays with one companion in particular buys that one (its own policy).
    if (!wanted.empty() && item.CatalogueName() != wanted) return 450;
    if (cost > campaign.balance) return 450;
    // A first companion, and then a stronger fighter than it has.
    if (!OwnsCompanion(campaign)) return 760;
    if (IsFighter(item) && item.cost > DearestFighterOwned(campaign)) return 760;
    return 450;
}

bool BuysWhileSaving(const Item& item, const CampaignModel& campaign, int cost,
                     const std::string& wanted) {
    // Only out of money to spare: a third of the balance at most.
    return wanted.empty() && IsFighter(item) && 3 * cost <= campaign.balance &&
           DearestFighterOwned(campaign) == 0;
}

GameObject* DayCompanion(CampaignGame& game) {
    const std::string pet = DO::Campaign().pet;
    if (pet.empty() || pet == "Init") return nullptr;
    const std::string copy = pet + "(Clone)";
    for (GameObject* root : game.gameObject()->world().Roots())
        if (root->name() == copy && !root->IsTemplate() && ItemBar::KindOf(root)) return root;
    return nullptr;
}

bool SwitchedOn(GameObject* companion) {
    Component* c = nullptr;
    const PetKind* kind = ItemBar::KindOf(companion, &c);
    if (!kind || !c) return true;
    if (kind->rule == PetKind::Switch::CanAttack && kind->canAttackOf) return kind->canAttackOf(*c);
    return c->enabled();
}

bool CompanionSwitch::Step(CampaignGame& game, const std::function<void(Vec2)>& click) {
    if (phase_ == Phase::kDone) return false;
    GameObject* pet = DayCompanion(game);
    if (phase_ == Phase::kLook) {
        companion_ = pet ? Item::StripClone(pet->name()) : "";
        // The dog, the tiger and the bear; the drone's and the penny's days are their own.
        const bool shows = pet && (pet->GetComponent<Dog>() || pet->GetComponent<Tiger>() ||
                                   pet->GetComponent<Bear>());
        phase_ = shows && ButtonOf(game, companion_) ? Phase::kTurnOff : Phase::kDone;
        return false;
    }
    if (!pet || clicks_ > kMaxClicks) {
        phase_ = Phase::kDone;
        return false;
    }
    const bool want = phase_ == Phase::kTurnOn || phase_ == Phase::kWaitOn;
    if (phase_ == Phase::kWaitOff || phase_ == Phase::kWaitOn) {
        if (++frames_ < kSettleFrames) return false;
        frames_ = 0;
        if (SwitchedOn(pet) == want) {
            ++switches_;
            phase_ = want ? Phase::kDone : Phase::kTurnOn;
        } else {
            phase_ = want ? Phase::kTurnOn : Phase::kTurnOff;  // the click went astray
        }
        return false;
    }
    // While the street is empty: switched off, it misses nothing.
    if (!game.zombies.empty()) return false;
    Vec2 at;
    if (!Centre(ButtonOf(game, companion_), at)) return false;
    click(at);
    ++clicks_;
    phase_ = want ? Phase::kWaitOn : Phase::kWaitOff;
    return true;
}

void CompanionSwitch::Watch(CampaignGame& game) {
    GameObject* pet = DayCompanion(game);
    if (!pet) return;
    if (Dog* dog = pet->GetComponent<Dog>()) {
        if (dog->isAttacking && !wasAttacking_) jumpTarget_ = dog->targetZombie;
        if (!dog->isAttacking && wasAttacking_)
            if (Zombie* z = jumpTarget_.get(); z && z->isResting) ++knockdowns_;
        wasAttacking_ = dog->isAttacking;
        return;
    }
    Zombie* target = nullptr;
    if (Tiger* tiger = pet->GetComponent<Tiger>()) target = tiger->targetZombie.get();
    Bear* bear = pet->GetComponent<Bear>();
    if (bear) {
        target = bear->targetZombie.get();
        if (bear->isDash && !wasDashing_) ++charges_;
        wasDashing_ = bear->isDash;
        if (bear->isDash)
            for (const auto& ref : bear->contactedZombies)
                if (Zombie* z = ref.get();
                    z && z->isResting && bowledOver_.insert(z->handle().Key()).second)
                    ++bowled_;
    }
    if (target && targets_.insert(target->handle().Key()).second) marked_.emplace_back(target);
    // A zombie it went for that lies dead now fell to its claws (or to a shot in the same
    // moment, which the mauling pays for all the same).
    std::erase_if(marked_, [this](const Ref<Zombie>& ref) {
        Zombie* z = ref.get();
        if (!z) return true;
        Body* body = z->body.get();
        if (body && !body->isDead) return false;
        if (mauled_.insert(ref.handle().Key()).second) ++maulings_;
        return true;
    });
}

}  // namespace deadlanes::bot_companions
