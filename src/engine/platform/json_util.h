#pragma once
// Private to the engine. Reads the JSON of content, settings and preferences: comments
// allowed, every error one line "FILE:LINE:COLUMN: what". Only .cpp files include this
// header (it pulls in nlohmann).
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

// Parses text; on failure appends "FILE:LINE:COLUMN: what" to errors and returns false.
bool ParseJsonText(const std::string& file, const std::string& text, nlohmann::ordered_json& out,
                   std::vector<std::string>& errors);
// Reads and parses the file; a missing file is an error too.
bool LoadJsonFile(const std::string& file, nlohmann::ordered_json& out,
                  std::vector<std::string>& errors);
// Every *.json file directly in folder, parsed, in sorted path order: (path, document).
// Files that do not parse are reported in errors and left out; an absent folder gives none.
std::vector<std::pair<std::string, nlohmann::ordered_json>> LoadJsonFolder(
    const std::string& folder, std::vector<std::string>& errors);
// Where each member of the top-level object starts its value, as (line, column) from 1, for
// messages about a value that parsed but is not acceptable. The text must have parsed.
std::map<std::string, std::pair<int, int>> JsonMemberPositions(const std::string& text);
// "FILE:LINE:COLUMN" of a top-level member's value, or "FILE" when it cannot be found.
std::string JsonMemberWhere(const std::string& file, const std::string& text,
                            const std::string& key);
// "a number", "a string", ... for messages.
std::string JsonTypeName(const nlohmann::ordered_json& j);

}  // namespace engine
