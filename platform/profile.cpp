#include "platform/profile.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace platform::profile {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    auto t = Trim(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    auto close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return t.substr(1, close - 1);
}

// The key and value of a "key=value" line.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

} // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IniDocument::Load(const std::filesystem::path& file) {
    lines_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return false;
    Parse(text.str());
    return true;
}

void IniDocument::Parse(std::string_view text) {
    lines_.clear();
    crlf_ = text.find("\r\n") != std::string_view::npos;
    finalNewline_ = text.empty() || text.back() == '\n';
    size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        auto line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines_.emplace_back(line);
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
}

std::optional<IniDocument::Span> IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionOf(lines_[i]);
        if (!name || !NamesEqual(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !SectionOf(lines_[end]))
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Span& span, std::string_view key) const {
    for (size_t i = span.header + 1; i < span.end; ++i) {
        std::string_view k, v;
        if (SplitKeyLine(lines_[i], k, v) && NamesEqual(k, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    auto span = FindSection(section);
    if (!span)
        return std::nullopt;
    auto at = FindKey(*span, key);
    if (!at)
        return std::nullopt;
    std::string_view k, v;
    SplitKeyLine(lines_[*at], k, v);
    return std::string(v);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    auto k = Trim(key);
    auto s = Trim(section);
    if (HasLineBreak(value) || HasLineBreak(key) || HasLineBreak(section))
        return false;
    if (k.empty() || k.find('=') != std::string_view::npos || k.front() == '[')
        return false;
    if (s.find(']') != std::string_view::npos)
        return false;

    std::string line = std::string(k) + "=" + std::string(value);
    auto span = FindSection(s);
    if (!span) {
        lines_.push_back("[" + std::string(s) + "]");
        lines_.push_back(std::move(line));
        return true;
    }
    if (auto at = FindKey(*span, k)) {
        std::string_view oldKey, oldValue;
        SplitKeyLine(lines_[*at], oldKey, oldValue);
        // keep the file's own spelling of the key
        lines_[*at] = std::string(oldKey) + "=" + std::string(value);
        return true;
    }
    // after the section's last non-blank line, so blank separator lines stay between sections
    size_t insertAt = span->end;
    while (insertAt > span->header + 1 && Trim(lines_[insertAt - 1]).empty())
        --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
    return true;
}

bool IniDocument::DeleteSection(std::string_view section) {
    auto span = FindSection(section);
    if (!span)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    auto span = FindSection(section);
    if (!span)
        return false;
    auto at = FindKey(*span, key);
    if (!at)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> out;
    for (const auto& line : lines_)
        if (auto name = SectionOf(line))
            out.emplace_back(Trim(*name));
    return out;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> out;
    for (auto& [key, value] : Entries(section))
        out.push_back(std::move(key));
    return out;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    auto span = FindSection(section);
    if (!span)
        return out;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        std::string_view k, v;
        if (SplitKeyLine(lines_[i], k, v) && !k.empty())
            out.emplace_back(k, v);
    }
    return out;
}

std::string IniDocument::Serialize() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        if (i + 1 < lines_.size() || finalNewline_)
            out += eol;
    }
    return out;
}

bool IniDocument::Save(const std::filesystem::path& file) const {
    return WriteFileAtomically(file, Serialize());
}

namespace {
std::atomic<bool> g_failWrites{false};
}

void SetWriteFailureForTesting(bool fail) {
    g_failWrites = fail;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
    if (g_failWrites)
        return false;
    std::error_code ec;
    auto folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    static thread_local std::mt19937 rng{std::random_device{}()};
    auto temp = folder / (file.filename().string() + ".tmp" + std::to_string(rng() % 1000000));
    {
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f)
            return false;
        bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = std::fflush(f) == 0 && ok;
        ok = ::fsync(fileno(f)) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::string GetString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view fallback) {
    IniDocument doc;
    doc.Load(file);
    auto v = doc.Get(section, key);
    return v ? *v : std::string(fallback);
}

int ParseProfileInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

int GetInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback) {
    IniDocument doc;
    doc.Load(file);
    auto v = doc.Get(section, key);
    if (!v || v->empty())
        return fallback;
    return ParseProfileInt(*v);
}

bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value) {
    IniDocument doc;
    std::error_code ec;
    if (!doc.Load(file) && std::filesystem::exists(file, ec))
        return false;
    if (!doc.Set(section, key, value))
        return false;
    return doc.Save(file);
}

bool DeleteSection(const std::filesystem::path& file, std::string_view section) {
    IniDocument doc;
    if (!doc.Load(file))
        return false;
    if (!doc.DeleteSection(section))
        return true;
    return doc.Save(file);
}

} // namespace platform::profile
