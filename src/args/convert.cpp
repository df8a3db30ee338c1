// Text conversion helpers: number, word and switch readers, the value of a
// condition, the plain-number test, and the bracket-aware field splitter.
#include "args/convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

#include "core/error_report.h"

namespace {

// White space as formatted stream input skips it (the classic locale).
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipBlanks(const std::string& text, std::size_t i)
{
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

// An optional sign and decimal digits at the start of text (after blanks).
// Anything that does not fit I, and a negative number for an unsigned I,
// gives 0.
template <class I>
I readInteger(const std::string& text)
{
    std::size_t i = skipBlanks(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) return 0;
    std::size_t end = i;
    while (end < text.size() && isDigit(text[end])) ++end;

    if (negative && std::is_unsigned_v<I>) return 0;
    // from_chars takes a leading minus for signed types, never a plus.
    const char* first = text.data() + (negative ? i - 1 : i);
    I value = 0;
    auto [ptr, ec] = std::from_chars(first, text.data() + end, value, 10);
    if (ec != std::errc()) return 0;
    return value;
}

// An optional sign, digits with an optional decimal point and fraction (at
// least one digit in all), and an optional exponent that is only taken when
// it holds a digit. A number outside the range of F, too large or too small,
// gives 0.
template <class F>
F readFloating(const std::string& text)
{
    const std::size_t n = text.size();
    std::size_t i = skipBlanks(text, 0);
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t numberStart = i;

    const std::size_t intBegin = i;
    while (i < n && isDigit(text[i])) ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i, fracEnd = i;
    if (i < n && text[i] == '.') {
        ++i;
        fracBegin = i;
        while (i < n && isDigit(text[i])) ++i;
        fracEnd = i;
    }
    if (intBegin == intEnd && fracBegin == fracEnd) return 0;

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) ++j;
            i = j;
        }
    }

    F value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + numberStart, text.data() + i, value,
                                     std::chars_format::general);
    if (ec != std::errc()) return 0;
    return negative ? -value : value;
}

// The first run of non-blank characters.
std::string readWord(const std::string& text)
{
    std::size_t begin = skipBlanks(text, 0);
    std::size_t end = begin;
    while (end < text.size() && !isBlank(text[end])) ++end;
    return text.substr(begin, end - begin);
}

bool startsWithPoint(const std::string& text)
{
    return !text.empty() && text[0] == '.';
}

}  // namespace

template <>
float from_string<float>(const std::string& text)
{
    if (startsWithPoint(text)) return from_string<float>("0" + text);
    return readFloating<float>(text);
}

template <>
double from_string<double>(const std::string& text)
{
    if (startsWithPoint(text)) return from_string<double>("0" + text);
    return readFloating<double>(text);
}

template <>
int from_string<int>(const std::string& text)
{
    if (startsWithPoint(text)) return from_string<int>("0" + text);
    return readInteger<int>(text);
}

template <>
unsigned int from_string<unsigned int>(const std::string& text)
{
    if (startsWithPoint(text)) return from_string<unsigned int>("0" + text);
    return readInteger<unsigned int>(text);
}

template <>
std::string from_string<std::string>(const std::string& text)
{
    if (startsWithPoint(text)) return from_string<std::string>("0" + text);
    return readWord(text);
}

template <>
bool from_string<bool>(const std::string& text)
{
    if (startsWithPoint(text)) return from_string<bool>("0" + text);
    // Read as an integer; only 1 is true (0 and everything else is false).
    return readInteger<int>(text) == 1;
}

float conditionOf(const std::string& text)
{
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
    const float value = from_string<float>(text);
    // from_string<float> reads a number beyond the float range as 0; as a
    // condition it counts as an infinity of its sign.
    if (value == 0.0f) {
        const double wide = from_string<double>(text);
        if (std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max()))
            return wide > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return value;
}

bool isNumeric(const std::string& text)
{
    bool pointSeen = false;
    bool expSeen = false;
    std::size_t expPos = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) continue;
        if (c == '.' && !pointSeen) {
            pointSeen = true;
            continue;
        }
        if ((c == 'e' || c == 'E') && i != 0 && !expSeen) {
            expSeen = true;
            expPos = i;
            continue;
        }
        if ((c == '+' || c == '-') && (i == 0 || (expSeen && i == expPos + 1))) continue;
        return false;
    }
    return true;
}

std::optional<char> tryTokenize(const std::string& text, char separator, const std::string& brackets,
                                std::vector<std::string>& fields)
{
    const std::size_t pairs = brackets.size() / 2;
    std::vector<std::size_t> depth(pairs, 0);
    std::size_t openTotal = 0;  // sum of all depths; 0 means outside every pair

    fields.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == separator && openTotal == 0) {
            if (i > start) fields.push_back(text.substr(start, i - start));
            start = i + 1;
            continue;
        }
        // The first pair that holds the character decides its meaning.
        for (std::size_t k = 0; k < pairs; ++k) {
            const char open = brackets[2 * k];
            const char close = brackets[2 * k + 1];
            if (c != open && c != close) continue;
            if (open == close) {
                if (depth[k] > 0) {
                    --depth[k];
                    --openTotal;
                } else {
                    ++depth[k];
                    ++openTotal;
                }
            } else if (c == open) {
                ++depth[k];
                ++openTotal;
            } else {
                if (depth[k] == 0) return c;
                --depth[k];
                --openTotal;
            }
            break;
        }
    }
    if (start < text.size()) fields.push_back(text.substr(start));
    return std::nullopt;
}

std::vector<std::string> tokenize(const std::string& text, char separator, const std::string& brackets)
{
    std::vector<std::string> fields;
    if (const std::optional<char> closer = tryTokenize(text, separator, brackets, fields))
        ErrorExit(std::string("Mismatching ") + *closer);
    return fields;
}

void checkNextChar(bool& inside, unsigned& depth, bool skip, char ch, char open, char close)
{
    if (inside) {
        if (ch == open) ++depth;
        if (ch == close && depth > 0) --depth;
        if (depth == 0) inside = false;
    } else if (depth == 0 && !skip && ch == open) {
        depth = 1;
        inside = true;
    }
}
