#pragma once
// Errors of the save store and the records. Everything the game keeps on disk fails with one of
// these, never with a crash.
#include <stdexcept>

namespace deadlanes {

class DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A save text that cannot be deciphered: not Base64, too short, or bad padding
// (wrong passphrase or damaged data).
class CipherError : public DataError {
  public:
    using DataError::DataError;
};

// A deciphered text that is not the JSON of the expected record.
class RecordError : public DataError {
  public:
    using DataError::DataError;
};

// A save file that exists but cannot be read from disk.
class StoreError : public DataError {
  public:
    using DataError::DataError;
};

}  // namespace deadlanes
