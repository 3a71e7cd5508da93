/*
 * Converts between the text of settings lists and typed values, without letting the user's locale
 * change the decimal point. The splitters cut text with ForEachListPiece and convert each piece by
 * TextToInt or TextToDouble; the joiners go the other way through JoinEach and the Format
 * functions. Decimal reading has two stages: DecimalNumberEnd finds how far a number reaches, then
 * DecimalValue converts just that span. TextToDouble and IsWholeNumber share both stages, so the
 * check and the reader agree on what a number is.
 */
#include "params/textutil.h"

#include "platform/profile.h"
#include "platform/programfolder.h"
#include "platform/saturate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <optional>

namespace {

template <typename List, typename Format>
std::string JoinEach(const List& list, std::string_view separator, Format format) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        // The separator goes before each entry but the first, so there is none at the end, and an
        // empty list gives empty text.
        if (i)
            out += separator;
        out += format(list[i]);
    }
    return out;
}

} // namespace

bool SplitToStringVector(StringList& out, std::string_view text, std::string_view separators,
                         std::size_t maxEntries) {
    // text must not view a string held in out, since clearing destroys it before the split reads
    // it. Dropped empty pieces shift later entries: "a,,b" split at commas puts b at index 1.
    out.clear();
    return ForEachListPiece(text, separators, maxEntries,
                            [&](std::string_view piece) { out.emplace_back(piece); });
}

bool SplitToIntList(IntList& out, std::string_view text, std::string_view separators,
                    std::size_t maxEntries) {
    out.clear();
    // A piece without a number becomes 0 and keeps its place: "1,x,3" gives 1, 0, 3.
    return ForEachListPiece(text, separators, maxEntries,
                            [&](std::string_view piece) { out.push_back(TextToInt(piece)); });
}

bool SplitToDoubleList(DoubleList& out, std::string_view text, std::string_view separators,
                       std::size_t maxEntries) {
    out.clear();
    return ForEachListPiece(text, separators, maxEntries,
                            [&](std::string_view piece) { out.push_back(TextToDouble(piece)); });
}

std::string JoinStringList(const StringList& list, std::string_view separator) {
    return JoinEach(list, separator, [](const std::string& s) { return s; });
}

std::string JoinIntList(const IntList& list, std::string_view separator) {
    return JoinEach(list, separator, [](int32_t v) { return FormatInt(v); });
}

std::string JoinDoubleList(const DoubleList& list, std::string_view separator, int decimals) {
    return JoinEach(list, separator, [&](double v) { return FormatFixedDouble(v, decimals); });
}

std::string FormatFixedDouble(double value, int decimals) {
    // Only an exact zero is shortened, negative zero included; 0.001 with two decimals still gives
    // "0.00".
    if (value == 0)
        return "0";
    std::string text = FormatDouble(value, decimals);
    if (decimals <= 0)
        text += '.';
    return text;
}

// A lone number is the second value: "5" gives 0 and 5. With more commas, the second conversion
// stops at the next one, so "3,7,9" gives 3 and 7. The result is true in both branches.
bool ParseIntPair(std::string_view text, int& first, int& second) {
    auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        first = 0;
        second = TextToInt(text);
    } else {
        first = TextToInt(text.substr(0, comma));
        second = TextToInt(text.substr(comma + 1));
    }
    return true;
}

// The second part keeps any further commas: "a,b,c" gives "a" and "b,c". text must not view first
// or second, because first is overwritten before second is read.
bool SplitStringPair(std::string_view text, std::string& first, std::string& second) {
    auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        first.clear();
        second = std::string(text);
    } else {
        first = std::string(text.substr(0, comma));
        second = std::string(text.substr(comma + 1));
    }
    return true;
}

int FindStringInList(const StringList& list, std::string_view text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}

// A value out of range gives the fallback, not the nearer bound: 12 with 0 to 9 and fallback 5
// gives 5. The fallback itself is not checked against the range.
int ClampInt(int value, int min, int max, int fallback) {
    return value >= min && value <= max ? value : fallback;
}

int32_t SaturatingProduct(int32_t a, int32_t b) {
    // One factor is widened before the multiplication, so the product is exact in 64 bits; 100000
    // x 100000 is 10000000000 here and is then held to 2147483647.
    long long p = static_cast<long long>(a) * b;
    return platform::Saturate32(p);
}

// NaN fails both comparisons and so also gives the fallback.
double ClampDouble(double value, double min, double max, double fallback) {
    return value >= min && value <= max ? value : fallback;
}

std::string TextOrDefault(std::string_view text, std::string_view fallback) {
    return std::string(text.empty() ? fallback : text);
}

std::string GetProgramFolder() {
    return platform::ProgramFolder().string();
}

int TextToInt(std::string_view text) {
    return platform::profile::ParseDecimalInt(text);
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

bool IsSpace(char c) {
    // isspace is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be; hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::size_t SkipSpaces(std::string_view text, std::size_t i) {
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

// The longest decimal number at `start`: sign, digits, point, exponent; the end of what it spans, or
// `start` when no digit is there. Nothing else strtod knows (nan, inf, hexadecimal) counts.
std::size_t DecimalNumberEnd(std::string_view text, std::size_t start) {
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t whole = i;
    i = SkipDigits(text, i);
    bool digits = i > whole;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = i + 1;
        const std::size_t end = SkipDigits(text, fraction);
        // The point belongs to the number when a digit stands on either side: "5." and ".5" are
        // taken whole, a lone "." is not.
        if (end > fraction || digits)
            i = end;
        digits = digits || end > fraction;
    }
    if (!digits)
        return start;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t end = SkipDigits(text, e);
        // An exponent counts only with a digit of its own, so "2e" and "2e+" both end after the 2.
        if (end > e)
            i = end;
    }
    return i;
}

// The value of the decimal number text[start, end); none for one too large for a double.
std::optional<double> DecimalValue(std::string_view text, std::size_t start, std::size_t end) {
    // strtod under the "C" locale: the numbers in the settings files always use a decimal point,
    // whatever locale the user interface runs in
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating zero, which a view does not promise. Copying only the span also
    // keeps it from reading on: of "0x10" it sees just "0".
    const std::string copy(text.substr(start, end - start));
    const double value = strtod_l(copy.c_str(), nullptr, cLocale);
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

double TextToDouble(std::string_view text) {
    const std::size_t start = SkipSpaces(text, 0);
    const std::size_t end = DecimalNumberEnd(text, start);
    return end > start ? DecimalValue(text, start, end).value_or(0.0) : 0.0;
}

bool IsWholeNumber(std::string_view text) {
    const std::size_t start = SkipSpaces(text, 0);
    const std::size_t end = DecimalNumberEnd(text, start);
    // Blanks may follow the number but nothing else, so "12 mm" fails. "1e999" has the right form
    // but fails because DecimalValue gives no value.
    return end > start && SkipSpaces(text, end) == text.size() && DecimalValue(text, start, end);
}

bool IsWholeInt(std::string_view text) {
    std::size_t i = SkipSpaces(text, 0);
    const bool sign = i < text.size() && (text[i] == '+' || text[i] == '-');
    const std::size_t digits = sign ? i + 1 : i;
    const std::size_t end = SkipDigits(text, digits);
    if (end == digits || SkipSpaces(text, end) != text.size())
        return false;
    // within the 32-bit range, which the reader would otherwise wrap or hold
    long long value = 0;
    // Stopping past 2147483648 keeps value far from overflow however many digits follow; leading
    // zeros do no harm.
    for (std::size_t k = digits; k < end; ++k) {
        value = value * 10 + (text[k] - '0');
        if (value > 2147483648LL)
            return false;
    }
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not.
    // text[i] exists, because at least one digit was found at or after i.
    return text[i] == '-' ? value <= 2147483648LL : value <= 2147483647LL;
}

std::string FormatInt(long long value) {
    return std::to_string(value);
}

std::string FormatDouble(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    // The largest double has 309 digits before the point, which leaves room for a sign, the point
    // and 89 decimals. A text that does not fit comes back as "0".
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "0";
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buffer, ptr);
}
