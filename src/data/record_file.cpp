/*
 * Turns a stored record into a RecordRead that carries either the parsed record or a state and the
 * reason for it. ReadRecordFile loads the text, deciphers it when encryption is on and passes the
 * clear text to ReadRecordText, which parses it and looks for known members. Standard exceptions
 * from loading, deciphering and parsing become a state and a problem text, and the first step that
 * fails decides which.
 */
#include "data/record_file.h"

#include <algorithm>
#include <exception>

#include "data/aes256.h"
#include "data/campaign_model.h"
#include "data/data_error.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "data/save_load.h"
#include "engine/crypto/crypto.h"

namespace deadlanes {
namespace {

template <class R>
const char* What();
template <>
const char* What<PlayerModel>() {
    return "player record";
}
template <>
const char* What<CampaignModel>() {
    return "campaign record";
}
template <>
const char* What<PlaygroundModel>() {
    return "playground record";
}

// True for an empty string as well. The four characters are the white space JSON allows.
bool Blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

template <class R>
RecordRead<R> Damaged(std::string problem) {
    RecordRead<R> r;
    r.state = RecordState::Damaged;
    r.problem = std::move(problem);
    return r;
}

// Whether a stored text decodes to the salted header the game writes.
bool Salted(const std::string& stored) {
    auto bytes = engine::crypto::Base64Decode(stored);
    // Searching backwards from position 0 can match only at the start, so this is a plain prefix
    // test. Text that is not Base64 gives false.
    return bytes && bytes->rfind("Salted__", 0) == 0;
}

}  // namespace

template <class R>
RecordRead<R> ReadRecordText(const std::string& text) {
    if (Blank(text)) return Damaged<R>("it holds an empty text, not a " + std::string(What<R>()));
    RecordRead<R> r;
    try {
        r.record = R::FromJson(text, &r.members);
    } catch (const std::exception& e) {
        // Starts from a new RecordRead, so member names gathered before the parser threw are
        // dropped.
        return Damaged<R>(e.what());
    }
    if (!r.record) return Damaged<R>("it holds JSON null, not a " + std::string(What<R>()));
    const auto& known = R::MemberNames();
    // One known member is enough, because missing ones keep their defaults: {"gold":5} is a whole
    // player record. {} and {"foo":1} parse too, but without this test they would pass as a record
    // made of defaults.
    bool any = std::any_of(r.members.begin(), r.members.end(), [&](const std::string& m) {
        return std::find(known.begin(), known.end(), m) != known.end();
    });
    if (!any) return Damaged<R>("it holds no member of a " + std::string(What<R>()));
    r.state = RecordState::Whole;
    r.text = text;
    return r;
}

namespace {
// A record's JSON is UTF-8 with no control bytes but white space; deciphered noise is not.
bool LooksLikeText(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        // A lead byte and its continuation bytes (10xxxxxx), all within the text.
        const size_t more = (c & 0xE0) == 0xC0   ? 1
                            : (c & 0xF0) == 0xE0 ? 2
                            : (c & 0xF8) == 0xF0 ? 3
                                                 : 0;
        // Refuses a stray continuation byte, an invalid lead byte and a sequence cut off by the
        // end of the text. The length test also keeps the loop below from reading past the end:
        // for E2 82 AC, more is 2 and i must leave two bytes after it.
        if (more == 0 || i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}
}  // namespace

template <class R>
RecordRead<R> ReadRecordFile(const std::string& identify) {
    std::optional<std::string> stored;
    try {
        stored = SaveLoad::LoadRawString(identify);
    } catch (const std::exception& e) {
        RecordRead<R> r;
        // Kept apart from Damaged: the text could not be loaded, so nothing is known about its
        // content.
        r.state = RecordState::Unreadable;
        r.problem = e.what();
        return r;
    }
    if (!stored) return {};
    if (Blank(*stored)) return Damaged<R>("the file is empty");
    std::string clear;
    try {
        clear = SaveLoad::encryption ? SaveLoad::Decrypt(*stored) : *stored;
    } catch (const std::exception& e) {
        return Damaged<R>(std::string("it cannot be deciphered: ") + e.what());
    }
    // Decrypt can also yield an empty text without throwing. The header then tells an enciphered
    // empty text from a file in another format.
    if (SaveLoad::encryption && clear.empty())
        return Damaged<R>(Salted(*stored) ? "it deciphers to an empty text"
                                          : "it is not in the game's enciphered format (its "
                                            "Base64 does not start with the salted header)");
    // Another passphrase passes the padding check about once in 256 and yields bytes that are
    // no text: that is a file this key cannot read too, not a damaged record.
    if (SaveLoad::encryption && !LooksLikeText(clear))
        return Damaged<R>(
            "it cannot be deciphered: with this passphrase it comes out as no text (is it the "
            "key it was written with?)");
    return ReadRecordText<R>(clear);
}

// The templates are defined in a source file, so other files can link only against the types
// listed here. A further record type needs both lines and its own What.
template RecordRead<PlayerModel> ReadRecordFile<PlayerModel>(const std::string&);
template RecordRead<CampaignModel> ReadRecordFile<CampaignModel>(const std::string&);
template RecordRead<PlaygroundModel> ReadRecordFile<PlaygroundModel>(const std::string&);
template RecordRead<PlayerModel> ReadRecordText<PlayerModel>(const std::string&);
template RecordRead<CampaignModel> ReadRecordText<CampaignModel>(const std::string&);
template RecordRead<PlaygroundModel> ReadRecordText<PlaygroundModel>(const std::string&);

}  // namespace deadlanes
