#pragma once
// Whole-file text access. Writes are atomic and durable: the text goes to a temporary file
// in the same folder, is flushed to disk, renamed over the old file, and the folder is flushed,
// so a crash leaves either the old or the new file, never a torn one.
#include <optional>
#include <string>

namespace engine {

// Reads the whole file; nullopt when it does not exist or cannot be read
// (error, when given, receives the reason).
std::optional<std::string> ReadTextFile(const std::string& path, std::string* error = nullptr);
// Replaces the file with text atomically. False (with the reason in error) on failure;
// the old file is then untouched.
bool WriteTextFileAtomic(const std::string& path, const std::string& text,
                         std::string* error = nullptr);
bool FileExists(const std::string& path);
// Deletes the file if it exists; true when it is gone afterwards.
bool DeleteFile(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// Removes temporary files left in the folder by writes that a crash cut off
// (".NAME.tmpXXXXXX"); returns how many were removed.
int RemoveLeftoverTemporaryFiles(const std::string& folder);
// Joins with the platform's separator ("a" + "b.data" -> "a/b.data").
std::string JoinPath(const std::string& folder, const std::string& name);
// The local time as "YYYYMMDD-HHMMSS", for names of kept or set-aside copies of files.
std::string LocalTimeStamp();

}  // namespace engine
