/*
 * Fetches one leaderboard and rebuilds its rows. Load sets the header, shows the loading view and
 * starts a request, which OnUpdate then steps frame by frame until it reports that it is done. The
 * reply goes to DrawListView, which parses it and fills copies of rowView under listView. The
 * request's callback holds a bare pointer to this component, so it has to run while the component
 * exists; stepping it from the component's own methods keeps to that.
 */
#include "online/ranking.h"

#include "data/do.h"
#include "engine/core/world.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/country_flags.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Ranking, void)

namespace {

// A row without the named child, or a child without a Text, is passed over, so a row layout may
// leave out columns.
void SetText(engine::GameObject* row, const char* path, const std::string& text) {
    engine::GameObject* o = row->Find(path);
    if (!o) return;
    if (auto* t = o->GetComponent<engine::ui::Text>()) {
        t->richText = false;  // what the server sends is text, never markup
        t->SetText(text);
    }
}

}  // namespace

void Ranking::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("listView", listView);
    v("rowView", rowView);
    v("loadingView", loadingView);
    v("countryFlags", countryFlags);
    v("evenRowColor", evenRowColor);
    v("oddRowColor", oddRowColor);
    v("playerRowColor", playerRowColor);
    // "type" in content names the component class, so the board type is written "boardType".
    v("boardType", type);
    v("loadOnStart", loadOnStart);
}

void Ranking::RegisterMethods(engine::MethodTable<Ranking>& m) {
    m.Add("Load", &Ranking::Load);
}

// With loadOnStart off, nothing is requested until Load is called, from code or by its registered
// name.
void Ranking::OnStarted() {
    if (loadOnStart) Load(type);
}

void Ranking::OnUpdate() {
    // The callback runs inside this step, while the board is alive.
    if (request_ && !request_->Step()) request_.reset();
}

void Ranking::ShowHeader(const std::string& boardType) {
    engine::GameObject* head = gameObject()->Find("RowHead/Ranking");
    auto* text = head ? head->GetComponent<engine::ui::Text>() : nullptr;
    if (!text) return;
    // Taken once, before the first SetText below overwrites the label; a later call would read
    // back its own output. "Rank (Gold)" has 11 characters and the suffix 7, so 4 are kept:
    // "Rank". The size test comes first because the unsigned subtraction would wrap on a shorter
    // header.
    if (!haveHeaderFallback_) {
        // The game-over screen may have marked it already: the mark is not part of the name.
        headerFallback_ = text->text;
        const size_t n = goldSuffix.size();
        if (headerFallback_.size() >= n &&
            headerFallback_.compare(headerFallback_.size() - n, n, goldSuffix) == 0)
            headerFallback_.erase(headerFallback_.size() - n);
        haveHeaderFallback_ = true;
    }
    // Looked up on every call, so a changed translation shows at the next Load.
    std::string shown =
        engine::Localization::GetTranslation("RankRanking").value_or(headerFallback_);
    if (boardType == "gold") shown += goldSuffix;
    text->SetText(shown);
}

void Ranking::Load(const std::string& boardType) {
    ShowHeader(boardType);
    if (engine::GameObject* l = loadingView.get()) l->SetActive(true);
    // A second Load replaces request_, so OnUpdate steps only the newest request. The argument
    // holds for this load alone: type is left as it was.
    request_ = Api::Get(path + boardType, [this](const std::string& json) { DrawListView(json); });
    request_->Step();
}

void Ranking::DrawListView(const std::string& json) {
    engine::GameObject* list = listView.get();
    // The children are copied into a vector first, so that destroying them cannot upset the loop.
    // This happens before parsing: an unreadable reply leaves the list empty and the loading view
    // up.
    if (list)
        for (engine::GameObject* child : std::vector(list->children())) engine::Destroy(child);
    std::optional<RankingDataSet> set = RankingDataSet::Parse(json);
    if (!set) return;
    engine::GameObject* row = rowView.get();
    const std::string& me = DO::Player().playerGuid;
    // The rank is the entry's position in the reply, counted from 1; the order received is the
    // order shown.
    int rank = 1;
    for (const RankingData& d : set->data) {
        if (!row || !list) break;
        engine::GameObject* copy = engine::Instantiate(row, list, false);
        if (!copy) break;
        SetText(copy, "Ranking", std::to_string(rank));
        if (engine::GameObject* flag = copy->Find("Flag/Image"))
            if (auto* image = flag->GetComponent<engine::ui::Image>())
                image->SetSprite(countryFlags ? countryFlags->GetSprite(d.flag) : nullptr);
        SetText(copy, "Flag/Code", d.flag);
        SetText(copy, "Name", d.playerName);
        SetText(copy, "Day", d.day);
        std::string income = "$";
        income += engine::FormatNumber(d.totalIncome, "n0");
        SetText(copy, "Income", income);
        if (auto* background = copy->GetComponent<engine::ui::Image>()) {
            // Rank 1 takes oddRowColor, rank 2 evenRowColor; the player's own row then overrides
            // either.
            background->color = rank % 2 == 1 ? oddRowColor : evenRowColor;
            if (d.playerGuid == me) background->color = playerRowColor;
        }
        // Makes the copy visible even if rowView itself is kept inactive as a pattern.
        copy->SetActive(true);
        ++rank;
    }
    if (engine::GameObject* l = loadingView.get()) l->SetActive(false);
}

}  // namespace deadlanes
