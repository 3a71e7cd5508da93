// The edge, front beam, voltage and ink keys.

#include "params/keytable.h"
#include "params/settingslog.h"
#include "params/voltageink.h"

#include <algorithm>

namespace params {

namespace {

// ColorNo and GroupNo each pass up to 99999999; a product past any machine's heads is a broken file
// and must not size the per-head lists.
constexpr long long kMaxHeads = 1024;

// These names are constants because each is used twice or more: in the key table and in the custom
// functions that fetch the text or report a fault. A literal changed in only one place would make
// the row and its reader refer to different keys.
const char* const kVoltage = "Voltage";
const char* const kVoltageLowA = "VoltageLowA";
const char* const kVoltageLowB = "VoltageLowB";
const char* const kVoltCorrectionValue = "VoltCorrectionValue";
// This key has both a custom reader and a custom writer, so the name must be the same in three
// places: the table row, the lookup and the write.
const char* const kVCVForInkList = "VCVForInkList";

// Shortens the path to the voltage record for code that changes it. It needs a non-const
// PrintParam, so the functions that take a const record spell out the path themselves.
VoltageAndInkRecord& Voltages(PrintParam& p) {
    return p.MachineSettings.VoltageAndInk;
}

// Gives the number of heads that the per-head lists are sized for, always between 0 and kMaxHeads.
// With ColorNo 8 and GroupNo 4 it returns 32; with 2000 and 3 the product 6000 is logged and 1024
// returned. ColorNo and GroupNo come from the head arrangement keys, so those must already be in
// the record when a voltage list is read. The key is used only in the log text, to show which list
// was affected.
size_t HeadCount(const PrintParam& p, const char* key) {
    const auto& h = p.MachineSettings.HeadArrangement;
    // The cast comes before the multiplication so that it is done in long long. Two counts of
    // 99999999 give 9999999800000001, far beyond a 32-bit int but well within 64 bits.
    long long heads = static_cast<long long>(h.ColorNo) * h.GroupNo;
    // Exactly 1024 heads pass without a log entry; the limit applies from 1025 on.
    if (heads > kMaxHeads) {
        LogSettingsFault(std::string(key) + ": ColorNo x GroupNo gives " + FormatInt(heads) +
                         " heads; the list is sized for " + FormatInt(kMaxHeads));
        heads = kMaxHeads;
    }
    // A negative product must become 0 before the conversion: -4 turned straight into size_t would
    // be an enormous list size.
    return static_cast<size_t>(std::max(heads, 0LL));
}

// Decides from PrintVer whether the voltage range and tables are read, so PrintVer must be in the
// record before these rows are reached. Version 3 is the first that counts.
bool ReadsVoltageTables(const PrintParam& p) {
    return p.MachineSettings.PrintVer >= 3;
}

// Writing asks the flag set at load time and not PrintVer. If PrintVer goes from 2 to 3 after
// loading, the tables in memory never came from the file, and testing PrintVer here would write
// them over the file's values.
bool VoltageTablesWereRead(const PrintParam& p) {
    return p.MachineSettings.VoltageAndInk.VoltageTablesRead;
}

// Exactly one value per head, split at "&" only: "12,5" is the one value 12.
void ReadHeadVoltages(CIniFile& file, const PrinterSections& s, PrintParam& p, const char* key,
                      IntList& list) {
    SplitSettingsList(list, file.GetString(s.list, key), "&", key);
    // The resize both pads and cuts. For 32 heads, 30 values gain two zeros and 40 values lose the
    // last eight; with 0 heads the list ends up empty.
    list.resize(HeadCount(p, key), 0);
}

// A row's custom reader gets no key name or target list, so this function and the two for the low
// voltages each supply their own pair to the shared ReadHeadVoltages.
void ReadVoltage(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    ReadHeadVoltages(file, s, p, kVoltage, Voltages(p).Voltage);
}
void ReadVoltageLowA(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    ReadHeadVoltages(file, s, p, kVoltageLowA, Voltages(p).VoltageLowA);
}
void ReadVoltageLowB(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    ReadHeadVoltages(file, s, p, kVoltageLowB, Voltages(p).VoltageLowB);
}

// Heads without a factor get 1 (no correction); surplus factors stay.
void ReadVoltCorrection(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    auto& list = Voltages(p).VoltCorrectionValue;
    // Both "," and "&" separate factors here, unlike in the head voltages: "1.02,0.98" gives two
    // factors.
    SplitSettingsList(list, file.GetString(s.list, kVoltCorrectionValue), ",&", kVoltCorrectionValue);
    size_t heads = HeadCount(p, kVoltCorrectionValue);
    // The size test matters because a bare resize would also cut a longer list. Four factors for
    // six heads gain two of 1.0, while eight factors for six heads stay eight.
    if (list.size() < heads)
        list.resize(heads, 1.0);
}

// Groups of ColorNo + 2 values, one group per ink type: a factor per colour row, then the voltage and
// the low-voltage offset. The last group may be short.
void ReadInkVoltageCorrections(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    auto& groups = Voltages(p).VCVForInkList;
    // Groups are emptied one by one while their number stays fixed. Without this, values from an
    // earlier load would stay in groups the file doesn't fill, and new values would be appended
    // after them.
    for (auto& group : groups)
        group.clear();
    DoubleList values;
    SplitSettingsList(values, file.GetString(s.list, kVCVForInkList), ",&", kVCVForInkList);
    // With ColorNo 4 a group has 6 values, so 14 values fill two groups and leave 2 in the third.
    // A negative ColorNo counts as 0, and the added 2 keeps the size from ever being zero, which
    // the division below relies on.
    const size_t groupSize = static_cast<size_t>(std::max(p.MachineSettings.HeadArrangement.ColorNo, 0)) + 2;
    // Capping the count at the room in all groups keeps i / groupSize below the number of groups,
    // so the loop can index without a check of its own.
    const size_t kept = std::min(values.size(), groupSize * groups.size());
    // With a group size of 6, value 7 goes to group 1 and becomes its second entry.
    for (size_t i = 0; i < kept; ++i)
        groups[i / groupSize].push_back(values[i]);
    if (kept < values.size())
        LogSettingsFault(std::string(kVCVForInkList) + ": more than " + FormatInt(kVcvInkGroups) +
                         " ink types; the values past the last group are ignored");
}

// The groups one after the other, as the reader splits them again.
bool WriteInkVoltageCorrections(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    DoubleList values;
    // The text holds no mark between groups, so every group before the last filled one must be
    // complete. If a group of 6 held only 5 values, the next group's first value would be read
    // back as its sixth, and all later ones would shift too.
    for (const auto& group : Voltages(p).VCVForInkList)
        values.insert(values.end(), group.begin(), group.end());
    return file.WriteString(s.list, kVCVForInkList, JoinDoubleList(values, "&", 4));
}

} // namespace

// Finds the correction group for the record's current ink type, or returns null when there is
// none. InkType counts from 1, so 3 selects index 2, and 0 selects nothing. A result that isn't
// null can still be an empty or short list if the file held too few values, so callers must check
// its size too. The pointer refers into the record and must not outlive it.
const DoubleList* InkTypeVoltageCorrections(const PrintParam& record) {
    const auto& v = record.MachineSettings.VoltageAndInk;
    // The upper test is needed although the InkType key has limits: its row allows values up to
    // 100, whatever the number of groups.
    if (v.InkType < 1 || v.InkType > static_cast<int>(v.VCVForInkList.size()))
        return nullptr;
    return &v.VCVForInkList[static_cast<size_t>(v.InkType - 1)];
}

// Stores whether the PrintVer in the record at this moment lets the voltage tables be read. The
// five conditional rows are written only if this flag is set, so call it while PrintVer still has
// the value used for reading them.
void NoteVoltageTablesRead(PrintParam& record) {
    Voltages(record).VoltageTablesRead = ReadsVoltageTables(record);
}

// Describes the edge, typesetting, beam, voltage and ink keys, and attaches the functions above to
// the rows that need more than plain conversion. When gates reading by version, WriteWhen gates
// writing by the flag from NoteVoltageTablesRead, and the custom readers fit the lists to the head
// count. The correction lists carry no version condition and are handled for all machines.
// InkTypeList and VCVForInkList name no save group. For the AdjustLeft and AdjustRight rows
// negative values down to -10000 are valid, and TypesetStyle allows -1.
std::span<const KeyDescriptor> EdgeBeamVoltageInkKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("IfEdge", P, FIELD(MachineSettings.IfEdge), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("AutoEdgeBeforePrint", P, FIELD(MachineSettings.AutoEdgeBeforePrint), 0, 0, 1, 0)
            .SavedBy(kSaveDaily),
        IntKey("EdgeRefuseWidth", P, FIELD(MachineSettings.EdgeRefuseWidth), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("OverWidthPrintStyle", P, FIELD(MachineSettings.OverWidthPrintStyle), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("IfSlope", P, FIELD(MachineSettings.IfSlope), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("SlopeRefuseWidth", P, FIELD(MachineSettings.SlopeRefuseWidth), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("SlopeLength", P, FIELD(MachineSettings.SlopeLength), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("IfTypeset", P, FIELD(MachineSettings.IfTypeset), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("TypesetStyle", P, FIELD(MachineSettings.TypesetStyle), 0, -1, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("CustomRigthMargin", P, FIELD(MachineSettings.CustomRigthMargin), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("AdjustLeft", P, FIELD(MachineSettings.AdjustLeft), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustRight", P, FIELD(MachineSettings.AdjustRight), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustLeft2", P, FIELD(MachineSettings.AdjustLeft2), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustRight2", P, FIELD(MachineSettings.AdjustRight2), 0, -10000, 10000, 0)
            .SavedBy(kSaveDaily),
        IntKey("AdjustLeft3", P, FIELD(MachineSettings.AdjustLeft3), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustRight3", P, FIELD(MachineSettings.AdjustRight3), 0, -10000, 10000, 0)
            .SavedBy(kSaveDaily),
        IntKey("AdjustLeft4", P, FIELD(MachineSettings.AdjustLeft4), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustRight4", P, FIELD(MachineSettings.AdjustRight4), 0, -10000, 10000, 0)
            .SavedBy(kSaveDaily),
        IntKey("AdjustLeft5", P, FIELD(MachineSettings.AdjustLeft5), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustRight5", P, FIELD(MachineSettings.AdjustRight5), 0, -10000, 10000, 0)
            .SavedBy(kSaveDaily),
        IntKey("AdjustLeft6", P, FIELD(MachineSettings.AdjustLeft6), 0, -10000, 10000, 0).SavedBy(kSaveDaily),
        IntKey("AdjustRight6", P, FIELD(MachineSettings.AdjustRight6), 0, -10000, 10000, 0)
            .SavedBy(kSaveDaily),
        RealKey("MmPerPulseBeam", P, FIELD(MachineSettings.MmPerPulseBeam), 0, 0, 99999999, 0)
            .Fixed(10)
            .SavedBy(kSaveMachine),
        IntKey("HeightBetweenWheelAndFlat", P, FIELD(MachineSettings.HeightBetweenWheelAndFlat), 0, 0,
               99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("MediaPly", P, FIELD(MachineSettings.MediaPly), 0, 0, 99999999, 0).SavedBy(kSaveDaily),
        IntKey("IfAutoControl", P, FIELD(MachineSettings.IfAutoControl), 0, 0, 1, 0).SavedBy(kSaveDaily),
        IntKey("DisBetweenBeamAndMedia", P, FIELD(MachineSettings.DisBetweenBeamAndMedia), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        IntKey("DisBeforePrint", P, FIELD(MachineSettings.DisBeforePrint), 0, 0, 99999999, 0)
            .SavedBy(kSaveDaily),
        // older machines keep no voltage range or tables: not read then, and not written over the file's
        IntKey("MinJetVoltageVal", P, FIELD(MachineSettings.VoltageAndInk.MinJetVoltageVal), 0, 0, 99, 0)
            .When(ReadsVoltageTables)
            .WriteWhen(VoltageTablesWereRead)
            .SavedBy(kSaveDaily),
        IntKey("MaxJetVoltageVal", P, FIELD(MachineSettings.VoltageAndInk.MaxJetVoltageVal), 0, 0, 99, 0)
            .When(ReadsVoltageTables)
            .WriteWhen(VoltageTablesWereRead)
            .SavedBy(kSaveDaily),
        IntListKey(kVoltage, L, FIELD(MachineSettings.VoltageAndInk.Voltage), "&")
            .Custom(ReadVoltage, nullptr)
            .When(ReadsVoltageTables)
            .WriteWhen(VoltageTablesWereRead)
            .SavedBy(kSaveDaily),
        IntListKey("VoltBit", L, FIELD(MachineSettings.VoltageAndInk.VoltBit), ",&").SavedBy(kSaveList),
        RealListKey(kVoltCorrectionValue, L, FIELD(MachineSettings.VoltageAndInk.VoltCorrectionValue), ",&")
            .Custom(ReadVoltCorrection, nullptr)
            .SavedBy(kSaveList),
        TextListKey("InkTypeList", L, FIELD(MachineSettings.VoltageAndInk.InkTypeList), "&"),
        CustomKey(kVCVForInkList, L, ReadInkVoltageCorrections, WriteInkVoltageCorrections),
        IntKey("InkType", L, FIELD(MachineSettings.VoltageAndInk.InkType), 0, 0, 100, 0).SavedBy(kSaveDaily),
        IntListKey(kVoltageLowA, L, FIELD(MachineSettings.VoltageAndInk.VoltageLowA), "&")
            .Custom(ReadVoltageLowA, nullptr)
            .When(ReadsVoltageTables)
            .WriteWhen(VoltageTablesWereRead)
            .SavedBy(kSaveDaily),
        IntListKey(kVoltageLowB, L, FIELD(MachineSettings.VoltageAndInk.VoltageLowB), "&")
            .Custom(ReadVoltageLowB, nullptr)
            .When(ReadsVoltageTables)
            .WriteWhen(VoltageTablesWereRead)
            .SavedBy(kSaveDaily),
    };
    return keys;
}

} // namespace params
