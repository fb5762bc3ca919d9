/*
 * Turns numbers into text by standard or custom format strings, with the separators and percent
 * sign of one shared culture. A finite value becomes a Decimal, its shortest decimal digits plus
 * an exponent, which Format sends to Standard, Custom or Shortest. Rounding works on those digits,
 * so 2.675 with two places gives 2.68 although the nearest double lies just below it.
 * FormatComposite fills the numbered items of a pattern through the same path. The culture has no
 * lock, so set it while no other thread formats.
 */
#include "engine/text/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

NumberCulture& Culture() {
    static NumberCulture culture;
    return culture;
}

// A finite number as decimal digits: value = 0.digits x 10^exponent (digits without leading zeros).
struct Decimal {
    bool negative = false;
    std::string digits;  // empty for zero
    int exponent = 0;
};

// From the shortest text that reads back as the same value ("7.56e-01").
Decimal FromScientific(const char* begin, const char* end) {
    Decimal d;
    const char* p = begin;
    if (p < end && *p == '-') {
        d.negative = true;
        ++p;
    }
    int pointPos = -1, count = 0;
    std::string digits;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            pointPos = count;
            continue;
        }
        digits += *p;
        ++count;
    }
    if (pointPos < 0) pointPos = count;
    int exp10 = 0;
    if (p < end && *p == 'e') exp10 = std::atoi(std::string(p + 1, end).c_str());
    size_t nz = digits.find_first_not_of('0');
    if (nz == std::string::npos) return {d.negative, "", 0};
    size_t last = digits.find_last_not_of('0');
    // "1.5e+03" has its point after one digit and exp10 = 3, which gives the digits "15" and the
    // exponent 4: 0.15 x 10^4.
    d.exponent = pointPos + exp10 - static_cast<int>(nz);
    d.digits = digits.substr(nz, last - nz + 1);
    return d;
}

// A template so that a float keeps its own shortest digits. The longest double takes 24 characters
// here, so the buffer cannot run out.
template <class T>
Decimal ToDecimal(T value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return FromScientific(buf, r.ptr);
}

// Integer and fraction digits after rounding to `decimals` places, halves away from zero.
void Round(const Decimal& d, int decimals, std::string& intPart, std::string& fracPart) {
    // All digits from 10^(exponent-1) down to 10^-decimals.
    int keep = d.exponent + decimals;  // how many of d.digits stay
    // For 2.675 with two places the digits are "2675" and the exponent 1, so keep is 3: "267"
    // stays and the '5' behind it rounds up to "268".
    std::string kept;
    bool roundUp = false;
    if (keep <= 0) {
        // With keep == 0 the first digit sits just behind the last place and decides alone: 0.005
        // with two places becomes 0.01, while 0.0005 has keep = -1 and becomes 0.00.
        roundUp = keep == 0 && !d.digits.empty() && d.digits[0] >= '5';
    } else {
        kept = d.digits.substr(0, std::min<size_t>(keep, d.digits.size()));
        if (static_cast<size_t>(keep) < d.digits.size()) roundUp = d.digits[keep] >= '5';
        // Fills the places the value has no digits for: 1500 without decimals has keep = 4, so
        // "15" becomes "1500".
        kept.append(static_cast<size_t>(keep) - kept.size(), '0');
    }
    int intDigits = d.exponent;  // digits of kept before the point
    if (keep <= 0) {
        kept.clear();
        intDigits = -decimals;
    }
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i >= 0) {
            ++kept[i];
        } else {
            // The carry ran through every digit: 0.996 with two places goes from "99" to "00" to
            // "100", and the point moves one place to give 1.00.
            kept.insert(kept.begin(), '1');
            ++intDigits;
        }
    }
    // Pad on the left so that the point falls inside the digits.
    int total = intDigits + decimals;
    if (static_cast<int>(kept.size()) < total) kept.insert(0, total - kept.size(), '0');
    if (intDigits <= 0) {
        intPart.clear();
        // Restores the zeros behind the point: 0.0123 with three places keeps "12" with intDigits
        // = -1, which gives "012".
        fracPart = std::string(static_cast<size_t>(-intDigits), '0') + kept;
        fracPart = fracPart.substr(0, decimals);
        if (static_cast<int>(fracPart.size()) < decimals)
            fracPart.append(decimals - fracPart.size(), '0');
    } else {
        intPart = kept.substr(0, intDigits);
        fracPart = kept.substr(intDigits);
    }
    // Comes back empty for values below one; the callers decide whether a 0 is shown.
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "" : intPart.substr(nz);
}

// A separator goes in where the number of digits left is a multiple of three: 1234567 is split
// before the 2 and before the 5.
std::string Group(const std::string& intPart) {
    std::string out;
    int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += Culture().group;
        out += intPart[i];
    }
    return out;
}

bool IsZero(const std::string& a, const std::string& b) {
    return a.find_first_not_of('0') == std::string::npos &&
           b.find_first_not_of('0') == std::string::npos;
}

std::string Standard(Decimal d, char kind, int precision) {
    bool percent = kind == 'p';
    // Moving the point by two places avoids the binary error of a multiplication: 0.756 goes from
    // exponent 0 to 2. Zero has no digits to shift.
    if (percent && !d.digits.empty()) d.exponent += 2;
    int decimals = precision >= 0 ? precision : (kind == 'd' ? 0 : 2);
    if (kind == 'd') decimals = 0;
    std::string ip, fp;
    Round(d, decimals, ip, fp);
    // For 'd' the precision is a minimum number of digits: 7 with "d3" gives 007.
    if (kind == 'd' && precision > static_cast<int>(ip.size()))
        ip.insert(0, precision - ip.size(), '0');
    if (ip.empty()) ip.push_back('0');  // not = "0": GCC 12 misreads it (-Wrestrict)
    std::string out = (kind == 'n' || kind == 'p') ? Group(ip) : ip;
    if (!fp.empty()) out.append(Culture().decimal).append(fp);
    if (percent) out += Culture().percent;
    // Tested after rounding, so -0.001 with two places prints as zero without a sign.
    if (d.negative && !IsZero(ip, fp)) out.insert(out.begin(), '-');
    return out;
}

// A custom pattern's '%' is the culture's percent sign ("76 %" in German).
std::string PercentSign(std::string_view suffix) {
    std::string out;
    for (char c : suffix) {
        if (c == '%')
            out += Culture().percent;
        else
            out += c;
    }
    return out;
}

std::string Custom(Decimal d, std::string_view format) {
    size_t first = format.find_first_of("0#"), last = format.find_last_of("0#");
    if (first == std::string_view::npos) return std::string(format);
    // A point right after the last placeholder still belongs to the number ("0.").
    size_t point = format.find('.', first);
    size_t numberEnd = last + 1;
    if (point != std::string_view::npos && point == numberEnd) numberEnd = point + 1;
    std::string_view prefix = format.substr(0, first),
                     number = format.substr(first, numberEnd - first);
    std::string_view suffix = format.substr(numberEnd);
    size_t p = number.find('.');
    std::string_view intFmt = number.substr(0, p),
                     fracFmt = p == std::string_view::npos ? "" : number.substr(p + 1);
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool grouping = false;
    for (char c : intFmt) {
        if (c == '0') ++minInt;
        if (c == ',') grouping = true;
    }
    if (!intFmt.empty() && intFmt.back() == ',') grouping = intFmt.find(',') != intFmt.size() - 1;
    // A '0' place is printed in any case, a '#' place only when needed: with "0.0##", 1.5 keeps
    // one decimal and 1.23456 rounds to 1.235.
    for (char c : fracFmt) {
        if (c == '0') ++minFrac, ++maxFrac;
        if (c == '#') ++maxFrac;
    }
    if (format.find('%') != std::string_view::npos && !d.digits.empty()) d.exponent += 2;
    std::string ip, fp;
    Round(d, maxFrac, ip, fp);
    while (static_cast<int>(fp.size()) > minFrac && fp.back() == '0') fp.pop_back();
    bool zero = IsZero(ip, fp);
    // Without a '0' before the point there is no padding: 0.5 with "#.0" starts with the point,
    // and zero with "#" gives an empty number.
    if (static_cast<int>(ip.size()) < minInt) ip.insert(0, minInt - ip.size(), '0');
    std::string out = grouping ? Group(ip) : ip;
    if (!fp.empty()) out.append(Culture().decimal).append(fp);
    std::string text = std::string(prefix) + out + PercentSign(suffix);
    if (d.negative && !zero) text.insert(text.begin(), '-');
    return text;
}

std::string Shortest(const Decimal& d) {
    if (d.digits.empty()) return "0";
    std::string ip, fp;
    // Asks for just the decimals the digits need, so nothing is rounded away: 1234.5 has 5 digits
    // and exponent 4, hence one. Large values are written out in full, without an exponent.
    Round(d, std::max(0, static_cast<int>(d.digits.size()) - d.exponent), ip, fp);
    if (ip.empty()) ip.push_back('0');  // not = "0": GCC 12 misreads it (-Wrestrict)
    std::string out = d.negative ? "-" : "";
    out += ip;
    if (!fp.empty()) out.append(Culture().decimal).append(fp);
    return out;
}

std::string Format(const Decimal& d, std::string_view format, bool isFinite, double raw) {
    if (!isFinite) return std::isnan(raw) ? "NaN" : raw > 0 ? "Infinity" : "-Infinity";
    if (format.empty()) return Shortest(d);
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[0])));
    bool standardDigits = format.size() == 1 || format.substr(1).find_first_not_of("0123456789") ==
                                                    std::string_view::npos;
    // A letter with at most two digits is a standard format, so "n2" and "N2" act alike. Letters
    // the switch does not know go on to the pattern test below it.
    if (std::isalpha(static_cast<unsigned char>(format[0])) && standardDigits &&
        format.size() <= 3) {
        int precision = format.size() > 1 ? std::atoi(std::string(format.substr(1)).c_str()) : -1;
        switch (c) {
            case 'n':
            case 'p':
            case 'f':
            case 'd':
                return Standard(d, c, precision);
            case 'g':
            case 'r':
                return Shortest(d);
            default:
                break;
        }
    }
    if (format.find_first_of("0#") != std::string_view::npos) return Custom(d, format);
    return Shortest(d);
}

}  // namespace

void SetNumberCulture(const NumberCulture& culture) {
    Culture() = culture;
}

const NumberCulture& CurrentNumberCulture() {
    return Culture();
}

std::string FormatNumber(double value, std::string_view format) {
    return Format(std::isfinite(value) ? ToDecimal(value) : Decimal{}, format, std::isfinite(value),
                  value);
}

// Not passed on as a double, because 0.1f would then print as 0.10000000149011612.
std::string FormatNumber(float value, std::string_view format) {
    return Format(std::isfinite(value) ? ToDecimal(value) : Decimal{}, format, std::isfinite(value),
                  value);
}

std::string FormatNumber(long long value, std::string_view format) {
    return FormatNumber(static_cast<double>(value), format);
}

std::string FormatNumber(int value, std::string_view format) {
    return FormatNumber(static_cast<double>(value), format);
}

std::string FormatComposite(std::string_view pattern, std::initializer_list<double> args) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A doubled brace stands for one literal brace, so "{{0}}" prints {0}.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        size_t close = c == '{' ? pattern.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += c;
            continue;
        }
        std::string_view item = pattern.substr(i + 1, close - i - 1);
        size_t colon = item.find(':');
        std::string_view index = item.substr(0, colon);
        char* end = nullptr;
        std::string indexText(index);
        long n = std::strtol(indexText.c_str(), &end, 10);
        // strtol reads an empty text as 0, so that case is tested apart; *end catches other
        // characters, as in "{day}". An item that names no argument is copied whole, braces
        // included.
        if (indexText.empty() || *end || n < 0 || static_cast<size_t>(n) >= args.size()) {
            out += pattern.substr(i, close - i + 1);
        } else {
            out += FormatNumber(*(args.begin() + n),
                                colon == std::string_view::npos ? "" : item.substr(colon + 1));
        }
        i = close;
    }
    return out;
}

}  // namespace engine
