#include "params/keytable.h"

#include "params/settingslog.h"
#include "platform/profile.h"

#include <cassert>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace params {

namespace {

KeyDescriptor Base(const char* name, KeySection s, FieldRef f) {
    KeyDescriptor d;
    d.name = name;
    d.section = s;
    d.field = f;
    return d;
}

KeyDescriptor Ranged(KeyDescriptor d, double absent, double min, double max, double outOfRange) {
    d.ranged = true;
    d.absent = absent;
    d.min = min;
    d.max = max;
    d.outOfRange = outOfRange;
    return d;
}

KeyDescriptor ListKey(KeyDescriptor d, const char* separators, const char* fallback) {
    d.separators = separators;
    d.fallback = fallback;
    return d;
}

const std::string& SectionOf(const PrinterSections& sections, const KeyDescriptor& key) {
    return key.section == P ? sections.printer : sections.list;
}

std::string ListText(CIniFile& file, const std::string& section, const KeyDescriptor& key) {
    std::string text = file.GetString(section, key.name);
    if (text.empty() && key.fallback)
        text = key.fallback;
    return text;
}

struct Reader {
    CIniFile& file;
    const std::string& section;
    PrintParam& record;
    const KeyDescriptor& key;

    double Max() const { return key.maxFrom ? key.maxFrom(record) : key.max; }

    std::string Allowed(const char* unranged) const {
        if (!key.ranged)
            return unranged;
        const std::string range = LoggedNumber(key.min) + " to " + LoggedNumber(Max());
        return key.aboveMin ? "above " + range + (key.allowedNote ? key.allowedNote : "") : range;
    }

    // What the file holds where a value other than its own is used: outside the key's range, or not
    // read whole as a number. A missing key's default is not the file's.
    void NoteReplaced(const std::string& text, const std::string& allowed, double used) const {
        LogReplacedValue(SettingsPlace(file, section), key.name, text, allowed, LoggedNumber(used));
    }

    void operator()(IntRef f) const {
        const std::string text = file.GetString(section, key.name);
        int v = text.empty() ? static_cast<int>(key.absent) : platform::profile::ParseProfileInt(text);
        bool replaced = !text.empty() && !IsWholeInt(text);
        if (key.ranged) {
            const int min = static_cast<int>(key.min), max = static_cast<int>(Max());
            const int read = v;
            v = ClampInt(read, min, max, static_cast<int>(key.outOfRange));
            replaced = replaced || read < min || read > max;
        }
        if (replaced && !text.empty())
            NoteReplaced(text, Allowed("a whole number"), v);
        f(record) = v;
    }
    void operator()(RealRef f) const {
        const std::string text = file.GetString(section, key.name);
        double v = TextToDouble(text);
        bool replaced = !text.empty() && !IsWholeNumber(text);
        if (key.ranged) {
            const double max = Max();
            const double read = v;
            const bool inside = key.aboveMin ? read > key.min && read <= max : read >= key.min && read <= max;
            v = inside ? read : key.outOfRange;
            replaced = replaced || !inside;
        }
        if (replaced && !text.empty())
            NoteReplaced(text, Allowed("a number"), v);
        f(record) = v;
    }
    void operator()(TextRef f) const {
        std::string v = file.GetString(section, key.name);
        if (v.empty() && key.textDefault)
            v = key.textDefault;
        f(record) = std::move(v);
    }
    void operator()(IntListRef f) const { Split(f(record)); }
    void operator()(RealListRef f) const { Split(f(record)); }
    void operator()(TextListRef f) const { Split(f(record)); }
    template <typename List> void Split(List& list) const {
        const std::string text = ListText(file, section, key);
        SplitSettingsList(list, text, key.separators, key.name, key.maxEntries);
        if constexpr (!std::is_same_v<List, StringList>)
            NoteOddEntries(text, list);
    }
    // Entries that are no number of the list's kind read as what the splitting made of them: the first
    // is logged, with the count of the others, so a damaged list cannot fill the log.
    template <typename List> void NoteOddEntries(const std::string& text, const List& list) const {
        constexpr bool ints = std::is_same_v<List, IntList>;
        std::size_t index = 0, odd = 0, first = 0;
        std::string_view firstText;
        ForEachListPiece(text, key.separators, list.size(), [&](std::string_view piece) {
            if (!(ints ? IsWholeInt(piece) : IsWholeNumber(piece)) && odd++ == 0) {
                first = index;
                firstText = piece;
            }
            ++index;
        });
        if (odd == 0)
            return;
        std::string allowed = ints ? "a whole number" : "a number";
        if (odd > 1)
            allowed += "; " + std::to_string(odd - 1) + " more entries are none either";
        LogReplacedValue(SettingsPlace(file, section),
                         std::string(key.name) + "[" + std::to_string(first) + "]", firstText, allowed,
                         LoggedNumber(list[first]));
    }
};

struct Writer {
    CIniFile& file;
    const std::string& section;
    const char* name;
    PrintParam& record;
    const KeyDescriptor& key;

    bool operator()(IntRef f) const { return file.WriteInt(section, name, f(record)); }
    bool operator()(RealRef f) const {
        if (key.fixedPoint)
            return file.WriteString(section, name, FormatFixedDouble(f(record), key.decimals));
        return file.WriteString(section, name, FormatDouble(f(record), key.decimals));
    }
    bool operator()(TextRef f) const { return file.WriteString(section, name, f(record)); }
    bool operator()(IntListRef f) const {
        return file.WriteString(section, name, JoinIntList(f(record), key.joiner));
    }
    bool operator()(RealListRef f) const {
        return file.WriteString(section, name, JoinDoubleList(f(record), key.joiner, key.decimals));
    }
    bool operator()(TextListRef f) const {
        return file.WriteString(section, name, JoinStringList(f(record), key.joiner));
    }
};

std::string NormalName(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    std::string out(name);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const std::vector<KeyDescriptor>& Registry() {
    static const std::vector<KeyDescriptor> all = [] {
        std::vector<KeyDescriptor> v;
        for (auto table :
             {PrintModeListKeys(), BoardMotionJobKeys(), HeadArrangementKeys(), EdgeBeamVoltageInkKeys(),
              FeatherOriginPinKeys(), LampMaskAxisKeys(), ChannelLoopTensionKeys(), RollerModeAlarmKeys(),
              LampSegmentLoadingKeys(), ScrapingCleaningKeys(), DoubleSidedArcLiftKeys(), CalibrationKeys()})
            v.insert(v.end(), table.begin(), table.end());
        return v;
    }();
    return all;
}

} // namespace

KeyDescriptor IntKey(const char* name, KeySection s, IntRef f, int absent) {
    KeyDescriptor d = Base(name, s, f);
    d.absent = absent;
    return d;
}

KeyDescriptor IntKey(const char* name, KeySection s, IntRef f, int absent, int min, int max, int outOfRange) {
    return Ranged(Base(name, s, f), absent, min, max, outOfRange);
}

KeyDescriptor RealKey(const char* name, KeySection s, RealRef f, double absent) {
    KeyDescriptor d = Base(name, s, f);
    d.absent = absent;
    return d;
}

KeyDescriptor RealKey(const char* name, KeySection s, RealRef f, double absent, double min, double max,
                      double outOfRange) {
    return Ranged(Base(name, s, f), absent, min, max, outOfRange);
}

KeyDescriptor TextKey(const char* name, KeySection s, TextRef f, const char* textDefault) {
    KeyDescriptor d = Base(name, s, f);
    d.textDefault = textDefault;
    return d;
}

KeyDescriptor IntListKey(const char* name, KeySection s, IntListRef f, const char* separators,
                         const char* fallback) {
    return ListKey(Base(name, s, f), separators, fallback);
}

KeyDescriptor RealListKey(const char* name, KeySection s, RealListRef f, const char* separators,
                          const char* fallback) {
    return ListKey(Base(name, s, f), separators, fallback);
}

KeyDescriptor TextListKey(const char* name, KeySection s, TextListRef f, const char* separators,
                          const char* fallback) {
    return ListKey(Base(name, s, f), separators, fallback);
}

KeyDescriptor CustomKey(const char* name, KeySection s, CustomRead read, CustomWrite write) {
    KeyDescriptor d = Base(name, s, IntRef{});
    d.customRead = read;
    d.customWrite = write;
    return d;
}

std::span<const KeyDescriptor> AllKeys() {
    return Registry();
}

const KeyDescriptor* FindKey(std::string_view name) {
    static const std::unordered_map<std::string, const KeyDescriptor*> index = [] {
        std::unordered_map<std::string, const KeyDescriptor*> m;
        for (const auto& key : Registry())
            m.emplace(NormalName(key.name), &key);
        return m;
    }();
    auto it = index.find(NormalName(name));
    return it == index.end() ? nullptr : it->second;
}

void ReadKey(CIniFile& file, const PrinterSections& sections, PrintParam& record, const KeyDescriptor& key) {
    if (key.readWhen && !key.readWhen(record))
        return;
    if (key.customRead) {
        key.customRead(file, sections, record);
        return;
    }
    std::visit(Reader{file, SectionOf(sections, key), record, key}, key.field);
}

bool WriteKey(CIniFile& file, const PrinterSections& sections, PrintParam& record, const KeyDescriptor& key) {
    auto when = key.writeWhen ? key.writeWhen : key.readWhen;
    if (when && !when(record))
        return true;
    if (key.customWrite)
        return key.customWrite(file, sections, record);
    if (std::visit([](auto f) { return f == nullptr; }, key.field))
        return true; // a key with its own reader, no writer and no field is never saved
    const char* name = key.writeName ? key.writeName : key.name;
    return std::visit(Writer{file, SectionOf(sections, key), name, record, key}, key.field);
}

void ReadKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record,
              std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const KeyDescriptor* key = FindKey(name);
        assert(key && "a key without a descriptor");
        if (key)
            ReadKey(file, sections, record, *key);
    }
}

void ReadPlainKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record) {
    for (const auto& key : Registry())
        if (!key.readByRule)
            ReadKey(file, sections, record, key);
}

bool WriteKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record,
               std::initializer_list<const char*> names) {
    return WriteKeys(file, sections, record, std::span<const char* const>(names.begin(), names.size()));
}

bool WriteKeys(CIniFile& file, const PrinterSections& sections, PrintParam& record,
               std::span<const char* const> names) {
    bool ok = true;
    for (const char* name : names) {
        const KeyDescriptor* key = FindKey(name);
        assert(key && "a key without a descriptor");
        ok = (key && WriteKey(file, sections, record, *key)) && ok;
    }
    return ok;
}

} // namespace params
