/*
 * Keeps the print schemes in a list in memory, backed by the "SetProject" section of an ini file
 * whose keys carry the scheme's index. GetPrintSetProjects creates and loads the one shared store
 * on first use, and ReleaseInstance drops it. Adding, updating and removing change the list alone
 * until Save writes it, while the default index is read from and written to the file directly.
 * ApplyProject carries a scheme into the machine settings, sends the shutter mode to the boards
 * and saves the parameters.
 */
#include "settings/printschemes.h"

#include "control/laminationjob.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/profile.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace settings {

namespace {

constexpr std::string_view kSection = "SetProject";

// A count beyond this is no list an operator keeps; it would only cost memory and time.
constexpr int kMaxSchemeCount = 1000;

// The keys of one scheme in the order the file has them; `number` is null for the name.
struct SchemeKey {
    const char* format;
    int32_t OnePrintSet::*number;
};
// ReadScheme and WriteScheme both walk this table, so one new row covers loading and saving. The
// spellings are those of the keys in the file: correcting one would leave the values in existing
// files unread.
constexpr SchemeKey kSchemeKeys[] = {
    {"Name%d", nullptr},
    {"UVlight%d", &OnePrintSet::UVlight},
    {"PrintResolution%d", &OnePrintSet::PrintResolution},
    {"WetherSingleWay%d", &OnePrintSet::WetherSingleWay},
    {"WetherNegtive%d", &OnePrintSet::WetherNegtive},
    {"PrintSpeed%d", &OnePrintSet::PrintSpeed},
    {"WetherFeather%d", &OnePrintSet::WetherFeather},
    {"FeatherLineNum%d", &OnePrintSet::FeatherLineNum},
    {"PrintWhite%d", &OnePrintSet::PrintWhite},
    {"WhiteDataSource%d", &OnePrintSet::WhiteDataSource},
    {"WhitePrintMode%d", &OnePrintSet::WhitePrintMode},
};

// The formats are the table's own, never text from outside.
std::string IndexedKey(const char* format, int index) {
    char key[64];
    std::snprintf(key, sizeof key, format, index);
    return key;
}

std::string LowerName(std::string_view name) {
    std::string out(name);
    // The cast matters because std::tolower is undefined for negative values, which UTF-8 bytes
    // can be as plain char.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Utf8Lead(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character, so
    // counting these counts characters.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// `text` cut after `chars` characters, never inside one.
std::string CutToChars(std::string text, int chars) {
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cut falls on the first byte of the character after the last one kept. With a limit
        // of 2, "aéb" is cut before "b" at byte 3, which leaves both bytes of "é" whole.
        if (Utf8Lead(text[i]) && seen++ == chars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// The reader takes the blanks at either end and a pair of quotes around a value away; a name that
// would lose characters that way goes into the file inside quotes, which the reader removes again.
std::string NameForFile(const std::string& name) {
    if (name.empty())
        return name;
    constexpr std::string_view kBlanks = " \t\v\f\x1A"; // the profile reader's blanks
    const char first = name.front();
    const char last = name.back();
    // The size test keeps a name that is a single quote mark from counting as a quoted pair. A
    // name that is itself quoted gets a second pair, and the reader takes off just the outer one.
    const bool quoted = name.size() >= 2 && first == last && (first == '"' || first == '\'');
    if (kBlanks.find(first) != std::string_view::npos || kBlanks.find(last) != std::string_view::npos ||
        quoted)
        return '"' + name + '"';
    return name;
}

// The "SetProject" section of the file, looked up by name as the profile functions look up keys.
class SchemeSection {
public:
    explicit SchemeSection(const platform::profile::IniDocument& doc) {
        // try_emplace keeps the first value when a key occurs twice, also when the two differ only
        // in case.
        for (auto& [key, value] : doc.Entries(kSection))
            values_.try_emplace(LowerName(key), std::move(value));
    }

    std::string Text(std::string_view key) const {
        auto it = values_.find(LowerName(key));
        // A missing key reads as empty text, and Number passes that on to the decimal parser.
        if (it == values_.end())
            return {};
        // a lone carriage return ends the line for the profile functions: a name must never carry one
        // back into the file
        std::string text = it->second.substr(0, it->second.find('\r'));
        // A longer name typed into the file is shortened here, so that it fits the length
        // CheckSchemeName accepts.
        return CutToChars(std::move(text), kMaxSchemeNameChars);
    }
    int Number(std::string_view key) const { return platform::profile::ParseDecimalInt(Text(key)); }

private:
    std::unordered_map<std::string, std::string> values_;
};

OnePrintSet ReadScheme(const SchemeSection& section, int index) {
    OnePrintSet s;
    for (const auto& key : kSchemeKeys) {
        const std::string name = IndexedKey(key.format, index);
        if (key.number)
            s.*key.number = section.Number(name);
        else
            s.Name = section.Text(name);
    }
    return s;
}

bool WriteScheme(platform::profile::IniDocument& doc, const OnePrintSet& s, int index) {
    bool ok = true;
    for (const auto& key : kSchemeKeys) {
        const std::string value = key.number ? std::to_string(s.*key.number) : NameForFile(s.Name);
        // Set stands before "&& ok" so that the remaining keys are still set after one has failed.
        ok = doc.Set(kSection, IndexedKey(key.format, index), value) && ok;
    }
    return ok;
}

void LogSchemes(const std::string& text) {
    params::WriteLog(params::kCommandLog, std::string(kPrintSchemeFile) + ": " + text);
}

bool Within(int value, std::size_t count) {
    // The sign is tested before the cast, since -1 as a size_t would be a huge number.
    return value >= 0 && static_cast<std::size_t>(value) < count;
}

// Stores `value` into `field` when it is a choice of the printer; else logs and keeps the field.
void ApplyChoice(int scheme, const char* key, int value, std::size_t choices, int32_t& field,
                 const char* setting) {
    // With 5 speeds, a scheme asking for speed 7 is logged and the present speed stays; 0 to 4 are
    // stored.
    if (Within(value, choices)) {
        field = value;
        return;
    }
    LogSchemes("scheme " + std::to_string(scheme) + ": " + key + " " + std::to_string(value) +
               " is no choice of this printer; " + setting + " stays " + std::to_string(field));
}

std::unique_ptr<CPrintSetProjects> g_store;

} // namespace

SchemeNameCheck CheckSchemeName(std::string_view name) {
    // Control characters include line breaks, which would split the name's line in the file. The
    // unsigned cast keeps UTF-8 bytes out of this test. A name that breaks both rules is reported
    // for its control character, as this test comes first.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return SchemeNameCheck::ControlCharacter;
    if (std::count_if(name.begin(), name.end(), Utf8Lead) > kMaxSchemeNameChars)
        return SchemeNameCheck::TooLong;
    return SchemeNameCheck::Ok;
}

// Keeps the pointer to the settings without owning them, and reads nothing from the file until
// Load.
CPrintSetProjects::CPrintSetProjects(std::filesystem::path file, PrintParam* param)
    : file_(std::move(file)), param_(param) {}

// Pointers handed out by GetPrintSetProjects are invalid after this. The next call to it builds a
// new store from the file, so edits that were not saved are lost. Without a store this does
// nothing.
void CPrintSetProjects::ReleaseInstance() {
    if (!g_store)
        return;
    g_store->param_ = nullptr;
    g_store->schemes_.clear();
    g_store.reset();
}

// Replaces the list with what the file holds, dropping unsaved edits.
void CPrintSetProjects::Load() {
    schemes_.clear();
    platform::profile::IniDocument doc;
    doc.Load(file_); // a missing or unreadable file reads as one without schemes
    SchemeSection section(doc);
    int count = section.Number("TotalProjectNum");
    if (count > kMaxSchemeCount) {
        LogSchemes("TotalProjectNum " + std::to_string(count) + " cut to " + std::to_string(kMaxSchemeCount));
        count = kMaxSchemeCount;
    }
    // A count of 0 or less loads nothing. The count alone decides how many schemes there are, so a
    // number without keys in the file still takes its place in the list and later schemes keep
    // their index.
    for (int i = 0; i < count; ++i)
        schemes_.push_back(ReadScheme(section, i));
}

bool CPrintSetProjects::Save() {
    platform::profile::IniDocument doc;
    std::error_code ec;
    // The present file is loaded first so that its other keys, such as DefaultProjectNum, survive
    // the rewrite. A file that does not exist yet is no error; the document then starts empty. The
    // error code overload of exists keeps a failing check from throwing.
    if (!doc.Load(file_) && std::filesystem::exists(file_, ec)) {
        LogSchemes("the file could not be read before saving");
        return false; // rewriting it would lose what it holds beyond the schemes
    }
    // Load reads no further than this count, so keys numbered beyond it are ignored.
    bool ok = doc.Set(kSection, "TotalProjectNum", std::to_string(GetCount()));
    for (int i = 0; i < GetCount(); ++i)
        ok = WriteScheme(doc, schemes_[static_cast<std::size_t>(i)], i) && ok;
    // The file is written only when every key was set; after a failure it keeps its old contents.
    ok = ok && doc.Save(file_);
    if (!ok)
        LogSchemes("the schemes could not be written");
    return ok;
}

void CPrintSetProjects::GetProjectName(int index, std::string& name) const {
    // An index outside the list leaves the caller's text as it was, so the caller can put a
    // default there beforehand.
    if (index >= 0 && index < GetCount())
        name = schemes_[static_cast<std::size_t>(index)].Name;
}

OnePrintSet CPrintSetProjects::GetProject(int index) const {
    if (index >= 0 && index < GetCount())
        return schemes_[static_cast<std::size_t>(index)];
    // An index outside the list, such as -1, describes the machine's present settings as a scheme,
    // which can serve as the start of a new one. Its name and UVlight keep their defaults, and
    // without settings so does everything else.
    OnePrintSet s;
    if (!param_)
        return s;
    const auto& m = param_->MachineSettings;
    const auto& feather = m.FeatherSetting;
    const auto& heads = m.HeadArrangement;
    s.PrintResolution = m.PrintTypeID;
    s.WetherSingleWay = m.Direction;
    s.WetherNegtive = m.ForcePrintYDir;
    s.PrintSpeed = m.Speed;
    s.WetherFeather = feather.FeatherMode;
    if (Within(feather.FeatherMode, feather.FeatherLinesList.size()))
        s.FeatherLineNum = feather.FeatherLinesList[static_cast<std::size_t>(feather.FeatherMode)];
    s.PrintWhite = heads.IfPrintWhite;
    s.WhiteDataSource = heads.WhiteHeadDataSource;
    s.WhitePrintMode = heads.WhiteHeadPrintStyle;
    return s;
}

bool CPrintSetProjects::UpdateProject(int index, const OnePrintSet& scheme) {
    // The name is checked before anything is stored, so a refused scheme leaves the old one whole.
    if (index < 0 || index >= GetCount() || CheckSchemeName(scheme.Name) != SchemeNameCheck::Ok)
        return false;
    schemes_[static_cast<std::size_t>(index)] = scheme;
    return true;
}

bool CPrintSetProjects::AddProject(const OnePrintSet& scheme) {
    if (CheckSchemeName(scheme.Name) != SchemeNameCheck::Ok)
        return false;
    schemes_.push_back(scheme);
    return true;
}

void CPrintSetProjects::RemoveProject(int index) {
    // The schemes after the removed one move down by one, so an index held by a caller may then
    // mean another scheme.
    if (index >= 0 && index < GetCount())
        schemes_.erase(schemes_.begin() + index);
}

int CPrintSetProjects::GetDefaultProjectIndex() const {
    const int index = platform::profile::ParseDecimalInt(
        platform::profile::GetString(file_, kSection, "DefaultProjectNum", "0"));
    // A number past the end means the last scheme: 5 with three schemes gives 2. An empty list
    // gives -1.
    return index < GetCount() ? index : GetCount() - 1;
}

bool CPrintSetProjects::SetDefaultProjectIndex(int index) {
    // Goes to the file at once, without waiting for Save.
    if (platform::profile::WriteString(file_, kSection, "DefaultProjectNum", std::to_string(index)))
        return true;
    LogSchemes("the default scheme could not be written");
    return false;
}

// The choices are checked one by one against the current printer's lists, so a scheme made for
// another printer can apply in part: a refused value keeps the present setting and the rest still
// take effect.
void CPrintSetProjects::ApplyProject(int index) {
    if (index < 0 || index >= GetCount() || !param_)
        return;
    const OnePrintSet s = schemes_[static_cast<std::size_t>(index)];
    auto& m = param_->MachineSettings;
    const auto& lists = param_->PrintModeLists;
    auto& heads = m.HeadArrangement;
    auto& feather = m.FeatherSetting;

    // Comes before the lamp command, which sends the field and not the scheme's value; when the
    // scheme's mode is refused, the boards get the mode already set.
    ApplyChoice(index, "UVlight", s.UVlight, kSchemeShutterModes, m.UvLightDoor, "UvLightDoor");
    // the boards get the shutter mode the settings now hold
    control::LaminationJob::GetInstance().SendLayerUvLamp(m.UvLightDoor);

    ApplyChoice(index, "PrintResolution", s.PrintResolution, lists.PrintTypeDisplayList.size(), m.PrintTypeID,
                "PrintTypeID");
    ApplyChoice(index, "WetherSingleWay", s.WetherSingleWay, lists.DirectionList.size(), m.Direction,
                "Direction");
    ApplyChoice(index, "WetherNegtive", s.WetherNegtive, 2, m.ForcePrintYDir, "ForcePrintYDir");
    ApplyChoice(index, "PrintSpeed", s.PrintSpeed, lists.SpeedDisplayList.size(), m.Speed, "Speed");
    feather.FeatherMode = s.WetherFeather;
    // The line count is capped at half of holes times groups: with 1000 holes and 3 groups, 2000
    // lines become 1500. The product saturates instead of overflowing, and a mode without an entry
    // in the list stores no lines.
    if (Within(feather.FeatherMode, feather.FeatherLinesList.size()))
        feather.FeatherLinesList[static_cast<std::size_t>(feather.FeatherMode)] =
            std::min(s.FeatherLineNum, SaturatingProduct(heads.HeadHoleNo, heads.GroupNo) / 2);
    heads.IfPrintWhite = s.PrintWhite;
    heads.WhiteHeadDataSource = s.WhiteDataSource;
    ApplyChoice(index, "WhitePrintMode", s.WhitePrintMode, kSchemeWhitePrintModes, heads.WhiteHeadPrintStyle,
                "WhiteHeadPrintStyle");
    // Saved once, after the last field, so the file gets the whole scheme together.
    SaveParam();
}

CPrintSetProjects* GetPrintSetProjects() {
    if (!g_store) {
        // The settings pointer is taken here and kept for the life of the store; later calls
        // return the same store without reading the file again.
        g_store = std::make_unique<CPrintSetProjects>(platform::ProgramFolder() / kPrintSchemeFile,
                                                      GetPrintParam());
        g_store->Load();
    }
    return g_store.get();
}

} // namespace settings
