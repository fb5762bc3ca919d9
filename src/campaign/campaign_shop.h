#pragma once
// The shop (scene "CampaignShop"), after every campaign day: every catalogue item for sale with
// its money price and, for most, a gold price. A visit buys at most `buyMax` things; when they are
// bought, or the player leaves, the day advances and the prepare screen follows.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
namespace ui {
class Canvas;
class Text;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class Item;

class CampaignShop : public engine::Component {
    DL_COMPONENT(CampaignShop)
  public:
    engine::Ref<engine::GameObject> itemListView;
    engine::Ref<engine::GameObject> itemViewTemplate;
    engine::Ref<engine::GameObject> messageCanvas;  // the details pop-up, child text "Text"
    engine::Ref<engine::ui::Canvas> askRatingCanvas;
    bool dayCheck = true;
    bool isFinished = false;
    std::vector<std::string> playerItemNameList;
    const engine::AudioClip* buyAudio = nullptr;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::ui::Text> itemNumberTextView;
    engine::Ref<engine::GameObject> itemNumberTextDialog;
    int buyMax = 3;
    bool allowGoldItem = true;

    bool AllowGoldItem() const { return allowGoldItem; }

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<CampaignShop>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnFixedUpdate() override;

    void Choose(engine::GameObject* itemView, Item* item, int cost, bool useGold);
    void Finish();
    void Next();
    void ShowItemDetails(Item* item);
    void ShowMessage(const std::string& text);
    void CloseMessage();
    void OpenURL(std::string url);
    void CloseAskRating();

    // The details text of an item (ShowItemDetails shows it).
    static std::string ItemDetails(const Item& item);
    // The gold price on a day: cost / goldExRate but at least 1, and before buyableAfterDay (with
    // the day check) half of that once more for every day early.
    static int GoldPrice(const Item& item, int day, bool dayCheck);
    // The message of how many more items may be bought: its term, and the text with the number.
    static std::string MessageTerm(int left, int buyMax);

    struct Row {
        engine::Ref<engine::GameObject> view;
        engine::Ref<Item> item;  // the catalogue entry
        int cost = 0;
        int goldCost = 0;
        bool outOfStock = false;
        bool moneyLocked = false;
        bool hasGold = false;
    };
    // The listed rows in shop order (tests and the bot read them).
    const std::vector<Row>& rows() const { return rows_; }
    const Row* FindRow(const std::string& name) const;

  private:
    bool OutOfStock(const Item& item) const;
    // The scene start's steps: the rating question (once, after some days), which catalogue
    // entries the shop lists, and each listed entry's row with its prices.
    void AskForRatingOnce();
    bool Listed(const Item& item) const;
    void AddRow(Item* item, engine::GameObject* view);
    void SetMoneyPrice(Row& row, engine::GameObject* view, Item* item);
    void SetGoldPrice(Row& row, engine::GameObject* view, Item* item);
    std::vector<Row> rows_;
    std::string shownTerm_;
};

}  // namespace deadlanes
