// The replays kept in tests/replays/ are the game's regression runs: each plays back to its end
// and writes the summary it wrote when it was made. (Their recorded state hashes are not
// compared: a new control on a screen changes them while the game plays the same.)
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fresh_data_folder.h"
#include "support/run_command.h"

using Json = nlohmann::json;

namespace {

class KeptReplays : public deadlanes::testing::FreshDataFolder {};

TEST_F(KeptReplays, PlayAsTheyWereMade) {
    const std::string kept = std::string(DEADLANES_SOURCE_DIR) + "/tests/replays/";
    std::ifstream list(kept + "kept.json");
    const Json runs = Json::parse(list, nullptr, false);
    ASSERT_TRUE(runs.is_object() && runs["replays"].is_array());
    for (const Json& run : runs["replays"]) {
        const std::string name = run["name"];
        SCOPED_TRACE(name);
        const std::string replay = kept + name + ".replay", summary = dir_ + "/" + name + ".json";
        auto played = deadlanes::testing::RunCommand(
            std::string(DEADLANES_BINARY) + " --replay '" + replay +
            "' --replay-any-build --headless --summary '" + summary + "' 2>&1");
        const std::string remedy =
            "tests/replays/" + name +
            ".replay plays otherwise now; if the change of the game's rules is meant, run "
            "scripts/rerecord_replays.sh (it says which runs changed and how)\n";
        EXPECT_EQ(played.code, 0) << remedy << played.output;
        EXPECT_NE(played.output.find("replay played"), std::string::npos) << played.output;
        std::ifstream a(kept + name + ".summary.json"), b(summary);
        Json expected = Json::parse(a, nullptr, false), got = Json::parse(b, nullptr, false);
        ASSERT_TRUE(expected.is_object()) << "no tests/replays/" << name << ".summary.json";
        ASSERT_TRUE(got.is_object()) << played.output;
        for (const char* key : {"wallSeconds", "frameTimes", "p99FrameMs", "slowestFrameMs"})
            got.erase(key);
        EXPECT_EQ(got, expected) << remedy;
    }
}

}  // namespace
