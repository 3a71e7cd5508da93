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
// Leading blanks, then the longest decimal number (sign, digits, point, exponent); 0.0 when none.
// Independent of the process locale.
double TextToDouble(std::string_view text);
// "%d" and "%.Nf" without the process locale.
std::string FormatInt(long long value);
std::string FormatDouble(double value, int decimals);
