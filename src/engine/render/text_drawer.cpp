/*
 * Opens fonts through SDL_ttf on demand and splits text into measured lines. Font starts the
 * library once, looks for a file and remembers the outcome per whole size and style, failures
 * included. Layout measures with that font, and Measure combines Layout with LineHeight; without a
 * font they fall back to estimates. The state is one shared object without locking, so calls must
 * not overlap between threads, and the content folder has to be set before the first font request
 * because remembered results are not looked up again.
 */
#include "engine/render/text_drawer.h"

#include <SDL_ttf.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "engine/platform/log.h"

namespace engine {
namespace {

struct Fonts {
    std::string contentFolder;
    // Keyed by quantized size and bold. A null value records a failed attempt, so the file search
    // isn't repeated for that key.
    std::map<std::pair<int, bool>, TTF_Font*> open;
    bool initTried = false, initOk = false, warned = false;
    ~Fonts() {
        for (auto& [k, f] : open)
            if (f) TTF_CloseFont(f);
        open.clear();
    }
};
Fonts& F() {
    static Fonts f;
    return f;
}

std::string FindFontFile(bool bold) {
    namespace fs = std::filesystem;
    std::vector<std::string> candidates;
    // The variable replaces the regular face only, but bold text reaches it too when no bold file
    // is found, through the fallback in Font.
    if (const char* env = std::getenv("DEADLANES_FONT"); env && *env && !bold)
        candidates.push_back(env);
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    if (!F().contentFolder.empty()) candidates.push_back(F().contentFolder + "/fonts/" + file);
    candidates.push_back(std::string("/usr/share/fonts/truetype/dejavu/") + file);
    candidates.push_back(std::string("/usr/share/fonts/TTF/") + file);
    candidates.push_back(std::string("/usr/share/fonts/dejavu/") + file);
    // Passing an error code makes a path that can't be examined count as absent instead of
    // throwing.
    std::error_code ec;
    for (auto& c : candidates)
        if (fs::is_regular_file(c, ec)) return c;
    return "";
}

}  // namespace

// Whole sizes from 4 to 256 keep the number of open fonts bounded: 23.6 becomes 24, 1 becomes 4
// and 900 becomes 256.
int TextDrawer::QuantizeSize(float size) {
    int s = static_cast<int>(std::lround(size));
    return s < 4 ? 4 : s > 256 ? 256 : s;
}

void TextDrawer::SetContentFolder(const std::string& folder) {
    F().contentFolder = folder;
}

void* TextDrawer::Font(float size, bool bold) {
    Fonts& f = F();
    // The attempt is marked before it is made, so a failed start is logged once and later calls
    // return null at once.
    if (!f.initTried) {
        f.initTried = true;
        f.initOk = TTF_WasInit() || TTF_Init() == 0;
        if (!f.initOk) Log::Error(std::string("text: TTF_Init failed: ") + TTF_GetError());
    }
    if (!f.initOk) return nullptr;
    auto key = std::make_pair(QuantizeSize(size), bold);
    auto it = f.open.find(key);
    if (it != f.open.end()) return it->second;
    std::string path = FindFontFile(bold);
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), key.first);
    // Without a bold face the regular one of the same size is used. The inner call passes false,
    // so it can't recurse further.
    if (!font && bold) {
        font = static_cast<TTF_Font*>(Font(size, false));
        f.open[key] = font;
        return font;
    }
    if (!font && !f.warned) {
        f.warned = true;
        Log::Error("text: no font found (install fonts-dejavu-core or set DEADLANES_FONT)" +
                   (path.empty() ? std::string() : std::string(": ") + TTF_GetError()));
    }
    f.open[key] = font;
    return font;
}

bool TextDrawer::Available() {
    return Font(16, false) != nullptr;
}

float TextDrawer::LineHeight(float size, bool bold) {
    auto* font = static_cast<TTF_Font*>(Font(size, bold));
    // The estimate uses the unrounded size: 20 gives a line height of 23.
    return font ? static_cast<float>(TTF_FontLineSkip(font)) : std::round(size * 1.17f);
}

namespace {
float Width(TTF_Font* font, const std::string& s, float size) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    if (font && TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0) return static_cast<float>(w);
    // Estimates 0.55 of the size per byte, so ten plain letters at size 20 come to 110.
    return size * 0.55f * static_cast<float>(s.size());
}
}  // namespace

std::vector<TextLine> TextDrawer::Layout(const std::string& text, float size, bool bold,
                                         float wrapWidth) {
    auto* font = static_cast<TTF_Font*>(Font(size, bold));
    std::vector<TextLine> lines;
    size_t start = 0;
    // Each pass handles one stretch between line breaks and adds at least one line. Empty text
    // therefore gives a single empty line, and a final line break adds an empty one.
    while (true) {
        size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (wrapWidth > 0 && Width(font, para, size) > wrapWidth) {
            std::string line;
            size_t i = 0;
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                std::string word =
                    para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                std::string candidate = line.empty() ? word : line + " " + word;
                // Breaks fall only at spaces, and the space at the break is dropped. A word wider
                // than wrapWidth stays whole on a line of its own; the check for an empty line
                // keeps it from pushing out a blank line first.
                if (!line.empty() && Width(font, candidate, size) > wrapWidth) {
                    lines.push_back({line, Width(font, line, size)});
                    line = word;
                } else {
                    line = candidate;
                }
                if (sp == std::string::npos) break;
                i = sp + 1;
            }
            lines.push_back({line, Width(font, line, size)});
        } else {
            lines.push_back({para, Width(font, para, size)});
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The width is that of the widest line, and empty text still measures one line high.
Vec2 TextDrawer::Measure(const std::string& text, float size, bool bold, float wrapWidth) {
    auto lines = Layout(text, size, bold, wrapWidth);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    return {w, LineHeight(size, bold) * static_cast<float>(lines.size())};
}

}  // namespace engine
