/*
 * Corrects and completes a printer's settings after their keys were read, where one value depends
 * on another or on the length of a list. ApplyReadRules runs the rules in a fixed order on one
 * PrintParam, which they change in place, so later rules see what earlier ones corrected. Some
 * rules read a key again from the file, because whether or how it counts depends on other
 * settings. Several replacements of file values are logged with the place, the old value and the
 * accepted range.
 */
#include "params/readrules.h"

#include "params/calibration.h"
#include "params/headlayout.h"
#include "params/printmodes.h"
#include "params/settingslog.h"
#include "params/textutil.h"
#include "params/voltageink.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cstdint>

namespace params {

namespace {

// Lists only grow here: entries already present keep their values, and a longer list is not cut.
void PadTo(IntList& list, size_t size, int32_t value) {
    if (list.size() < size)
        list.resize(size, value);
}

// The hot folder, then the white values that a printer without white rows cannot have.
void ApplyWhiteRules(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    if (m.AutoDetectFilePrintPath.empty())
        m.AutoDetectFilePrintPath = DefaultHotFolderPath();
    if (h.NumOfWhiteInUse > h.WhiteColorNo) {
        // Logged before the assignment, while the field still holds the value from the file. With
        // WhiteColorNo 1 and NumOfWhiteInUse 2, the 2 is reported and 1 is kept.
        LogReplacedValue(SettingsPlace(file, sections.printer), "NumOfWhiteInUse", h.NumOfWhiteInUse,
                         "0 to " + FormatInt(h.WhiteColorNo) + " (WhiteColorNo)", h.WhiteColorNo);
        h.NumOfWhiteInUse = h.WhiteColorNo;
    }
    // ApplyHeadRowRules relies on this later: with IfPrintWhite at 0, WhiteForwardFlag cannot
    // become 1.
    if (h.WhiteColorNo == 0) {
        h.IfPrintWhite = 0;
        h.WhiteHeadVerPos = 0;
    }
}

// The PassCoverNum key counts when white is printed; otherwise the colour value
// PassCoverNumForColor takes its place. FindKey's result is dereferenced at once, so the names
// passed to it must be known keys.
void ApplyPassCoverRule(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    if (m.HeadArrangement.IfPrintWhite == 1)
        ReadKey(file, sections, p, *FindKey("PassCoverNum"));
    else
        m.PassCoverNum = m.PassCoverNumForColor;
}

// Head counts from ColorNo and GroupNo, which a broken file may make large enough to overflow.
void FillCurrentPrinter(const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    auto& cp = m.CurrentPrinter;
    cp.Name = sections.printer;
    // A series given by the settings is kept. Otherwise it is the name up to the first digit, dash
    // or underscore: "AB-320" gives "AB". A name with none of these, or starting with one, gives
    // an empty series.
    if (cp.PrinterSeries.empty()) {
        auto cut = cp.Name.find_first_of("0123456789-_");
        cp.PrinterSeries = cut == std::string::npos ? std::string() : cp.Name.substr(0, cut);
    }
    cp.HeadManufacturer = TextOrDefault(cp.HeadManufacturer, "N/A");
    cp.OneDropVol = TextOrDefault(cp.OneDropVol, "N/A");
    cp.ColorNum = h.ColorNo;
    // Two groups of six colours make 12 heads; white heads are counted separately from the same
    // groups.
    cp.HeadNum = SaturatingProduct(h.GroupNo, h.ColorNo);
    cp.WhiteHeadNum = SaturatingProduct(h.GroupNo, h.WhiteColorNo);
    cp.File = p.SystemSettings.PrinterIni;
    cp.Index = p.SystemSettings.Printer;
}

// The order matters, because the later steps use the corrected PrintHeadRowWCVMode. When both
// modes are 1 and WhiteColorNo is 8, the first step sets PrintHeadRowWCVMode to 0, so
// WhiteForwardFlag is 0, WhiteHeadPrintStyle becomes 4 and EightWhiteFlag is 1.
void ApplyHeadRowRules(PrintParam& p) {
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    if (h.PrintHeadRowCWCMode == 1 && h.PrintHeadRowWCVMode == 1)
        h.PrintHeadRowWCVMode = 0;
    m.WhiteForwardFlag =
        h.PrintHeadRowWCVMode == 1 && h.IfPrintWhite == 1 && h.WhiteHeadPrintStyle == 1 ? 1 : 0;
    if (h.PrintHeadRowCWCMode == 1)
        h.WhiteHeadPrintStyle = 4;
    h.EightWhiteFlag = h.PrintHeadRowWCVMode == 0 && h.WhiteColorNo == 8 ? 1 : 0;
}

// Style 0 uses the OriginPos key, unless a roller/flat unit is installed, whose position for the
// active mode then replaces it. Style 1 starts at the media position. Under other styles OriginPos
// stays as it was.
void ApplyOriginRule(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    if (m.OriginPrintStyle == 0) {
        ReadKey(file, sections, p, *FindKey("OriginPos"));
        if (m.RollerFlatIfInstall == 1)
            m.OriginPos = m.RollerFlatMode == 1 ? m.RollerFlat_RollerOriginPosX : m.RollerFlat_FlatOriginPosX;
    } else if (m.OriginPrintStyle == 1) {
        // Read from the file as a double because the MediaPos field is an integer and would lose
        // the fraction of a value such as 12.5.
        m.OriginPos = ClampDouble(file.GetDouble(sections.printer, "MediaPos"), 0.0, 99999999.0, 0.0);
    }
}

// The lamp has 30 segments: short lists are completed (switches off, powers at the lowest level 10)
// and the powers of those 30 raised to at least 10; a segment length too small to use becomes 15 mm.
void ApplyLampSegmentRule(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& s = p.MachineSettings.LampSegments;
    constexpr size_t kSegments = 30;
    constexpr int32_t kMinPower = 10;
    PadTo(s.SegUVSwitchList_L, kSegments, 0);
    PadTo(s.SegUVSwitchList_R, kSegments, 0);
    const std::pair<IntList*, const char*> powerLists[] = {{&s.SegUVPowerList_L, "SegUVPowerList_L"},
                                                           {&s.SegUVPowerList_R, "SegUVPowerList_R"}};
    for (auto [powers, name] : powerLists) {
        PadTo(*powers, kSegments, kMinPower);
        // The padding above makes these 30 indexes valid; entries beyond them are not checked.
        for (size_t i = 0; i < kSegments; ++i)
            if ((*powers)[i] < kMinPower) {
                LogReplacedValue(SettingsPlace(file, sections.list),
                                 std::string(name) + "[" + std::to_string(i) + "]", (*powers)[i],
                                 "10 and more", kMinPower);
                (*powers)[i] = kMinPower;
            }
    }
    if (s.SegUVOneSegLength < 0.5) {
        // A missing key also ends up at 15, but without a log entry, since no value of the file
        // was replaced.
        if (!file.GetString(sections.printer, "SegUVOneSegLength").empty())
            LogReplacedValue(SettingsPlace(file, sections.printer), "SegUVOneSegLength", s.SegUVOneSegLength,
                             "0.5 to 100", 15);
        s.SegUVOneSegLength = 15;
    }
}

} // namespace

std::string DefaultHotFolderPath() {
    return (platform::ProgramFolder() / "HotFolder").string();
}

void ApplyResolutionRule(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    const auto& list = p.PrintModeLists.ResolutionList;
    ReadKey(file, sections, p, *FindKey("Resolution"));
    // An empty list makes even 0 out of range, so the inner test keeps that case out of the log: 0
    // is merely replaced by 0.
    if (m.Resolution < 0 || m.Resolution >= static_cast<int>(list.size())) {
        if (m.Resolution != 0)
            LogReplacedValue(SettingsPlace(file, sections.printer), "Resolution", m.Resolution,
                             ListIndexes("ResolutionList", list.size()), 0);
        m.Resolution = 0;
    }
    // without any resolution the current one is 0 by 0
    m.CurResolutionX = 0;
    m.CurResolutionY = 0;
    // Resolution is a valid index by now if the list has entries; an empty list has nothing to
    // index.
    if (!list.empty())
        SplitResolution(list[static_cast<size_t>(m.Resolution)], m.CurResolutionX, m.CurResolutionY);
}

void ApplyPrintTypeRule(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    const auto& list = p.PrintModeLists.PrintTypeParamList;
    // Converted to int before the subtraction, so that an empty list gives -1 and not a huge
    // unsigned number. With three entries, last is 2 and a PrintTypeID of 5 becomes 2.
    int last = static_cast<int>(list.size()) - 1;
    // an empty list would give -1, which no user of the print type can take: keep 0 instead
    if (m.PrintTypeID > last && m.PrintTypeID != std::max(last, 0)) {
        LogReplacedValue(SettingsPlace(file, sections.printer), "PrintTypeID", m.PrintTypeID,
                         ListIndexes("PrintTypeParamList", list.size()), std::max(last, 0));
        m.PrintTypeID = std::max(last, 0);
    }
}

// Fewer than two presets count as none: a single entry is replaced by the default pair as well.
// Afterwards the list holds the texts and TightenPaperTable the separate fields of the same
// presets, index by index.
void ApplyTightenPaperRule(PrintParam& p) {
    auto& lists = p.PrintModeLists;
    if (lists.TightenPaperList.size() < 2)
        lists.TightenPaperList = {"0,2,30,30,30,30,0", "1,1,50,50,50,50,0"};
    // the table has room for a fixed number of presets; later entries are dropped
    if (lists.TightenPaperList.size() > lists.TightenPaperTable.size()) {
        LogSettingsFault("TightenPaperList: " + std::to_string(lists.TightenPaperList.size()) +
                         " presets, entries after the first " +
                         std::to_string(lists.TightenPaperTable.size()) + " ignored");
        // Keeps the loop below inside the fixed table.
        lists.TightenPaperList.resize(lists.TightenPaperTable.size());
    }
    for (size_t i = 0; i < lists.TightenPaperList.size(); ++i) {
        auto& fields = lists.TightenPaperTable[i];
        SplitToStringList(fields, lists.TightenPaperList[i], ",&");
        // The copy of the first seven fields below needs at least that many. An entry of three
        // fields gets four "0" added; one of nine is written back with seven, while its table row
        // keeps all nine.
        while (fields.size() < 7)
            fields.emplace_back("0");
        lists.TightenPaperList[i] = JoinStringList(StringList(fields.begin(), fields.begin() + 7), ",");
    }
}

void ApplyFeatherRule(PrintParam& p) {
    auto& f = p.MachineSettings.FeatherSetting;
    if (f.FeatherMode < 0 || f.FeatherMode > 2) // the key's own range has logged a value of the file
        f.FeatherMode = 0;
    // The count stays 4 even when the file lists more levels. Level 0 always has no lines, so a
    // list of 3, 8 becomes 0, 8, 0, 0; the padding must come first for an empty list.
    f.LineCount = 4;
    PadTo(f.FeatherLinesList, 4, 0);
    f.FeatherLinesList[0] = 0;
}

void ApplyReadRules(CIniFile& file, const PrinterSections& sections, PrintParam& p) {
    auto& m = p.MachineSettings;
    NoteVoltageTablesRead(p); // for the savers, which leave tables alone that were not read
    ApplyResolutionRule(file, sections, p);
    ApplyPrintTypeRule(file, sections, p);
    // Comparing with 0 rather than 1 also covers negative odd numbers, as -3 % 2 is -1 in C++.
    if (m.PrintVer % 2 != 0)
        m.UVLampCtrl = 1;
    ApplyPassCoverRule(file, sections, p); // before the white rules, on the file's IfPrintWhite
    // Needed before ApplyHeadRowRules, which reads the IfPrintWhite that this rule may clear.
    ApplyWhiteRules(file, sections, p);
    FillCurrentPrinter(sections, p);
    // The limit is raised when too small, never lowered: 400 with distances of 300 and 200 becomes
    // 500.
    m.MaxOrigin = std::max(m.MaxOrigin, m.HeadToSensorDist + m.MaxAccDist);
    ApplyHeadRowRules(p);
    ApplyOriginRule(file, sections, p);
    PadTo(m.Temperature, 8, 0);
    ApplyTightenPaperRule(p);
    ApplyHoriErrWorkingCopyRule(p);
    ApplyVerticalErrorRule(p);
    // The answer is held back so that the migration runs after ApplyFeatherRule has completed
    // FeatherLinesList.
    bool singleStepRow = ApplyStepFeatherRowsRule(p);
    ApplyFeatherRule(p);
    if (singleStepRow)
        ApplyStepRowMigrationRule(p);
    // Has to follow ApplyPrintTypeRule, which brings a PrintTypeID past the list back into it. It
    // works on the record from CurrentPrintParam, so p must be that record for its SpeedList to be
    // filled.
    SelectSpeedListForPrintType();
    ApplyTwoWhiteRowStyleRule(p);
    ApplyLampSegmentRule(file, sections, p);
}

} // namespace params
