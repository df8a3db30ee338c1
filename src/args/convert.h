// Text conversion helpers: reading numbers, words and switches from argument
// texts, reading a condition's value, telling whether a text is a plain
// number, and splitting a text into
// fields around a separator while respecting brackets and quotes.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Reads one value of T from the start of text, the way formatted stream input
// does: leading white space is skipped, the longest prefix that forms a value
// of T is taken and the rest is ignored. A text starting with "." reads as if
// a "0" stood in front of it (for every T, strings included). A text without a
// value of T at its start reads as 0 (false, or the empty string for a text of
// white space only).
//
// A number outside the range of T, too large or too small, gives 0, and so
// does a negative number for unsigned int. bool accepts only 0 and 1.
// Hexadecimal, "inf" and "nan" are not numbers here (they give 0).
//
// Only the types below are provided.
template <class T>
T from_string(const std::string& text);

template <>
float from_string<float>(const std::string& text);
template <>
double from_string<double>(const std::string& text);
template <>
int from_string<int>(const std::string& text);
template <>
unsigned int from_string<unsigned int>(const std::string& text);
template <>
std::string from_string<std::string>(const std::string& text);
template <>
bool from_string<bool>(const std::string& text);

// The calculator's text read back as a float, for conditions (?If, ?While,
// ^If). A value beyond the float range reads as an infinity of its sign, so
// that it counts as true; the calculator writes an infinite value as "inf".
float conditionOf(const std::string& text);

// True when text is a plain number: digits, at most one ".", at most one "E"
// or "e" (not first), and a sign only first or right after the exponent mark.
// The empty text, "+", "-", "." and "1.5e" count as numeric.
bool isNumeric(const std::string& text);

// Splits text at every separator that lies outside all bracket pairs.
// brackets holds pairs of characters, an opener followed by its closer; a pair
// whose opener and closer are the same character (a quote) toggles. Fields
// keep their blanks, brackets and quotes; empty fields are dropped. An
// unmatched closer ends the process with the "Mismatching" error report.
std::vector<std::string> tokenize(const std::string& text, char separator, const std::string& brackets);

// tokenize for callers that must not end the process: fills fields and
// returns nothing, or returns the first unmatched closer (fields then holds
// what was split before it).
std::optional<char> tryTokenize(const std::string& text, char separator, const std::string& brackets,
                                std::vector<std::string>& fields);

// Follows one bracket pair through a text, one character per call: updates
// whether the scan is inside the pair and how deeply it is nested. When not
// inside, skip true keeps an opener from starting a new bracketed part.
void checkNextChar(bool& inside, unsigned& depth, bool skip, char ch, char open, char close);
