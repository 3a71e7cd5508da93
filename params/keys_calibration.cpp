// The calibration values: horizontal and vertical errors, bidirectional values and the step tables.
//
// The completions that need the head layout or the feather setting run as reading rules
// (calibration.h); the keys here complete only what depends on themselves and on earlier keys.

#include "params/calibration.h"
#include "params/keytable.h"
#include "params/settingslog.h"

namespace params {

namespace {

constexpr HoriErrTable CalibrationRecord::*kHoriErrTables[] = {
    &CalibrationRecord::HoriPositiveErr,        &CalibrationRecord::HoriNagetiveErr,
    &CalibrationRecord::HoriPositiveErr01,      &CalibrationRecord::HoriNagetiveErr01,
    &CalibrationRecord::HoriPositiveErr02,      &CalibrationRecord::HoriNagetiveErr02,
    &CalibrationRecord::HoriPositiveErr03,      &CalibrationRecord::HoriNagetiveErr03,
    &CalibrationRecord::HoriPositiveErr01_2bit, &CalibrationRecord::HoriNagetiveErr01_2bit,
    &CalibrationRecord::HoriPositiveErr02_2bit, &CalibrationRecord::HoriNagetiveErr02_2bit,
    &CalibrationRecord::HoriPositiveErr03_2bit, &CalibrationRecord::HoriNagetiveErr03_2bit,
};
// These are the key names in the settings file, so their spelling has to stay: a corrected name
// would no longer find the values in existing files.
constexpr const char* kHoriErrNames[] = {
    "HoriPositiveErr",        "HoriNagetiveErr",        "HoriPositiveErr01",      "HoriNagetiveErr01",
    "HoriPositiveErr02",      "HoriNagetiveErr02",      "HoriPositiveErr03",      "HoriNagetiveErr03",
    "HoriPositiveErr01_2bit", "HoriNagetiveErr01_2bit", "HoriPositiveErr02_2bit", "HoriNagetiveErr02_2bit",
    "HoriPositiveErr03_2bit", "HoriNagetiveErr03_2bit",
};
// In the order of StepTables().
constexpr const char* kStepTableNames[] = {
    "StepPass",       "StepPassMicro",       "StepPassRoller",       "StepPassMicroRoller",
    "StepPass_CW",    "StepPassMicro_CW",    "StepPassRoller_CW",    "StepPassMicroRoller_CW",
    "StepPass_CWC",   "StepPassMicro_CWC",   "StepPassRoller_CWC",   "StepPassMicroRoller_CWC",
    "StepPass_CWKWC", "StepPassMicro_CWKWC", "StepPassRoller_CWKWC", "StepPassMicroRoller_CWKWC",
};

CalibrationRecord& Cali(PrintParam& p) {
    return p.MachineSettings.Calibration;
}

// Needs the head layout in the record already, since both counts come from `p` and not from the
// file. Run earlier, it would size the table for the wrong number of heads.
template <int I> void ReadHoriErr(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    HoriErrTable& table = Cali(p).*kHoriErrTables[I];
    int heads = CompletedHeadCount(p);
    ReadHoriErrTable(table, file.GetString(s.list, kHoriErrNames[I]), heads, kHoriErrNames[I]);
    // Completion follows the parse because it works on the entries just read; the same `heads`
    // goes to both steps, so they agree on the table's size.
    CompleteHoriErrTable(table, heads, StoredCombinationCount(p));
}

template <int I> bool WriteHoriErr(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    return file.WriteString(s.list, kHoriErrNames[I], FormatHoriErrTable(Cali(p).*kHoriErrTables[I]));
}

template <int I> KeyDescriptor HoriErrKey() {
    // The index is a template argument, so each table gets its own pair of plain functions and the
    // descriptor needs no extra state to know its table.
    return CustomKey(kHoriErrNames[I], L, ReadHoriErr<I>, WriteHoriErr<I>);
}

template <int I> bool WriteStepTable(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    auto& c = Cali(p);
    // The table is stored flat, so its shape comes from two other lists: one row per feather line
    // count and one column per pass count. With 3 feather entries and 8 pass counts, 24 integers
    // are written as 3 rows of 8. Changing either list without reshaping the tables would shift
    // the values into other rows.
    int rows = static_cast<int>(c.StepPass_FeatherLinesList.size());
    int passes = static_cast<int>(p.PrintModeLists.ToTalPassList.size());
    return file.WriteString(s.list, kStepTableNames[I], FormatStepTable(*StepTables(c)[I], rows, passes));
}

// Read as a plain list of integers (completed by the feather-row rule), written as rows.
template <int I> KeyDescriptor StepTableKey(IntListRef field) {
    // The null reader keeps the normal list reading, and only the writer is replaced. Splitting at
    // both "," and "&" flattens the saved rows again, so the row length need not be known yet.
    return IntListKey(kStepTableNames[I], L, field, ",&")
        .MaxEntries(kMaxStepTableEntries)
        .Custom(nullptr, WriteStepTable<I>);
}

void ReadHeightLabels(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    auto& labels = Cali(p).HoriTestHeightList;
    SplitSettingsList(labels, file.GetString(s.list, "HoriTestHeightList"), "&", "HoriTestHeightList");
    // HoriTestHeightIndex runs from 0 to 2, so exactly three labels are needed. A missing, shorter
    // or longer list is replaced as a whole; two valid labels are not kept.
    if (labels.size() != 3)
        labels = {"1mm", "2mm", "3mm"};
}

void ReadWholeFlat(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    auto& table = Cali(p).StepForWholeFlat;
    SplitSettingsList(table, file.GetString(s.list, "StepForWholeFlat"), ",&", "StepForWholeFlat");
    // Only pads: a short or empty list gets zeros up to kWholeFlatEntries, so those indexes can be
    // read without a size check. A longer list keeps its extra entries.
    if (table.size() < static_cast<size_t>(kWholeFlatEntries))
        table.resize(kWholeFlatEntries, 0.0);
}

void ReadBidi(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    ReadBidiErr(Cali(p).BidiErr, file.GetString(s.list, "BidiErr "));
}

// Returns the result of WriteString, as the other writers here do, so a failed write reaches the
// caller.
bool WriteBidi(CIniFile& file, const PrinterSections& s, PrintParam& p) {
    return file.WriteString(s.list, "BidiErr", FormatBidiErr(Cali(p).BidiErr));
}

} // namespace

// Order matters where a key builds on earlier ones. In a StepTableKey row the index and the field
// must name the same table: reading goes through the field, but writing goes through StepTables()
// and kStepTableNames at that index. A mismatch would load one table and save another under its
// key.
std::span<const KeyDescriptor> CalibrationKeys() {
    static const KeyDescriptor keys[] = {
        IntKey("HoriTestType", P, FIELD(MachineSettings.Calibration.HoriTestType), 0, 0, 1, 1)
            .SavedBy(kSaveDaily),
        IntKey("HoriTestHeightIndex", P, FIELD(MachineSettings.Calibration.HoriTestHeightIndex), 0, 0, 2, 0)
            .SavedBy(kSaveDaily),
        HoriErrKey<0>().SavedBy(kSaveDaily),
        HoriErrKey<1>().SavedBy(kSaveDaily),
        TextListKey("HoriTestHeightList", L, FIELD(MachineSettings.Calibration.HoriTestHeightList), "&")
            .Custom(ReadHeightLabels, nullptr)
            .SavedBy(kSaveDaily),
        HoriErrKey<2>().SavedBy(kSaveDaily),
        HoriErrKey<3>().SavedBy(kSaveDaily),
        HoriErrKey<4>().SavedBy(kSaveDaily),
        HoriErrKey<5>().SavedBy(kSaveDaily),
        HoriErrKey<6>().SavedBy(kSaveDaily),
        HoriErrKey<7>().SavedBy(kSaveDaily),
        HoriErrKey<8>().SavedBy(kSaveDaily),
        HoriErrKey<9>().SavedBy(kSaveDaily),
        HoriErrKey<10>().SavedBy(kSaveDaily),
        HoriErrKey<11>().SavedBy(kSaveDaily),
        HoriErrKey<12>().SavedBy(kSaveDaily),
        HoriErrKey<13>().SavedBy(kSaveDaily),
        IntListKey("VerErr", L, FIELD(MachineSettings.Calibration.VerErr), ",&").SavedBy(kSaveDaily),
        IntListKey("VerOffset", L, FIELD(MachineSettings.Calibration.VerOffset), ",&").SavedBy(kSaveList),
        IntListKey("StepPass_FeatherLinesList", L,
                   FIELD(MachineSettings.Calibration.StepPass_FeatherLinesList), ",&")
            .SavedBy(kSaveDaily),
        StepTableKey<0>(FIELD(MachineSettings.Calibration.StepPass)).SavedBy(kSaveDaily),
        StepTableKey<1>(FIELD(MachineSettings.Calibration.StepPassMicro)).SavedBy(kSaveDaily),
        StepTableKey<2>(FIELD(MachineSettings.Calibration.StepPassRoller)).SavedBy(kSaveDaily),
        StepTableKey<3>(FIELD(MachineSettings.Calibration.StepPassMicroRoller)).SavedBy(kSaveDaily),
        RealListKey("StepForWholeFlat", L, FIELD(MachineSettings.Calibration.StepForWholeFlat), ",&")
            .Custom(ReadWholeFlat, nullptr)
            .SavedBy(kSaveDaily),
        IntKey("WhiteStepCheckType", P, FIELD(MachineSettings.Calibration.WhiteStepCheckType), 0, 0, 4, 0)
            .SavedBy(kSaveDaily),
        StepTableKey<4>(FIELD(MachineSettings.Calibration.StepPass_CW)).SavedBy(kSaveDaily),
        StepTableKey<5>(FIELD(MachineSettings.Calibration.StepPassMicro_CW)).SavedBy(kSaveDaily),
        StepTableKey<6>(FIELD(MachineSettings.Calibration.StepPassRoller_CW)).SavedBy(kSaveDaily),
        StepTableKey<7>(FIELD(MachineSettings.Calibration.StepPassMicroRoller_CW)).SavedBy(kSaveDaily),
        StepTableKey<8>(FIELD(MachineSettings.Calibration.StepPass_CWC)).SavedBy(kSaveDaily),
        StepTableKey<9>(FIELD(MachineSettings.Calibration.StepPassMicro_CWC)).SavedBy(kSaveDaily),
        StepTableKey<10>(FIELD(MachineSettings.Calibration.StepPassRoller_CWC)).SavedBy(kSaveDaily),
        StepTableKey<11>(FIELD(MachineSettings.Calibration.StepPassMicroRoller_CWC)).SavedBy(kSaveDaily),
        StepTableKey<12>(FIELD(MachineSettings.Calibration.StepPass_CWKWC)).SavedBy(kSaveDaily),
        StepTableKey<13>(FIELD(MachineSettings.Calibration.StepPassMicro_CWKWC)).SavedBy(kSaveDaily),
        StepTableKey<14>(FIELD(MachineSettings.Calibration.StepPassRoller_CWKWC)).SavedBy(kSaveDaily),
        StepTableKey<15>(FIELD(MachineSettings.Calibration.StepPassMicroRoller_CWKWC)).SavedBy(kSaveDaily),
        CustomKey("BidiErr ", L, ReadBidi, WriteBidi).SavedBy(kSaveDaily),
    };
    return keys;
}

} // namespace params
