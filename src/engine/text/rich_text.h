#pragma once
// The rich-text subset of the game's texts: <size=N>, <size="N">, <color=#hex>, <color="#hex">,
// <color=name> and their closing tags, nested. Other tags are ordinary text. A text whose tags do
// not pair up (a closing tag without its opening one, an opening tag never closed, a size or
// colour that cannot be read) is shown exactly as written, tags included.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct RichRun {
    std::string text;
    float size = 0;
    Color color;
    bool operator==(const RichRun&) const = default;
};

struct RichText {
    std::vector<RichRun> runs;  // consecutive runs differ in size or colour; no empty runs
    bool malformed = false;     // the text was taken as plain text
    std::string PlainText() const;
};

RichText ParseRichText(std::string_view text, float baseSize, Color baseColor);
// The text without any of the subset's tags (plain text when malformed).
std::string StripRichText(std::string_view text);

}  // namespace engine
