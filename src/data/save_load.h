#pragma once
// The save store: one file per record identifier ("Player", "Campaign", "Playground") in the
// data folder, holding one line of enciphered text. The store knows nothing about JSON.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace deadlanes {

class SaveLoad {
  public:
    static inline const std::string fileExt = ".data";
    // Taken when the store is first used. filePath is kept for reference only: every call
    // recomputes the path from the current data folder.
    static inline std::string filePath;
    static inline std::string encryptionKey;  // Config::encryptionKey() unless set before first use
    static inline bool encryption = true;
    static inline bool debug = false;

    // Replaces the file whole: the text goes to a temporary file that is renamed over the old
    // one, so a crash leaves either the old or the new record. False (logged) when it fails.
    static bool SaveString(const std::string& identify, const std::string& content);
    // nullopt when there is no file; otherwise the deciphered text.
    // Throws CipherError (undecipherable text) or StoreError (file exists but cannot be read).
    static std::optional<std::string> LoadString(const std::string& identify);
    // The stored text as it is (a leading byte-order mark dropped); nullopt when there is no file.
    // Throws StoreError when the file exists but cannot be read.
    static std::optional<std::string> LoadRawString(const std::string& identify);
    static bool Exists(const std::string& identify);
    static void DeleteString(const std::string& identify);
    static std::string GetFilePath(const std::string& identify);

    static std::string Encrypt(const std::string& clearText);
    static std::string Decrypt(const std::string& cipherText);  // throws CipherError

    // Writes several files as one step: after a crash at any moment the next start finds either
    // all of them as they were or all of them as given (the texts go to a small journal first,
    // which the next use of the store completes). False (logged) when they could not all be
    // written; the journal then stays and is completed by the next save or the next start.
    static bool SaveStrings(const std::vector<std::pair<std::string, std::string>>& contents);

    // Moves a file that could not be read out of the way, to identify + ".data.damaged-"
    // + local time (YYYYmmdd-HHMMSS), so that the next save does not destroy it. Returns the
    // new path, or nullopt (logged) when nothing could be kept.
    static std::optional<std::string> SetAsideDamaged(const std::string& identify);
    // Keeps a copy of the file as it is, as identify + ".data." + tag + "-" + local time (the
    // file itself stays). The copy's path, or nullopt (with the reason in error) when there is
    // no file or it could not be copied.
    static std::optional<std::string> KeepCopy(const std::string& identify, const std::string& tag,
                                               std::string* error = nullptr);

    // The journal of an unfinished SaveStrings, in the data folder.
    static inline const std::string journalName = "saves.journal";

    // Back to the state before first use (tests; a change of data folder or passphrase).
    static void Reset();

  private:
    static void EnsureInitialized();
    // Completes the journal left by an unfinished SaveStrings (this run's or an earlier one's).
    static bool FinishJournal();
    static inline bool initialized_ = false;
    static inline bool journalPending_ = false;
};

}  // namespace deadlanes
