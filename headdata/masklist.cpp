/*
 * Keeps an ordered list of mask configurations in memory, loads and saves it as the "SetMask"
 * section of an ini file, and puts a chosen mask into effect. Load turns the section into masks,
 * or falls back to three built-in ones when the file counts none; Save writes the list back under
 * keys that end in the mask's index. Applying a mask sends its values two ways: the mask values go
 * to a record shared under a mutex, the feather and solid colour settings into the global print
 * parameters. The list is created on first request, which also applies the default mask, so that
 * call already changes the machine settings.
 */
#include "headdata/masklist.h"

#include "params/logwriter.h"
#include "params/printparam.h"
#include "params/textutil.h"
#include "platform/profile.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

constexpr std::string_view kSection = "SetMask";
constexpr std::string_view kFileName = "MaskDatas.ini";

// Every value is read into a buffer of this size, its last byte the terminator.
constexpr size_t kValueBufferSize = 260;

// A count beyond this is not a list an operator keeps; it would only size memory and time.
constexpr int kMaxMaskCount = 1000;

// The whole-mask keys, in the order the file has them.
struct WholeMaskKey {
    const char* name;
    int32_t OneMaskConfig::*field;
    // Text used when the key is missing; it goes through the same conversion as a value from the
    // file.
    const char* absent;
    bool decimal; // read as a decimal number and truncated toward zero
};
constexpr WholeMaskKey kWholeMaskKeys[] = {
    {"nMaskKind%d", &OneMaskConfig::nMaskKind, "0", false},
    {"nStartPercent%d", &OneMaskConfig::nStartPercent, "100", false},
    {"nAddScale%d", &OneMaskConfig::nAddScale, "50", true},
    {"nBigX%d", &OneMaskConfig::nBigX, "4", false},
    {"nBigY%d", &OneMaskConfig::nBigY, "4", false},
    {"nNiose%d", &OneMaskConfig::nNiose, "8", false},
    {"nFeatherMode%d", &OneMaskConfig::nFeatherMode, "0", false},
    {"nFeatherBoost%d", &OneMaskConfig::nFeatherBoost, "0", false},
    {"nFeatherLine%d", &OneMaskConfig::nFeatherLine, "0", false},
    {"nSCMode%d", &OneMaskConfig::nSCMode, "0", false},
    {"nSpColorMode%d", &OneMaskConfig::nSpColorMode, "0", false},
};

// The per-channel keys (channel in two digits, then the index), each defaulting to the mask's own value.
struct ChannelKey {
    const char* name;
    MaskChannelTable MaskChannelTables::*table;
    // The whole-mask field whose value stands in for a missing channel key, so it must be read
    // before the channels are.
    int32_t OneMaskConfig::*wholeMask;
};
constexpr ChannelKey kChannelKeys[] = {
    {"spcMaskKind_%02d%d", &MaskChannelTables::spcMaskKind, &OneMaskConfig::nMaskKind},
    {"spcStartPercent_%02d%d", &MaskChannelTables::spcStartPercent, &OneMaskConfig::nStartPercent},
    {"spcAddScale_%02d%d", &MaskChannelTables::spcAddScale, &OneMaskConfig::nAddScale},
    {"spcBigX_%02d%d", &MaskChannelTables::spcBigX, &OneMaskConfig::nBigX},
    {"spcBigY_%02d%d", &MaskChannelTables::spcBigY, &OneMaskConfig::nBigY},
    {"spcNiose_%02d%d", &MaskChannelTables::spcNiose, &OneMaskConfig::nNiose},
};

// The key of a mask from its format: "%d" takes the mask index; the channel keys' "%02d%d" take the
// channel and the index. The formats are the table's own, never text from outside.
std::string IndexedKey(const char* format, int index) {
    char key[64];
    std::snprintf(key, sizeof key, format, index);
    return key;
}

// The fixed two digits of the channel keep channel and index apart: channel 2 of mask 13 gives
// "spcBigX_0213".
std::string ChannelKeyName(const char* format, int channel, int index) {
    char key[64];
    std::snprintf(key, sizeof key, format, channel, index);
    return key;
}

// The cast to unsigned char is needed because tolower is undefined for negative char values, which
// bytes outside ASCII can be.
std::string LowerName(std::string_view name) {
    std::string out(name);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The "SetMask" section of the file, looked up by name like the profile functions look up keys.
class MaskSection {
public:
    // try_emplace keeps the first of several keys that differ at most in case; later ones are
    // ignored.
    explicit MaskSection(const platform::profile::IniDocument& doc) {
        for (auto& [key, value] : doc.Entries(kSection))
            values_.try_emplace(LowerName(key), std::move(value));
    }

    std::string Text(std::string_view key, std::string_view absent) const {
        auto it = values_.find(LowerName(key));
        std::string text = it == values_.end() ? std::string(absent) : it->second;
        // a lone carriage return ends the line for the profile functions; a name must never carry one
        // back into the file
        text = text.substr(0, text.find('\r'));
        // At most 259 characters survive, leaving room for the terminator: a value of 300
        // characters loses its last 41.
        if (text.size() >= kValueBufferSize)
            text.resize(kValueBufferSize - 1);
        return text;
    }
    int Int(std::string_view key, std::string_view absent) const { return TextToInt(Text(key, absent)); }
    int TruncatedDecimal(std::string_view key, std::string_view absent) const {
        double v = TextToDouble(Text(key, absent));
        // Converting a double outside the int range is undefined, so such values give 0. The test
        // is negated so that NaN, which fails every comparison, ends here too. The bounds lie one
        // beyond the range because truncation brings 2147483647.5 back to 2147483647.
        if (!(v > INT32_MIN - 1.0 && v < INT32_MAX + 1.0))
            return 0;
        return static_cast<int>(v);
    }

private:
    std::unordered_map<std::string, std::string> values_;
};

// Sets only the first kMaskChannels entries of each table; the rest keep what they had. The fixed
// 50 and 8 match the defaults of nAddScale and nNiose in kWholeMaskKeys.
void FillChannels(OneMaskConfig& m, int kind, int start, int bigX, int bigY) {
    for (int c = 0; c < kMaskChannels; ++c) {
        m.spcMaskKind[c] = kind;
        m.spcStartPercent[c] = start;
        m.spcAddScale[c] = 50;
        m.spcBigX[c] = bigX;
        m.spcBigY[c] = bigY;
        m.spcNiose[c] = 8;
    }
}

// Builds the list used when the file has no masks. The first takes its feather boost and solid
// colour mode from the current machine settings, so the result depends on what is set when it is
// called. With a row limit of 800 the first mask gets 400 feather lines and the third min(200,
// 128) = 128; with a limit of 400 they get 200 and 100.
std::vector<OneMaskConfig> BuiltInMasks(const PrintParam& record) {
    bool chinese = IsLanguageChs(record);
    int limit = GetMaskRowLimit(record);
    const auto& machine = record.MachineSettings;
    auto named = [chinese](int i) {
        OneMaskConfig m = DefaultMaskConfig();
        m.Name = chinese ? kBuiltInMaskNames[i].chinese : kBuiltInMaskNames[i].other;
        return m;
    };

    OneMaskConfig normal = named(0);
    normal.nFeatherMode = 1;
    normal.nFeatherBoost = machine.FeatherBoostMode;
    normal.nFeatherLine = limit / 2;
    normal.nSCMode = machine.SolidColorMode;

    OneMaskConfig noFeather = named(1);
    noFeather.nBigX = 0;
    noFeather.nBigY = 0;
    // The channel tables are separate values, not views of the whole-mask fields, so both have to
    // be set to agree.
    FillChannels(noFeather, 0, 100, 0, 0);

    OneMaskConfig pureColor = named(2);
    pureColor.nMaskKind = 5;
    pureColor.nStartPercent = 95;
    pureColor.nFeatherMode = 1;
    pureColor.nFeatherBoost = 1;
    pureColor.nFeatherLine = std::min(limit / 4, 128);
    FillChannels(pureColor, 5, 95, 4, 4);

    return {normal, noFeather, pureColor};
}

// The whole-mask keys come first because their values are the channel defaults. If the file has
// nBigX3=6 but no spcBigX_023, channel 2 of mask 3 gets 6. No range check is made here.
OneMaskConfig ReadMask(const MaskSection& section, int index, bool chinese) {
    OneMaskConfig m;
    m.Name = TranslateBuiltInMaskName(section.Text(IndexedKey("Name%d", index), ""), MaskNameUse::Display,
                                      chinese);
    for (const auto& key : kWholeMaskKeys) {
        auto name = IndexedKey(key.name, index);
        m.*key.field =
            key.decimal ? section.TruncatedDecimal(name, key.absent) : section.Int(name, key.absent);
    }
    for (int c = 0; c < kMaskChannels; ++c)
        for (const auto& key : kChannelKeys)
            (m.*key.table)[c] =
                section.Int(ChannelKeyName(key.name, c, index), std::to_string(m.*key.wholeMask));
    return m;
}

// Set stands before "&& ok" so that it still runs after an earlier failure; the other order would
// skip all remaining keys.
bool WriteMask(platform::profile::IniDocument& doc, const OneMaskConfig& m, int index, bool chinese) {
    bool ok = doc.Set(kSection, IndexedKey("Name%d", index),
                      TranslateBuiltInMaskName(m.Name, MaskNameUse::File, chinese));
    for (const auto& key : kWholeMaskKeys)
        ok = doc.Set(kSection, IndexedKey(key.name, index), std::to_string(m.*key.field)) && ok;
    for (int c = 0; c < kMaskChannels; ++c)
        for (const auto& key : kChannelKeys)
            ok = doc.Set(kSection, ChannelKeyName(key.name, c, index), std::to_string((m.*key.table)[c])) &&
                 ok;
    return ok;
}

// Copies the name, the scalar fields and entries 0-4 of the channel tables; entries 5-15 of `to` stay.
void CopyMaskValues(OneMaskConfig& to, const OneMaskConfig& from) {
    // The tables of `to` are saved first because the assignment below overwrites all their
    // entries.
    MaskChannelTables tables = to;
    to = from;
    for (const auto& key : kChannelKeys)
        std::copy(std::begin(tables.*key.table) + kMaskChannels, std::end(tables.*key.table),
                  std::begin(to.*key.table) + kMaskChannels);
}

std::mutex g_appliedMutex;
AppliedMaskRecord g_applied;

std::unique_ptr<CMaskConfigList> g_list;

} // namespace

OneMaskConfig DefaultMaskConfig() {
    OneMaskConfig m;
    FillChannels(m, 0, 100, 4, 4);
    return m;
}

// Returns a copy, so the caller reads one consistent record without holding the lock.
AppliedMaskRecord GetAppliedMask() {
    std::lock_guard lock(g_appliedMutex);
    return g_applied;
}

void SetAppliedMask(const AppliedMaskRecord& values) {
    std::lock_guard lock(g_appliedMutex);
    g_applied = values;
}

// Half the product of holes and groups: 400 holes and 2 groups give 400 rows.
int GetMaskRowLimit(const PrintParam& record) {
    const auto& h = record.MachineSettings.HeadArrangement;
    return SaturatingProduct(h.HeadHoleNo, h.GroupNo) / 2;
}

int GetMaskRowLimit() {
    return GetMaskRowLimit(*GetPrintParam());
}

// Turns the file key or the Chinese name into the name for the current language, and for the file
// either display name back into the key. Any other name passes unchanged, so masks named by the
// user keep their names. `chinese` matters for Display only.
std::string TranslateBuiltInMaskName(std::string_view name, MaskNameUse use, bool chinese) {
    for (const auto& b : kBuiltInMaskNames) {
        if (use == MaskNameUse::Display && (name == b.key || name == b.chinese))
            return chinese ? b.chinese : b.other;
        if (use == MaskNameUse::File && (name == b.chinese || name == b.other))
            return b.key;
    }
    return std::string(name);
}

// A line break would split the entry in the ini file, and brackets could read as a section header.
// An empty name passes.
bool IsValidMaskName(std::string_view name) {
    return name.find_first_of("\r\n[]") == std::string_view::npos;
}

CMaskConfigList::CMaskConfigList(std::filesystem::path file) : file_(std::move(file)) {}

// A bad index gives the default mask. For a good one, entries 5-15 of the channel tables still
// come from the default, not from the stored mask.
OneMaskConfig CMaskConfigList::GetMask(int index) const {
    OneMaskConfig m = DefaultMaskConfig();
    if (index >= 0 && index < GetCount())
        CopyMaskValues(m, masks_[index]);
    return m;
}

// Leaves `name` as it was when the index is out of range.
void CMaskConfigList::GetMaskName(int index, std::string& name) const {
    if (index >= 0 && index < GetCount())
        name = masks_[index].Name;
}

bool CMaskConfigList::SetMask(int index, const OneMaskConfig& mask) {
    if (index < 0 || index >= GetCount() || !IsValidMaskName(mask.Name))
        return false;
    OneMaskConfig& m = masks_[index];
    CopyMaskValues(m, mask);
    // The inner max keeps the upper bound from falling below 0, since clamp is undefined with
    // crossed bounds. With a limit of 400, 500 becomes 400 and -3 becomes 0.
    m.nFeatherLine = std::clamp(mask.nFeatherLine, 0, std::max(0, GetMaskRowLimit()));
    return true;
}

// Stores the mask whole, with all channel entries and its feather lines as given; ApplyMask caps
// the lines later.
bool CMaskConfigList::AddMask(const OneMaskConfig& mask) {
    if (!IsValidMaskName(mask.Name))
        return false;
    masks_.push_back(mask);
    return true;
}

// Masks behind the removed one move down by one, so indices held elsewhere then mean another mask.
void CMaskConfigList::RemoveMask(int index) {
    if (index >= 0 && index < GetCount())
        masks_.erase(masks_.begin() + index);
}

// Reads the file on each call. An index past the end gives the last mask: 7 with three masks
// becomes 2. An empty list gives -1, which ApplyMask ignores.
int CMaskConfigList::GetDefaultMaskIndex() const {
    int index = platform::profile::GetInt(file_, kSection, "DefaultMaskNum", 0);
    return index < GetCount() ? index : GetCount() - 1;
}

// Goes straight to the file without waiting for Save. The index is not checked against the list;
// GetDefaultMaskIndex caps it on reading.
bool CMaskConfigList::SetDefaultMaskIndex(int index) {
    if (platform::profile::WriteString(file_, kSection, "DefaultMaskNum", std::to_string(index)))
        return true;
    params::WriteLog(params::kCommandLog, "MaskDatas.ini: the default mask could not be written");
    return false;
}

void CMaskConfigList::ApplyMask(int index) {
    if (index < 0 || index >= GetCount())
        return;
    const OneMaskConfig& m = masks_[index];
    AppliedMaskRecord applied;
    // Copies the whole channel tables, entries 5-15 included, through the base class that both
    // types share.
    static_cast<MaskChannelTables&>(applied) = m;
    applied.nMaskKind = m.nMaskKind;
    applied.nStartPercent = m.nStartPercent;
    applied.nAddScale = m.nAddScale;
    applied.nBigX = m.nBigX;
    applied.nBigY = m.nBigY;
    applied.nNiose = m.nNiose;
    applied.nSpColorMode = m.nSpColorMode;
    SetAppliedMask(applied);

    PrintParam& record = *GetPrintParam();
    auto& machine = record.MachineSettings;
    machine.FeatherSetting.FeatherMode = m.nFeatherMode;
    machine.FeatherBoostMode = m.nFeatherBoost;
    // Capped again because masks from Load or AddMask have not been clamped the way SetMask does
    // it.
    int lines = std::min(m.nFeatherLine, GetMaskRowLimit(record));
    for (auto& entry : machine.FeatherSetting.FeatherLinesList)
        entry = lines;
    machine.SolidColorMode = m.nSCMode;
}

void CMaskConfigList::Load() {
    masks_.clear();
    platform::profile::IniDocument doc;
    doc.Load(file_); // a missing or unreadable file reads as one without masks
    MaskSection section(doc);
    int count = section.Int("TotalMaskNum", "0");
    const PrintParam& record = *GetPrintParam();
    // A missing count reads as 0 and ends here too. The built-in masks stay in memory only until
    // Save writes them.
    if (count < 1) {
        masks_ = BuiltInMasks(record);
        return;
    }
    if (count > kMaxMaskCount) {
        params::WriteLog(params::kCommandLog, "MaskDatas.ini: TotalMaskNum " + std::to_string(count) +
                                                  " cut to " + std::to_string(kMaxMaskCount));
        count = kMaxMaskCount;
    }
    bool chinese = IsLanguageChs(record);
    for (int i = 0; i < count; ++i)
        masks_.push_back(ReadMask(section, i, chinese));
}

bool CMaskConfigList::Save() {
    platform::profile::IniDocument doc;
    std::error_code ec;
    // A file that does not exist is no error: saving then starts from an empty document. Otherwise
    // the existing content is loaded first so that other sections and keys survive.
    if (!doc.Load(file_) && std::filesystem::exists(file_, ec)) {
        params::WriteLog(params::kCommandLog, "MaskDatas.ini: the file could not be read before saving");
        return false; // rewriting it would lose what the file holds beyond the masks
    }
    bool chinese = IsLanguageChs(*GetPrintParam());
    bool ok = doc.Set(kSection, "TotalMaskNum", std::to_string(GetCount()));
    // Keys of removed masks are not deleted. After shrinking from five masks to three, those of
    // masks 3 and 4 stay in the file, but Load stops at TotalMaskNum.
    for (int i = 0; i < GetCount(); ++i)
        ok = WriteMask(doc, masks_[i], i, chinese) && ok;
    ok = doc.Save(file_) && ok;
    if (!ok)
        params::WriteLog(params::kCommandLog, "MaskDatas.ini: the mask list could not be written");
    return ok;
}

// The list stays owned here; the pointer is valid until DestroyMaskConfigList. Load must come
// before the default index is asked for, because that index is capped by the number of masks
// loaded.
CMaskConfigList* GetMaskConfigList() {
    if (!g_list) {
        g_list = std::make_unique<CMaskConfigList>(platform::ProgramFolder() / kFileName);
        g_list->Load();
        g_list->ApplyMask(g_list->GetDefaultMaskIndex());
    }
    return g_list.get();
}

// Drops changes that were not saved; the next GetMaskConfigList reads the file again and reapplies
// the default mask. The applied record itself stays.
void DestroyMaskConfigList() {
    g_list.reset();
}
