#include "engine/platform/json_util.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/platform/file_io.h"

namespace engine {

static void LineColumn(const std::string& text, size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// nlohmann reports the last byte it read. When a whole token was read and was not the one
// expected ("unexpected string literal"), point at the start of that token instead, which is
// where a reader looks for the mistake.
static size_t TokenStart(const std::string& text, size_t offset, const std::string& what) {
    if (offset >= text.size() || what.find(" - unexpected ") == std::string::npos) return offset;
    char c = text[offset];
    if (c == '"') {
        // The offset is on the closing quote, so the search goes backwards for the opening one. A
        // quote after an odd number of backslashes is escaped and belongs to the string; after an
        // even number the backslashes escape each other and the quote is real.
        for (size_t i = offset; i-- > 0;) {
            if (text[i] != '"') continue;
            size_t slashes = 0;
            for (size_t j = i; j-- > 0 && text[j] == '\\';) ++slashes;
            if (slashes % 2 == 0) return i;
        }
        return offset;
    }
    // The characters that numbers and words such as true or null are made of, so that the walk
    // back stops at the token's first one.
    auto partOfWord = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '+' || ch == '-';
    };
    if (!partOfWord(c)) return offset;
    while (offset > 0 && partOfWord(text[offset - 1])) --offset;
    return offset;
}

// Skips blanks and comments from i; returns the index of the next meaningful character.
static size_t SkipBlank(const std::string& text, size_t i) {
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            // A block comment that is never closed takes up the rest of the text.
            size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The index just past the string literal that starts at i (text[i] == '"').
static size_t SkipString(const std::string& text, size_t i) {
    // Stepping over the character after a backslash keeps an escaped quote from ending the string.
    // Without a closing quote the result is the end of the text.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

// Arrays and objects nest at most this deep. Deeper text is refused before it is parsed, so that
// nothing that walks a value by recursion (printing it in a message, copying it) runs out of
// stack; the game's own files nest a few dozen levels at most.
constexpr int kMaxJsonNesting = 512;

// Where the text first opens more than kMaxJsonNesting brackets, or npos.
static size_t FirstTooDeep(const std::string& text) {
    int depth = 0;
    for (size_t i = SkipBlank(text, 0); i < text.size(); i = SkipBlank(text, i)) {
        char c = text[i];
        if (c == '"') {
            i = SkipString(text, i);
            continue;
        }
        if ((c == '{' || c == '[') && ++depth > kMaxJsonNesting) return i;
        if (c == '}' || c == ']') --depth;
        ++i;
    }
    return std::string::npos;
}

// Walks the text token by token and treats a string as a key only at depth 1, after the opening
// brace or a comma. For {"a": 1, "b": [2]} the result is a at (1, 7) and b at (1, 15). Strings are
// skipped whole, so braces and commas inside them do not count.
std::map<std::string, std::pair<int, int>> JsonMemberPositions(const std::string& text) {
    std::map<std::string, std::pair<int, int>> out;
    int depth = 0;
    bool expectKey = false;
    for (size_t i = SkipBlank(text, 0); i < text.size(); i = SkipBlank(text, i)) {
        char c = text[i];
        if (c == '"') {
            size_t end = SkipString(text, i);
            if (depth == 1 && expectKey) {
                std::string key;
                try {
                    key = nlohmann::json::parse(text.substr(i, end - i)).get<std::string>();
                } catch (const nlohmann::json::exception&) {
                    key = text.substr(i + 1, end - i - 2);
                }
                size_t colon = SkipBlank(text, end);
                size_t value = SkipBlank(text, colon + 1);
                int line = 0, column = 0;
                LineColumn(text, value, line, column);
                // A key that appears twice ends up with the position of its later value.
                out[key] = {line, column};
                expectKey = false;
                // Goes on just after the colon, so the main loop scans the value itself and
                // follows its nesting. With expectKey off, a string value is not taken for a key.
                i = colon + 1;
                continue;
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
            // A nested object or list turns the flag off, and so its own keys are passed over; the
            // next comma at depth 1 turns it on again.
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
        ++i;
    }
    return out;
}

std::string JsonMemberWhere(const std::string& file, const std::string& text,
                            const std::string& key) {
    auto positions = JsonMemberPositions(text);
    auto it = positions.find(key);
    if (it == positions.end()) return file;
    return file + ":" + std::to_string(it->second.first) + ":" + std::to_string(it->second.second);
}

bool ParseJsonText(const std::string& file, const std::string& text, nlohmann::ordered_json& out,
                   std::vector<std::string>& errors) {
    if (size_t at = FirstTooDeep(text); at != std::string::npos) {
        int line = 0, column = 0;
        LineColumn(text, at, line, column);
        errors.push_back(file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": arrays and objects nest more than " + std::to_string(kMaxJsonNesting) +
                         " levels deep here (children of children, or a value); make it flatter");
        return false;
    }
    try {
        out = nlohmann::ordered_json::parse(text, nullptr, true, /*ignore_comments=*/true);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // Keep only the part after nlohmann's own "parse error at line L, column C: ".
        auto pos = what.find(": syntax error");
        if (pos != std::string::npos)
            what = what.substr(pos + 2);
        else if ((pos = what.rfind(": ")) != std::string::npos)
            what = what.substr(pos + 2);
        int line = 0, column = 0;
        size_t at = e.byte > 0 ? std::min<size_t>(e.byte - 1, text.size()) : 0;
        LineColumn(text, TokenStart(text, at, what), line, column);
        errors.push_back(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what);
        return false;
    } catch (const nlohmann::json::exception& e) {
        // Not a syntax error but a value the parser cannot hold (a number beyond a double):
        // nlohmann names the token ("number overflow parsing '1e999'") but not its place.
        std::string what = e.what();
        auto pos = what.find("] ");
        if (pos != std::string::npos) what = what.substr(pos + 2);
        std::string where = file;
        auto open = what.find('\'');
        auto close = open == std::string::npos ? open : what.find('\'', open + 1);
        if (close != std::string::npos && close > open + 1) {
            size_t at = text.find(what.substr(open + 1, close - open - 1));
            if (at != std::string::npos) {
                int line = 0, column = 0;
                LineColumn(text, at, line, column);
                where += ":" + std::to_string(line) + ":" + std::to_string(column);
            }
        }
        errors.push_back(where + ": " + what + " (the number is too large; use a smaller one)");
        return false;
    }
}

bool LoadJsonFile(const std::string& file, nlohmann::ordered_json& out,
                  std::vector<std::string>& errors) {
    std::string why;
    auto text = ReadTextFile(file, &why);
    if (!text) {
        errors.push_back(file + ": cannot read the file (" + why + ")");
        return false;
    }
    return ParseJsonText(file, *text, out, errors);
}

std::vector<std::pair<std::string, nlohmann::ordered_json>> LoadJsonFolder(
    const std::string& folder, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> paths;
    if (fs::is_directory(folder, ec))
        for (auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                paths.push_back(entry.path().string());
    // A directory is listed in no defined order; sorting makes the results and the error lines
    // come out the same on each run.
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, nlohmann::ordered_json>> files;
    for (const std::string& p : paths) {
        nlohmann::ordered_json j;
        if (LoadJsonFile(p, j, errors)) files.emplace_back(p, std::move(j));
    }
    return files;
}

std::string JsonTypeName(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        // nlohmann stores 5 as unsigned and -5 as signed, a difference that means nothing to a
        // reader of the message.
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "a whole number";
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

}  // namespace engine
