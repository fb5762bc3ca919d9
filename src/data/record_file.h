#pragma once
// Reading a record's save file and telling a record that is there from one that is damaged.
// The game only ever writes a whole record, enciphered: a file that is empty, not in the
// enciphered format, deciphers to nothing, or holds no member of its record is damaged (never
// "no record"), so that it is kept aside rather than silently replaced by a fresh one.
#include <optional>
#include <string>
#include <vector>

namespace deadlanes {

enum class RecordState {
    Missing,     // no file: a fresh record is in order
    Whole,       // the record
    Damaged,     // the file is there but holds no record the game wrote
    Unreadable,  // the file is there but cannot be read from disk (permissions, I/O)
};

template <class R>
struct RecordRead {
    RecordState state = RecordState::Missing;
    std::string text;                  // Whole: the deciphered JSON as it is stored
    std::optional<R> record;           // Whole: the record read from it
    std::vector<std::string> members;  // Whole: the names of the members the text holds
    std::string problem;               // Damaged, Unreadable: what is wrong, as a clause
};

// The save file of `identify` ("Player", "Campaign", "Playground"), read and deciphered.
// R is the identifier's record type. Never throws.
template <class R>
RecordRead<R> ReadRecordFile(const std::string& identify);

// A record's JSON from elsewhere (an import), checked as a file's clear text is: a text that is
// empty, JSON null or an object with no member of the record is Damaged, like one that is not
// the record's JSON at all.
template <class R>
RecordRead<R> ReadRecordText(const std::string& text);

}  // namespace deadlanes
