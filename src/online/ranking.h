#pragma once
// The leaderboard: one row per entry of the game server's board, with the rank, the country
// flag and code, the player's name, the day reached and the total income; the player's own row
// in its own colour. The rows come from a GET of "/api.php?action=GetRanking&type=" + type. The
// loading view stays shown from Load until a reply has been drawn, so a failed request leaves
// it up over the old rows. Names and codes from the server are shown as plain text, never as
// markup. The rank column's header ("RowHead/Ranking") reads the term "RankRanking", with
// " (Gold)" after it while the board shown is the gold one.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "online/api.h"
#include "online/ranking_data_set.h"

namespace deadlanes {

class CountryFlags;

class Ranking : public engine::Component {
    DL_COMPONENT(Ranking)
  public:
    engine::Ref<engine::GameObject> listView;
    engine::Ref<engine::GameObject> rowView;
    engine::Ref<engine::GameObject> loadingView;
    engine::Ref<CountryFlags> countryFlags;
    engine::Color evenRowColor = engine::Color::White();
    engine::Color oddRowColor = engine::Color::White();
    engine::Color playerRowColor = engine::Color::White();
    std::string type;
    bool loadOnStart = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Ranking>& m);
    void OnStarted() override;
    void OnUpdate() override;

    void Load(const std::string& type);
    void DrawListView(const std::string& json);
    // The request being stepped, if any (tests).
    const Api::Request* request() const { return request_.get(); }

    static inline const std::string path = "/api.php?action=GetRanking&type=";
    static inline const std::string goldSuffix = " (Gold)";

  private:
    // The header of the rank column for the board type: its term, and the gold mark once.
    void ShowHeader(const std::string& boardType);

    std::shared_ptr<Api::Request> request_;
    std::string headerFallback_;  // the header as content wrote it, without the gold mark
    bool haveHeaderFallback_ = false;
};

}  // namespace deadlanes
