/*
 * Moves calibration values between the process-wide print record and the current printer's set
 * file, where each set has one section and a shared list holds the names. Loading checks the list
 * and the horizontal errors first and then writes key by key into the record, completing the lists
 * to the current head and pass counts on the way. Saving and deleting change the name list and the
 * section in an open file and end with one flush. Import replaces the whole file and leaves the
 * record alone until a set is loaded. The last functions work on the record without the file.
 */
#include "params/calisets.h"

#include "params/calibration.h"
#include "params/headlayout.h"
#include "params/keytable.h"
#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "params/settingslog.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/programfolder.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace {

using params::PrinterSections;

const char* const kSetList = "CALISYS";
const char* const kSetNames = "CaliList";
const char* const kSetSectionSuffix = "_TestParameters";
const char* const kSetFileSuffix = "_CALI.ini";

// Lists the same characters that IsValidCaliSetName refuses, so a change to one needs the other.
const char* const kRefusedNameText = "The calibration set name cannot be used: it must not be empty, start "
                                     "or end with a blank, or contain &, [, ], =, /, \\ or a control "
                                     "character.";
const char* const kNameCaseClashText = "A calibration set of this name in other letter case exists already; "
                                       "the file cannot keep both. Choose another name.";

// In the order the keys of a set are written.
// clang-format off
constexpr const char* kSetKeys[] = {
    "AjustForMmPerPulseY",
    "HoriPositiveErr", "HoriNagetiveErr",
    "HoriPositiveErr01", "HoriNagetiveErr01", "HoriPositiveErr02", "HoriNagetiveErr02",
    "HoriPositiveErr03", "HoriNagetiveErr03",
    "HoriPositiveErr01_2bit", "HoriNagetiveErr01_2bit", "HoriPositiveErr02_2bit", "HoriNagetiveErr02_2bit",
    "HoriPositiveErr03_2bit", "HoriNagetiveErr03_2bit",
    "StepPass_FeatherLinesList",
    "StepPass", "StepPassMicro", "StepPassRoller", "StepPassMicroRoller",
    "StepForWholeFlat",
    "StepPass_CW", "StepPassMicro_CW", "StepPassRoller_CW", "StepPassMicroRoller_CW",
    "StepPass_CWC", "StepPassMicro_CWC", "StepPassRoller_CWC", "StepPassMicroRoller_CWC",
    "StepPass_CWKWC", "StepPassMicro_CWKWC", "StepPassRoller_CWKWC", "StepPassMicroRoller_CWKWC",
    "VerErr",
};
// clang-format on

// Every key of a set lives in the set's one section, which the key descriptors see as both sections.
PrinterSections SetSections(std::string_view name) {
    // A set named Film gives the section Film_TestParameters in both fields.
    PrinterSections sections(std::string(name) + kSetSectionSuffix);
    sections.list = sections.printer;
    return sections;
}

// The current printer's set file; none without a current printer. The printer name is reduced to one
// file-name component, so the file stays in the test folder whatever the name holds.
std::optional<std::string> SetFileName(const PrintParam& p) {
    std::string printer = CurrentPrinterName(p);
    if (printer.empty())
        return std::nullopt;
    return platform::SafeFileName(printer) + kSetFileSuffix;
}

// An empty result means no current printer; the callers turn that into false before touching the
// list. The file object is built in place inside the optional.
std::optional<CIniFile> OpenSetFile(const PrintParam& p) {
    auto name = SetFileName(p);
    if (!name)
        return std::nullopt;
    return std::optional<CIniFile>(std::in_place, std::filesystem::path(p.TestFolderPath), *name);
}

StringList ReadSetNames(const platform::profile::IniDocument& doc) {
    StringList names;
    params::SplitSettingsList(names, doc.Get(kSetList, kSetNames).value_or(""), "&", kSetNames);
    return names;
}

StringList ReadSetNames(CIniFile& file) {
    return ReadSetNames(file.Document());
}

// A set without its horizontal errors is no set a printer can use.
bool SetHoldsValues(const platform::profile::IniDocument& doc, std::string_view name) {
    // Tests that the text is there, not that its numbers make sense. Loading and the import check
    // share this test, so a file accepted by the import holds sets that loading accepts too.
    const auto errors = doc.Get(std::string(name) + kSetSectionSuffix, "HoriPositiveErr");
    return errors && !errors->empty();
}

// Logs the file name without its folder.
void LogImport(const std::filesystem::path& from, const std::string& what) {
    params::WriteLog(params::kCommandLog,
                     "Calibration import of " + params::LoggedText(from.filename().string()) + ": " + what);
}

// The "&" joining here is why a set name may not contain that character. The change is made in the
// open file; the caller still has to flush it.
bool WriteSetNames(CIniFile& file, const StringList& names) {
    return file.WriteString(kSetList, kSetNames, JoinStringList(names, "&"));
}

// The row length of the step tables: entry f x passes + i belongs to feather row f and pass entry
// i.
int PassCount(const PrintParam& p) {
    return static_cast<int>(p.PrintModeLists.ToTalPassList.size());
}

// A set without feather rows was made for the feather setting in use: its first row is that setting's
// line count.
void CompleteSetFeatherRows(PrintParam& p) {
    // With FeatherMode 2 and FeatherLinesList 0, 32, 64 an empty list starts with 64. Mode 0, a
    // negative mode or one past the list starts it with 0. The call at the end then adds the
    // missing rows up to five; a list that came with the set skips the first step.
    auto& rows = p.MachineSettings.Calibration.StepPass_FeatherLinesList;
    const auto& feather = p.MachineSettings.FeatherSetting;
    const auto& h = p.MachineSettings.HeadArrangement;
    if (rows.empty()) {
        size_t mode = static_cast<size_t>(std::max(feather.FeatherMode, 0));
        rows.push_back(mode != 0 && mode < feather.FeatherLinesList.size() ? feather.FeatherLinesList[mode]
                                                                           : 0);
    }
    params::CompleteStepFeatherRows(rows, h.GroupNo, h.HeadHoleNo);
}

// Writes straight into the record, so the caller must have decided beforehand that the set is
// usable. The order matters: feather rows are completed as soon as their key is read, and the step
// tables are completed last because their size is feather rows x passes.
void ReadSet(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    // a set holds what its dialog computed: no range check, but a text that is no number is told
    const std::string ajust = file.GetString(sections.printer, "AjustForMmPerPulseY");
    // The converted value is kept even when the text is no whole number; the log line then quotes
    // both the text and the value taken.
    p.MachineSettings.AjustForMmPerPulseY = TextToInt(ajust);
    if (!ajust.empty() && !IsWholeInt(ajust))
        params::LogReplacedValue(params::SettingsPlace(file, sections.printer), "AjustForMmPerPulseY", ajust,
                                 "a whole number", FormatInt(p.MachineSettings.AjustForMmPerPulseY));
    // The first key is skipped by position, so AjustForMmPerPulseY must stay at the head of
    // kSetKeys. Reading one key at a time leaves room to complete the feather rows between two
    // keys.
    for (const char* name : std::span(kSetKeys).subspan(1)) { // the keys after AjustForMmPerPulseY
        params::ReadKeys(file, sections, p, {name});          // the horizontal errors complete themselves
        if (std::strcmp(name, "StepPass_FeatherLinesList") == 0)
            CompleteSetFeatherRows(p);
    }
    params::CompleteStepTables(c, PassCount(p));
    // VerErr is lengthened with zeros and not shortened: with 12 heads a list of 8 gets four
    // zeros, while a list of 16 stays as it is. The head count used here is capped by
    // kMaxCompletedHeads.
    size_t heads = static_cast<size_t>(params::CompletedHeadCount(p));
    if (c.VerErr.size() < heads)
        c.VerErr.resize(heads, 0);
}

// A listed name that differs from `name` in letter case only: both would share one section.
bool ClashesInCase(const StringList& names, std::string_view name) {
    // "film" clashes with a listed "Film", but "Film" itself does not, so storing over an existing
    // set under its exact name passes.
    return std::any_of(names.begin(), names.end(), [&](const std::string& listed) {
        return listed != name && platform::profile::NamesEqual(listed, name);
    });
}

} // namespace

std::filesystem::path CaliSetFilePath(const PrintParam& p) {
    auto name = SetFileName(p);
    return name ? std::filesystem::path(p.TestFolderPath) / *name : std::filesystem::path();
}

// Applied when a set is saved; loading and deleting skip it, so a name already in a file can still
// be used there.
bool IsValidCaliSetName(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ')
        return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        // The unsigned type keeps bytes from 0x80 up out of the control range, where a signed char
        // would be negative and count as below 0x20. Names with non-ASCII letters therefore pass.
        // A tab is refused anywhere in the name, while a space is refused just at the ends.
        unsigned char c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || std::strchr("&[]=/\\", c) != nullptr;
    });
}

// False covers three cases alike: no record, no current printer and a file that lists no set. The
// old content of the list is gone in each of them.
bool ReadCaliList(StringList& names) {
    names.clear();
    const PrintParam* p = CurrentPrintParam();
    auto file = p ? OpenSetFile(*p) : std::nullopt;
    if (!file)
        return false;
    names = ReadSetNames(*file);
    return !names.empty();
}

bool LoadCaliSet(std::string_view name) {
    PrintParam* p = CurrentPrintParam();
    auto file = p ? OpenSetFile(*p) : std::nullopt;
    if (!file || FindStringInList(ReadSetNames(*file), name) < 0)
        return false;
    // Both refusals must stay ahead of ReadSet, which overwrites the record as it goes and cannot
    // be undone. The log line tells a missing section from a section without the key.
    if (!SetHoldsValues(file->Document(), name)) {
        const std::string section = SetSections(name).list;
        params::LogSettingsFault(
            "Settings: the calibration set " + params::LoggedText(name) + " of CaliList not loaded: " +
            (file->Document().HasSection(section)
                 ? params::SettingsPlace(*file, section) + " has no HoriPositiveErr"
                 : params::SettingsFileName(*file) + " has no [" + params::LoggedText(section) + "]"));
        platform::ShowMessageBox("", res::LoadString(res::kNoValidCaliParameters));
        return false;
    }
    ReadSet(*file, SetSections(name), *p);
    return true;
}

// Works on the text in memory without a file or a record. The first failing test gives the reason,
// and one listed set without errors refuses the whole text.
CaliSetFileCheck CheckCaliSetText(std::string_view text) {
    platform::profile::IniDocument doc;
    doc.Parse(text);
    if (!doc.Get(kSetList, kSetNames))
        return {false, std::string("no ") + kSetNames + " in [" + kSetList + "]"};
    const StringList names = ReadSetNames(doc);
    if (names.empty())
        return {false, std::string(kSetNames) + " names no set"};
    for (const std::string& name : names)
        if (!SetHoldsValues(doc, name))
            return {false, "set " + params::LoggedText(name) + " holds no HoriPositiveErr"};
    return {true, {}};
}

std::filesystem::path CaliSetBackupPath(const std::filesystem::path& setFile) {
    return std::filesystem::path(setFile.string() + ".bak");
}

CaliImportResult ImportCaliSetFile(const std::filesystem::path& from) {
    const PrintParam* p = CurrentPrintParam();
    const std::filesystem::path target = p ? CaliSetFilePath(*p) : std::filesystem::path();
    // Checked before the source is read, since without a current printer there is no file to
    // replace.
    if (target.empty()) {
        LogImport(from, "no current printer, nothing replaced");
        return CaliImportResult::NotWritten;
    }
    const auto bytes = platform::profile::ReadWholeFile(from);
    if (!bytes) {
        LogImport(from, "the file cannot be read, nothing replaced");
        return CaliImportResult::Unreadable;
    }
    if (const auto check = CheckCaliSetText(*bytes); !check.ok) {
        LogImport(from, "not a calibration set file (" + check.reason + "), nothing replaced");
        return CaliImportResult::NotASetFile;
    }
    // The error code form keeps the existence test from throwing. A first import has no old file
    // and skips the backup; when there is one, a failed backup ends the import before the target
    // is touched.
    std::error_code ec;
    if (std::filesystem::exists(target, ec) &&
        !platform::profile::CopyFileAtomically(target, CaliSetBackupPath(target))) {
        LogImport(from, "the backup of the old set file could not be written, nothing replaced");
        return CaliImportResult::NotWritten;
    }
    if (!platform::profile::WriteFileAtomically(target, *bytes)) {
        LogImport(from, "the set file could not be written, the old one is kept");
        return CaliImportResult::NotWritten;
    }
    LogImport(from, "imported; the old set file is kept as " +
                        params::LoggedText(CaliSetBackupPath(target).filename().string()));
    return CaliImportResult::Imported;
}

bool SaveCaliSet(std::string_view name) {
    if (!IsValidCaliSetName(name)) {
        platform::ShowMessageBox("", kRefusedNameText);
        return false;
    }
    PrintParam* p = CurrentPrintParam();
    auto file = p ? OpenSetFile(*p) : std::nullopt;
    if (!file)
        return false;
    StringList names = ReadSetNames(*file);
    // Runs before the list is changed, so a refused name leaves the open file as it was read.
    if (ClashesInCase(names, name)) {
        platform::ShowMessageBox("", kNameCaseClashText);
        return false;
    }
    // A set stored again keeps its place in the list; a new name goes to the end.
    if (FindStringInList(names, name) < 0)
        names.emplace_back(name);
    bool ok = WriteSetNames(*file, names);
    // The call stands left of the "&&" so that the keys are written even when writing the list
    // failed; the combined result goes to the flush.
    ok = params::WriteKeys(*file, SetSections(name), *p, kSetKeys) && ok;
    return FlushSettingsFile(*file, ok);
}

bool DeleteCaliSet(std::string_view name) {
    PrintParam* p = CurrentPrintParam();
    auto file = p ? OpenSetFile(*p) : std::nullopt;
    if (!file)
        return false;
    StringList names = ReadSetNames(*file);
    // Drops every exact occurrence, so a name listed twice disappears completely. A name that is
    // not listed leaves the list unchanged and is no failure in itself.
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    bool ok = WriteSetNames(*file, names);
    // a set of an older file whose name differs in case only shares the section and keeps it
    if (!ClashesInCase(names, name))
        file->DeleteSection(SetSections(name).list);
    return FlushSettingsFile(*file, ok);
}

void CopyHoriErrSet(int direction) {
    if (PrintParam* p = CurrentPrintParam())
        CopyHoriErrSet(*p, direction);
}

void CopyHoriErrSet(PrintParam& record, int direction) {
    auto& c = record.MachineSettings.Calibration;
    // SIZE_MAX sets no limit of its own, so a group is copied as far as both sides have entries. A
    // bit depth other than 1 or 2, or a height outside 0 to 2, copies nothing.
    params::CopyStoredHoriErrSet(c, record.MachineSettings.BitsPerPixel, c.HoriTestHeightIndex, SIZE_MAX,
                                 direction != 0);
}

void LoadHoriErrSet(int bitsPerPixel) {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return;
    // A job depth of 0 or 1 takes the 1-bit set on any printer. A depth of 4, say, counts as
    // 2-bit, and on a printer whose BitsPerPixel is not 2 the working errors stay as they are.
    int depth = bitsPerPixel == 0 || bitsPerPixel == 1 ? 1 : 2;
    if (depth == 2 && p->MachineSettings.BitsPerPixel != 2)
        return;
    auto& c = p->MachineSettings.Calibration;
    params::CopyStoredHoriErrSet(c, depth, c.HoriTestHeightIndex, SIZE_MAX, false);
}

namespace {

// Layers that one feather row spans in the white or varnish print styles.
int LayerCount(const PrintParam& p) {
    const auto& h = p.MachineSettings.HeadArrangement;
    if (h.IfPrintWhite != 0 && h.WhiteColorNo > 0) {
        switch (h.WhiteHeadPrintStyle) {
        case 2:
        case 3:
            return 2;
        case 4:
            // The fourth layer needs the eight-group layout with its white heads unmerged; any
            // other layout has three.
            return IsTwoWhiteRowLayout8(p, true) ? 4 : 3;
        case 5:
            return 5;
        default:
            return 1;
        }
    }
    return h.IfPrintWhite == 0 && h.PrintHeadRowCWCMode == 1 ? 3 : 1;
}

} // namespace

int FindStepFeatherLinesIndex(int lines, int layered) {
    const PrintParam* p = CurrentPrintParam();
    return p ? FindStepFeatherLinesIndex(*p, lines, layered) : 0;
}

int FindStepFeatherLinesIndex(const PrintParam& record, int lines, int layered) {
    const PrintParam* p = &record;
    // Multiplied in 64 bits so that a large line count cannot overflow. With feather rows 0, 64,
    // 128, 256, 511, a call with 40 lines and three layers looks for 120 and gets row 2, whose 128
    // is nearest; without layers 40 gets row 1.
    long long target = static_cast<long long>(lines) * (layered ? LayerCount(*p) : 1);
    return static_cast<int>(
        params::NearestFeatherRow(p->MachineSettings.Calibration.StepPass_FeatherLinesList, target));
}
