// Save files and record texts from outside: deciphering and record parsing must never crash,
// hang or accept something they cannot write back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/aes256.h"
#include "data/campaign_model.h"
#include "data/config.h"
#include "data/data_error.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "data/record_check.h"
#include "data/record_file.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/data_folder.h"

namespace {

// A record that parses must write JSON that parses back to the same record.
template <class R>
void ParseAndRoundTrip(const std::string& text) {
    std::optional<R> record;
    try {
        record = R::FromJson(text);
    } catch (const deadlanes::RecordError&) {
        return;
    }
    if (!record) return;
    std::string once = record->ToJson();
    auto again = R::FromJson(once);  // must not throw
    if (!again || again->ToJson() != once) __builtin_trap();
    // The meaning checks and the cut to a campaign's lengths take any record, and a cut record
    // needs no second cut; what the game writes reads back as a whole record.
    deadlanes::CheckRecord(*record);
    deadlanes::CapRecord(*record);
    if (!deadlanes::CapRecord(*record).empty()) __builtin_trap();
    deadlanes::ReadRecordText<R>(text);
    if (deadlanes::ReadRecordText<R>(once).state != deadlanes::RecordState::Whole) __builtin_trap();
}

void Records(const std::string& text) {
    ParseAndRoundTrip<deadlanes::PlayerModel>(text);
    ParseAndRoundTrip<deadlanes::CampaignModel>(text);
    ParseAndRoundTrip<deadlanes::PlaygroundModel>(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A fresh campaign copies from the player record, which is looked up in the data folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / "deadlanes-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    static std::string folder = tmpl;
    engine::SetDataFolderOverride(folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (auto bytes = engine::crypto::Base64Decode(input)) {
        auto again = engine::crypto::Base64Decode(engine::crypto::Base64Encode(*bytes));
        if (!again || *again != *bytes) __builtin_trap();
    }

    try {
        std::string clear =
            deadlanes::AES256().Decrypt(input, deadlanes::Config::kDefaultEncryptionKey);
        Records(clear);
    } catch (const deadlanes::CipherError&) {
    }

    Records(input);
    return 0;
}
