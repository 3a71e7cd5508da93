#include "params/textutil.h"

#include "platform/profile.h"
#include "platform/programfolder.h"
#include "platform/saturate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace {

// False when pieces beyond `maxEntries` were left out.
template <typename Convert>
bool SplitEach(std::string_view text, std::string_view separators, std::size_t maxEntries, Convert convert) {
    size_t pos = 0;
    for (std::size_t taken = 0; pos < text.size(); ++taken) {
        auto start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos)
            return true;
        if (taken == maxEntries)
            return false;
        auto end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        convert(text.substr(start, end - start));
        pos = end;
    }
    return true;
}

template <typename List, typename Format>
std::string JoinEach(const List& list, std::string_view separator, Format format) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += separator;
        out += format(list[i]);
    }
    return out;
}

} // namespace

bool SplitToStringVector(StringList& out, std::string_view text, std::string_view separators,
                         std::size_t maxEntries) {
    out.clear();
    return SplitEach(text, separators, maxEntries, [&](std::string_view piece) { out.emplace_back(piece); });
}

bool SplitToIntList(IntList& out, std::string_view text, std::string_view separators,
                    std::size_t maxEntries) {
    out.clear();
    return SplitEach(text, separators, maxEntries,
                     [&](std::string_view piece) { out.push_back(TextToInt(piece)); });
}

bool SplitToDoubleList(DoubleList& out, std::string_view text, std::string_view separators,
                       std::size_t maxEntries) {
    out.clear();
    return SplitEach(text, separators, maxEntries,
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
    if (value == 0)
        return "0";
    std::string text = FormatDouble(value, decimals);
    if (decimals <= 0)
        text += '.';
    return text;
}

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

int ClampInt(int value, int min, int max, int fallback) {
    return value >= min && value <= max ? value : fallback;
}

int32_t SaturatingProduct(int32_t a, int32_t b) {
    long long p = static_cast<long long>(a) * b;
    return platform::Saturate32(p);
}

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

double TextToDouble(std::string_view text) {
    // strtod under the "C" locale: the numbers in the settings files always use a decimal point,
    // whatever locale the user interface runs in
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

std::string FormatInt(long long value) {
    return std::to_string(value);
}

std::string FormatDouble(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, ptr);
}
