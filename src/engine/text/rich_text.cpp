/*
 * Splits a text with size and colour tags into runs of one style each. ParseRichText scans for
 * tags with ReadTag, keeps the open sizes and colours on two stacks, and hands the text between
 * tags to Append in the style on top. The first tag that cannot be read or paired ends the scan,
 * and the whole text then becomes one run in the base style.
 */
#include "engine/text/rich_text.h"

#include <cstdlib>

namespace engine {
namespace {

enum class TagKind { None, OpenSize, CloseSize, OpenColor, CloseColor };

struct Tag {
    TagKind kind = TagKind::None;
    // Kept apart from kind, so that a broken size or colour tag makes the text malformed instead
    // of passing as ordinary text.
    bool valid = true;  // a size or colour tag whose value could be read
    float size = 0;
    Color color;
    size_t length = 0;
};

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// Reads the tag that starts at text[i] == '<'; kind None when it is not one of ours.
Tag ReadTag(std::string_view text, size_t i) {
    Tag t;
    size_t close = text.find('>', i);
    if (close == std::string_view::npos) return t;
    std::string_view body = text.substr(i + 1, close - i - 1);
    // Counts both brackets: "<size=20>" has length 9.
    t.length = close - i + 1;
    if (body == "/size") {
        t.kind = TagKind::CloseSize;
    } else if (body == "/color") {
        t.kind = TagKind::CloseColor;
    } else if (body.starts_with("size=")) {
        t.kind = TagKind::OpenSize;
        // A copy, because strtof needs a terminating null that a string_view does not promise.
        std::string v(Unquote(body.substr(5)));
        char* end = nullptr;
        t.size = std::strtof(v.c_str(), &end);
        // Sizes beyond what a screen can show are taken as a mistake and shown as written.
        t.valid = !v.empty() && end && *end == '\0' && t.size > 0 && t.size <= 1000;
    } else if (body.starts_with("color=")) {
        t.kind = TagKind::OpenColor;
        std::string v(Unquote(body.substr(6)));
        t.valid = !v.empty() && ParseColor(v.c_str(), t.color);
    }
    return t;
}

// Joins a piece to the last run when the style is the same, which keeps empty runs and equal
// neighbours out of the list.
void Append(std::vector<RichRun>& runs, std::string_view piece, float size, Color color) {
    if (piece.empty()) return;
    if (!runs.empty() && runs.back().size == size && runs.back().color == color) {
        runs.back().text += piece;
        return;
    }
    runs.push_back({std::string(piece), size, color});
}

}  // namespace

std::string RichText::PlainText() const {
    std::string s;
    for (const auto& r : runs) s += r.text;
    return s;
}

RichText ParseRichText(std::string_view text, float baseSize, Color baseColor) {
    RichText out;
    // The base values stay at the bottom and are never popped, so back() always has an element.
    // Sizes and colours pair up separately and may close in either order.
    std::vector<float> sizes{baseSize};
    std::vector<Color> colors{baseColor};
    size_t start = 0;
    bool ok = true;
    for (size_t i = 0; i < text.size() && ok; ++i) {
        if (text[i] != '<') continue;
        Tag tag = ReadTag(text, i);
        // start does not move, so an unknown tag stays in the text of the current run.
        if (tag.kind == TagKind::None) continue;
        Append(out.runs, text.substr(start, i - start), sizes.back(), colors.back());
        switch (tag.kind) {
            case TagKind::OpenSize:
                ok = tag.valid;
                sizes.push_back(tag.size);
                break;
            case TagKind::OpenColor:
                ok = tag.valid;
                colors.push_back(tag.color);
                break;
            case TagKind::CloseSize:
                ok = sizes.size() > 1;
                if (ok) sizes.pop_back();
                break;
            case TagKind::CloseColor:
                ok = colors.size() > 1;
                if (ok) colors.pop_back();
                break;
            default:
                break;
        }
        // In "a<size=20>b</size>" the tag begins at 1, so i becomes 9 and start 10, the index of
        // the b.
        i += tag.length - 1;
        start = i + 1;
    }
    if (ok)
        Append(out.runs, text.substr(std::min(start, text.size())), sizes.back(), colors.back());
    if (!ok || sizes.size() > 1 || colors.size() > 1) {
        out.runs.clear();
        out.malformed = true;
        Append(out.runs, text, baseSize, baseColor);
    }
    return out;
}

std::string StripRichText(std::string_view text) {
    // Tags pair the same way in any base style, so the size and colour given here do not affect
    // the result.
    return ParseRichText(text, 1, Color::White()).PlainText();
}

}  // namespace engine
