#include "online/ranking.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "data/do.h"
#include "engine/core/world.h"
#include "engine/text/number_format.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/country_flags.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Ranking, void)

namespace {

std::string TextOf(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number() || it->is_boolean()) return it->dump();
    return "";
}

long long WholeOf(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end()) return 0;
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<long long>(v);
    }
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        double d = it->get<double>();
        if (!std::isfinite(d)) return 0;
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return static_cast<long long>(d);
    }
    return 0;
}

void SetText(engine::GameObject* row, const char* path, const std::string& text) {
    engine::GameObject* o = row->Find(path);
    if (!o) return;
    if (auto* t = o->GetComponent<engine::ui::Text>()) {
        t->richText = false;  // what the server sends is text, never markup
        t->SetText(text);
    }
}

}  // namespace

std::optional<RankingDataSet> RankingDataSet::Parse(const std::string& json) {
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto data = j.find("data");
    if (data == j.end() || !data->is_array()) return std::nullopt;
    RankingDataSet set;
    for (const auto& row : *data) {
        RankingData d;
        if (row.is_object()) {
            d.playerGuid = TextOf(row, "playerGuid");
            d.playerName = TextOf(row, "playerName");
            d.day = TextOf(row, "day");
            d.flag = TextOf(row, "flag");
            d.totalIncome = WholeOf(row, "totalIncome");
        }
        set.data.push_back(std::move(d));
    }
    return set;
}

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

void Ranking::OnStarted() {
    if (loadOnStart) Load(type);
}

void Ranking::OnUpdate() {
    // The callback runs inside this step, while the board is alive.
    if (request_ && !request_->Step()) request_.reset();
}

void Ranking::Load(const std::string& boardType) {
    if (engine::GameObject* l = loadingView.get()) l->SetActive(true);
    request_ = Api::Get(path + boardType, [this](const std::string& json) { DrawListView(json); });
    request_->Step();
}

void Ranking::DrawListView(const std::string& json) {
    engine::GameObject* list = listView.get();
    if (list)
        for (engine::GameObject* child : std::vector(list->children())) engine::Destroy(child);
    std::optional<RankingDataSet> set = RankingDataSet::Parse(json);
    if (!set) return;
    engine::GameObject* row = rowView.get();
    const std::string& me = DO::Player().playerGuid;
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
            background->color = rank % 2 == 1 ? oddRowColor : evenRowColor;
            if (d.playerGuid == me) background->color = playerRowColor;
        }
        copy->SetActive(true);
        ++rank;
    }
    if (engine::GameObject* l = loadingView.get()) l->SetActive(false);
}

}  // namespace deadlanes
