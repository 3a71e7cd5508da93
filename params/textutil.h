#pragma once

// Splitting, joining and formatting of the settings files' list texts, and small value helpers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using StringList = std::vector<std::string>;
using IntList = std::vector<int32_t>;
using DoubleList = std::vector<double>;

// The most entries a list read from a settings file keeps (the step tables have a cap of their own,
// calibration.h). Real lists hold a few hundred at most; the cap keeps a broken or hostile file from
// making a load claim memory far beyond the file's own size.
constexpr std::size_t kMaxListEntries = 4096;

// Calls `each` with every piece of `text`: every character of `separators` ends a piece, and empty
// pieces are dropped. At most `maxEntries` pieces are taken: false when the text held more, else true.
template <typename Each>
bool ForEachListPiece(std::string_view text, std::string_view separators, std::size_t maxEntries, Each each) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; pos < text.size(); ++taken) {
        auto start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos)
            return true;
        if (taken == maxEntries)
            return false;
        auto end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        each(text.substr(start, end - start));
        pos = end;
    }
    return true;
}

// Every character of `separators` ends a piece; empty pieces are dropped; `out` is emptied first. At
// most `maxEntries` pieces are taken: false when the text held more (they are dropped), else true.
bool SplitToStringVector(StringList& out, std::string_view text, std::string_view separators,
                         std::size_t maxEntries = kMaxListEntries);
inline bool SplitToStringList(StringList& out, std::string_view text, std::string_view separators,
                              std::size_t maxEntries = kMaxListEntries) {
    return SplitToStringVector(out, text, separators, maxEntries);
}
// The same split, each piece converted like TextToInt / TextToDouble.
bool SplitToIntList(IntList& out, std::string_view text, std::string_view separators,
                    std::size_t maxEntries = kMaxListEntries);
bool SplitToDoubleList(DoubleList& out, std::string_view text, std::string_view separators,
                       std::size_t maxEntries = kMaxListEntries);

std::string JoinStringList(const StringList& list, std::string_view separator);
std::string JoinIntList(const IntList& list, std::string_view separator);
std::string JoinDoubleList(const DoubleList& list, std::string_view separator, int decimals);

// Fixed-point text with exactly `decimals` digits after the point; 0 gives "0", and 0 decimals leave
// a trailing point ("12.").
std::string FormatFixedDouble(double value, int decimals);

// "a,b" split at the first comma; without a comma the first part is empty (or 0).
bool ParseIntPair(std::string_view text, int& first, int& second);
bool SplitStringPair(std::string_view text, std::string& first, std::string& second);

// Index of the first entry equal to `text` (case-sensitive), or -1.
int FindStringInList(const StringList& list, std::string_view text);

int ClampInt(int value, int min, int max, int fallback);
// a x b, held to the 32-bit range: counts made of two settings values can never wrap.
int32_t SaturatingProduct(int32_t a, int32_t b);
double ClampDouble(double value, double min, double max, double fallback);
std::string TextOrDefault(std::string_view text, std::string_view fallback);

// The program folder, without a trailing separator.
std::string GetProgramFolder();

// Leading blanks, an optional sign, then digits up to the first other character; 0 when none.
int TextToInt(std::string_view text);
// Leading blanks, then the longest decimal number (sign, digits, point, exponent); 0.0 when none, and
// for one too large for a double ("nan", "inf" and hexadecimal are no decimal numbers). Independent of
// the process locale.
double TextToDouble(std::string_view text);
// True when `text`, blanks at either end aside, is one decimal number that TextToDouble reads whole; a
// settings value that reads as anything else was replaced by what the reader made of it.
bool IsWholeNumber(std::string_view text);
// True when `text`, blanks at either end aside, is a decimal integer (sign and digits) of the 32-bit range.
bool IsWholeInt(std::string_view text);
// "%d" and "%.Nf" without the process locale.
std::string FormatInt(long long value);
std::string FormatDouble(double value, int decimals);
