#include "engine/platform/json_util.h"

#include <algorithm>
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

bool ParseJsonText(const std::string& file, const std::string& text, nlohmann::ordered_json& out,
                   std::vector<std::string>& errors) {
    try {
        out = nlohmann::ordered_json::parse(text, nullptr, true, /*ignore_comments=*/true);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        int line = 0, column = 0;
        size_t at = e.byte > 0 ? e.byte - 1 : 0;
        LineColumn(text, at, line, column);
        std::string what = e.what();
        // Keep only the part after nlohmann's own "parse error at line L, column C: ".
        auto pos = what.find(": syntax error");
        if (pos != std::string::npos)
            what = what.substr(pos + 2);
        else if ((pos = what.rfind(": ")) != std::string::npos)
            what = what.substr(pos + 2);
        errors.push_back(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what);
        return false;
    } catch (const nlohmann::json::exception& e) {
        // Not a syntax error but a value the parser cannot hold (a number beyond a double).
        std::string what = e.what();
        auto pos = what.find("] ");
        errors.push_back(file + ": " + (pos == std::string::npos ? what : what.substr(pos + 2)));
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
