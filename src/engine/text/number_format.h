#pragma once
// Numbers as the game's texts show them, in the culture of the language shown (English unless
// told otherwise): "n0" 1,234,567; "n1" 1,234.6; "P0" 76% (no space before the sign); "F2" 3.14;
// "D3" 007; and custom patterns of 0, #, '.', ',' and '%' ("0", "0.0", "0.", "#,0"), whose '.'
// and ',' stand for the culture's decimal and group separators. Halves round away from zero; a
// value that rounds to zero shows no minus sign. An unknown format falls back to the shortest
// round-trip text.
#include <string>
#include <string_view>

namespace engine {

// How a language writes numbers: English "1,234.5" and "76%", German "1.234,5" and "76 %".
struct NumberCulture {
    std::string group = ",";
    std::string decimal = ".";
    std::string percent = "%";  // what follows a percentage
    bool operator==(const NumberCulture&) const = default;
};

// The culture every format below uses; the localization sets it with the language.
void SetNumberCulture(const NumberCulture& culture);
const NumberCulture& CurrentNumberCulture();

std::string FormatNumber(double value, std::string_view format);
// Floats are read through their own shortest text, so 0.756f rounds like the 0.756 it shows.
std::string FormatNumber(float value, std::string_view format);
std::string FormatNumber(int value, std::string_view format);
std::string FormatNumber(long long value, std::string_view format);

// "{0:0.0} ms ({1:0.} fps)" style: each {index[:format]} is replaced by the argument formatted;
// "{{" and "}}" are literal braces. An index without an argument is left as written.
std::string FormatComposite(std::string_view pattern, std::initializer_list<double> args);

}  // namespace engine
