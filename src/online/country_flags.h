#pragma once
// The flag table of the leaderboard: one sprite per country, named by the lower-case country
// code ("de", "us", ...), and a default for codes without a flag. Put on a template object
// ("Ui/CountryFlags") and referenced by the boards.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Sprite;
}

namespace deadlanes {

class CountryFlags : public engine::Component {
    DL_COMPONENT(CountryFlags)
  public:
    const engine::Sprite* defaultSprite = nullptr;
    std::vector<const engine::Sprite*> spriteList;
    // Built from spriteList on first use.
    std::unordered_map<std::string, const engine::Sprite*> dict;

    void Fields(engine::FieldVisitor& v) override;
    // The flag of a code in either case; defaultSprite for an empty code or one without a flag.
    const engine::Sprite* GetSprite(const std::string& countryCode);
};

}  // namespace deadlanes
