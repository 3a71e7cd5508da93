#include "platform/profile.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <unistd.h>

namespace platform::profile {

namespace {

// What the Windows reader trims from either end of names and values: white space, vertical tab and
// form feed included, and the Ctrl-Z that old editors left at the end of a file.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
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

bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// Text that cannot stand in a line without changing other lines: a line break, or a NUL, which costs
// its line and the next one.
bool BreaksLines(std::string_view s) {
    return HasLineBreak(s) || HasNul(s);
}

// The section name of a "[name]" line (up to its last "]", as the Windows reader takes it), or nothing
// for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    auto t = Trim(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    auto close = t.rfind(']');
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

// A name no lookup finds: longer than any real one. Hashing it for each of the hundreds of lookups of
// a load would cost time in proportion to its length every time.
bool Unfindable(std::string_view name) {
    return Trim(name).size() > kMaxNameLength;
}

// A name as the lookups compare it: blanks at either end removed, ASCII letters in lower case.
std::string Normalised(std::string_view name) {
    name = Trim(name);
    std::string out(name);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A value as the Windows profile functions return it: blanks at either end removed, then one pair of
// matching quotes around it.
std::string_view ValueOf(std::string_view raw) {
    raw = Trim(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.substr(1, raw.size() - 2);
    return raw;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
    Parse({});
    std::string text;
    loadFault_ = ReadRegularFile(file, kMaxSettingsFileBytes, text);
    if (loadFault_ != FileReadFault::None)
        return false;
    Parse(text);
    return true;
}

void IniDocument::Parse(std::string_view text) {
    blocks_.assign(1, Block{});
    byteOrderMark_ = text.starts_with(kByteOrderMark);
    if (byteOrderMark_)
        text.remove_prefix(kByteOrderMark.size());
    utf16_ = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
    crlf_ = text.find("\r\n") != std::string_view::npos;
    bool afterNul = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find_first_of("\r\n", start);
        Line line;
        if (stop == std::string_view::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            size_t endLength = text.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
            line.text = text.substr(start, stop - start);
            line.end = text.substr(stop, endLength);
            start = stop + endLength;
        }
        // a NUL costs its own line and the next one, as with the Windows reader
        line.live = !afterNul && !HasNul(line.text);
        afterNul = HasNul(line.text);
        if (line.live && SectionOf(line.text))
            blocks_.emplace_back();
        blocks_.back().lines.push_back(std::move(line));
    }
    for (auto& block : blocks_)
        block.IndexKeys();
    IndexSections();
}

bool IniDocument::KeyLine(const Line& line, std::string_view& key, std::string_view& value) {
    return line.live && !SectionOf(line.text) && SplitKeyLine(line.text, key, value);
}

void IniDocument::Block::IndexKeys() {
    keys.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view k, v;
        if (KeyLine(lines[i], k, v))
            keys.emplace(Normalised(k), i);
    }
}

void IniDocument::IndexSections() {
    sections_.clear();
    // the lines before the first header are the section without a name, and it comes first, so a
    // "[]" header further down is never the one found
    sections_.emplace(std::string(), 0);
    for (size_t b = 1; b < blocks_.size(); ++b)
        sections_.emplace(Normalised(*SectionOf(blocks_[b].lines[0].text)), b);
}

IniDocument::Block* IniDocument::FindSection(std::string_view section) {
    if (Unfindable(section))
        return nullptr;
    auto it = sections_.find(Normalised(section));
    return it == sections_.end() ? nullptr : &blocks_[it->second];
}

const IniDocument::Block* IniDocument::FindSection(std::string_view section) const {
    if (Unfindable(section))
        return nullptr;
    auto it = sections_.find(Normalised(section));
    return it == sections_.end() ? nullptr : &blocks_[it->second];
}

bool IniDocument::Empty() const {
    return blocks_.size() == 1 && blocks_[0].lines.empty();
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

std::size_t IniDocument::FirstNulLine() const {
    std::size_t number = 0;
    for (const auto& block : blocks_)
        for (const auto& line : block.lines) {
            ++number;
            if (HasNul(line.text))
                return number;
        }
    return 0;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const Block* block = FindSection(section);
    if (!block || Unfindable(key))
        return std::nullopt;
    auto at = block->keys.find(Normalised(key));
    if (at == block->keys.end())
        return std::nullopt;
    std::string_view k, v;
    SplitKeyLine(block->lines[at->second].text, k, v);
    return std::string(ValueOf(v));
}

std::string IniDocument::NewLineEnd() const {
    return crlf_ ? "\r\n" : "\n";
}

// Inserts a line before line `at` of `block`. A line added after the file's last line takes over its
// missing line end, so that a file without a final line end stays without one.
void IniDocument::Append(Block& block, size_t at, std::string text) {
    Line line{std::move(text), NewLineEnd()};
    const bool atFileEnd = &block == &blocks_.back() && at == block.lines.size();
    if (atFileEnd) {
        Line* last = nullptr;
        for (auto b = blocks_.rbegin(); b != blocks_.rend() && !last; ++b)
            if (!b->lines.empty())
                last = &b->lines.back();
        if (last && last->end.empty()) {
            last->end = NewLineEnd();
            line.end.clear();
        }
    }
    block.lines.insert(block.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    auto k = Trim(key);
    auto s = Trim(section);
    if (BreaksLines(value) || BreaksLines(key) || BreaksLines(section))
        return false;
    if (k.empty() || k.find('=') != std::string_view::npos || k.front() == '[')
        return false;
    if (s.find(']') != std::string_view::npos || Unfindable(k) || Unfindable(s))
        return false;

    std::string line = std::string(k) + "=" + std::string(value);
    Block* block = FindSection(s);
    if (!block) {
        SeparateFromLastLine();
        blocks_.emplace_back();
        Block& added = blocks_.back();
        Append(added, 0, "[" + std::string(s) + "]");
        Append(added, 1, std::move(line));
        added.IndexKeys();
        sections_.emplace(Normalised(s), blocks_.size() - 1);
        return true;
    }
    if (auto at = block->keys.find(Normalised(k)); at != block->keys.end()) {
        std::string_view oldKey, oldValue;
        SplitKeyLine(block->lines[at->second].text, oldKey, oldValue);
        // a value that already reads as the one written leaves the line as the file has it
        if (ValueOf(oldValue) == value)
            return true;
        // keep the line up to its "=" as the file has it: the key's own spelling and whatever leads it
        // (on the first line a key after blanks might otherwise come to stand where a byte-order mark is)
        std::string& text = block->lines[at->second].text;
        text.erase(text.find('=') + 1);
        text += value;
        return true;
    }
    // after the section's last non-blank line that the reader takes, so blank separator lines stay
    // between sections and no line holding a NUL can swallow the new one
    const size_t first = block == &blocks_.front() ? 0 : 1;
    size_t insertAt = block->lines.size();
    while (insertAt > first &&
           (!block->lines[insertAt - 1].live || Trim(block->lines[insertAt - 1].text).empty()))
        --insertAt;
    Append(*block, insertAt, std::move(line));
    // only blank lines and lines the reader skips follow the new one, so no indexed line moved
    block->keys.emplace(Normalised(k), insertAt);
    return true;
}

// A last line holding a NUL would swallow the line added after it: a blank line goes first.
void IniDocument::SeparateFromLastLine() {
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {
        if (b->lines.empty())
            continue;
        if (HasNul(b->lines.back().text)) {
            Append(*b, b->lines.size(), std::string());
            Line& blank = b->lines.back();
            blank.live = false;
            // an empty line must end as the one before it does: "\r" and then "\n" would read as one end
            if (!blank.end.empty())
                blank.end = b->lines[b->lines.size() - 2].end;
        }
        return;
    }
}

bool IniDocument::DeleteSection(std::string_view section) {
    if (Unfindable(section))
        return false;
    auto it = sections_.find(Normalised(section));
    if (it == sections_.end())
        return false;
    if (it->second == 0) { // the lines before the first header
        if (blocks_[0].lines.empty())
            return false;
        blocks_[0].lines.clear();
        blocks_[0].IndexKeys();
        return true;
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(it->second));
    IndexSections();
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    Block* block = FindSection(section);
    if (!block || Unfindable(key))
        return false;
    auto at = block->keys.find(Normalised(key));
    if (at == block->keys.end())
        return false;
    block->lines.erase(block->lines.begin() + static_cast<std::ptrdiff_t>(at->second));
    block->IndexKeys();
    return true;
}

std::vector<std::string> IniDocument::Sections() const {
    std::vector<std::string> out;
    for (size_t b = 1; b < blocks_.size(); ++b)
        out.emplace_back(Trim(*SectionOf(blocks_[b].lines[0].text)));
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
    const Block* block = FindSection(section);
    if (!block)
        return out;
    for (const auto& line : block->lines) {
        std::string_view k, v;
        if (KeyLine(line, k, v) && !k.empty())
            out.emplace_back(k, ValueOf(v));
    }
    return out;
}

std::string IniDocument::Serialize() const {
    std::string out;
    if (byteOrderMark_)
        out += kByteOrderMark;
    for (const auto& block : blocks_)
        for (const auto& line : block.lines) {
            out += line.text;
            out += line.end;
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

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, unsigned mode) {
    if (g_failWrites)
        return false;
    std::error_code ec;
    auto folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    static thread_local std::mt19937 rng{std::random_device{}()};
    auto temp = folder / (file.filename().string() + ".tmp" + std::to_string(rng() % 1000000));
    {
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (!f) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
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

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::string bytes;
    if (ReadRegularFile(file, kMaxSettingsFileBytes, bytes) != FileReadFault::None)
        return std::nullopt;
    return bytes;
}

bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto bytes = ReadWholeFile(from);
    return bytes && WriteFileAtomically(to, *bytes);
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
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ' && text[i] != '\0')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        switch (text[i + 1]) {
        case 'x':
            base = 16;
            break;
        case 'o':
            base = 8;
            break;
        case 'b':
            base = 2;
            break;
        }
        if (base != 10)
            i += 2;
    }
    std::uint32_t value = 0; // wraps modulo 2^32 as the Windows reader does
    for (; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned digit = std::isdigit(c) ? c - '0' : std::isalpha(c) ? std::tolower(c) - 'a' + 10 : base;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

int ParseDecimalInt(std::string_view text) {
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
