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

const char* const kNoValidParametersText = "导入校准参数失败：指定的参数文件无有效参数！";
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

std::optional<CIniFile> OpenSetFile(const PrintParam& p) {
    auto name = SetFileName(p);
    if (!name)
        return std::nullopt;
    return std::optional<CIniFile>(std::in_place, std::filesystem::path(p.TestFolderPath), *name);
}

StringList ReadSetNames(CIniFile& file) {
    StringList names;
    params::SplitSettingsList(names, file.GetString(kSetList, kSetNames), "&", kSetNames);
    return names;
}

bool WriteSetNames(CIniFile& file, const StringList& names) {
    return file.WriteString(kSetList, kSetNames, JoinStringList(names, "&"));
}

int PassCount(const PrintParam& p) {
    return static_cast<int>(p.PrintModeLists.ToTalPassList.size());
}

// A set without feather rows was made for the feather setting in use: its first row is that setting's
// line count.
void CompleteSetFeatherRows(PrintParam& p) {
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

void ReadSet(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    // a set holds what its dialog computed: no range check
    p.MachineSettings.AjustForMmPerPulseY =
        TextToInt(file.GetString(sections.printer, "AjustForMmPerPulseY"));
    for (const char* name : std::span(kSetKeys).subspan(1)) { // the keys after AjustForMmPerPulseY
        params::ReadKeys(file, sections, p, {name});          // the horizontal errors complete themselves
        if (std::strcmp(name, "StepPass_FeatherLinesList") == 0)
            CompleteSetFeatherRows(p);
    }
    params::CompleteStepTables(c, PassCount(p));
    size_t heads = static_cast<size_t>(params::CompletedHeadCount(p));
    if (c.VerErr.size() < heads)
        c.VerErr.resize(heads, 0);
}

// A listed name that differs from `name` in letter case only: both would share one section.
bool ClashesInCase(const StringList& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& listed) {
        return listed != name && platform::profile::NamesEqual(listed, name);
    });
}

} // namespace

std::filesystem::path CaliSetFilePath(const PrintParam& p) {
    auto name = SetFileName(p);
    return name ? std::filesystem::path(p.TestFolderPath) / *name : std::filesystem::path();
}

bool IsValidCaliSetName(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ')
        return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || std::strchr("&[]=/\\", c) != nullptr;
    });
}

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
    PrinterSections sections = SetSections(name);
    if (file->GetString(sections.list, "HoriPositiveErr").empty()) {
        platform::ShowMessageBox("", kNoValidParametersText);
        return false;
    }
    ReadSet(*file, sections, *p);
    return true;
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
    if (ClashesInCase(names, name)) {
        platform::ShowMessageBox("", kNameCaseClashText);
        return false;
    }
    if (FindStringInList(names, name) < 0)
        names.emplace_back(name);
    bool ok = WriteSetNames(*file, names);
    ok = params::WriteKeys(*file, SetSections(name), *p, kSetKeys) && ok;
    return FlushSettingsFile(*file, ok);
}

bool DeleteCaliSet(std::string_view name) {
    PrintParam* p = CurrentPrintParam();
    auto file = p ? OpenSetFile(*p) : std::nullopt;
    if (!file)
        return false;
    StringList names = ReadSetNames(*file);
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
    params::CopyStoredHoriErrSet(c, record.MachineSettings.BitsPerPixel, c.HoriTestHeightIndex, SIZE_MAX,
                                 direction != 0);
}

void LoadHoriErrSet(int bitsPerPixel) {
    PrintParam* p = CurrentPrintParam();
    if (!p)
        return;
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
    long long target = static_cast<long long>(lines) * (layered ? LayerCount(*p) : 1);
    return static_cast<int>(
        params::NearestFeatherRow(p->MachineSettings.Calibration.StepPass_FeatherLinesList, target));
}
