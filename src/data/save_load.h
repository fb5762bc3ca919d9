#pragma once
// The save store: one file per record identifier ("Player", "Campaign", "Playground") in the
// data folder, holding one line of enciphered text. The store knows nothing about JSON.
#include <optional>
#include <string>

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

    // Moves a file that could not be read out of the way, to identify + ".data.damaged-"
    // + local time (YYYYmmdd-HHMMSS), so that the next save does not destroy it. Returns the
    // new path, or nullopt (logged) when nothing could be kept.
    static std::optional<std::string> SetAsideDamaged(const std::string& identify);

    // Back to the state before first use (tests; a change of data folder or passphrase).
    static void Reset();

  private:
    static void EnsureInitialized();
    static inline bool initialized_ = false;
};

}  // namespace deadlanes
