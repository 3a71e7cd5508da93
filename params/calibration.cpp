/*
 * Converts calibration tables to and from settings text and brings them to the sizes that the head
 * and pass counts call for. Horizontal errors are kept as groups of per-head values, with one
 * working set that is copied from or to a stored set for each bit depth and test height. Step
 * tables are flat lists, one row per feather row and one column per pass. Missing entries are
 * filled with zeros and existing values stay. The feather rows have to be completed before the
 * step tables, whose size depends on them, and both before rows are exchanged.
 */
#include "params/calibration.h"

#include "params/headlayout.h"
#include "params/settingslog.h"
#include "params/textutil.h"
#include "platform/saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace params {

namespace {

// Only lengthens: a list that is already longer keeps its extra entries.
void PadTo(IntList& list, size_t size) {
    if (list.size() < size)
        list.resize(size, 0);
}

// The step tables have one column for each entry of this list.
int PassCount(const PrintParam& p) {
    return static_cast<int>(p.PrintModeLists.ToTalPassList.size());
}

// The stored set of a bit depth and test height: its positive and negative tables.
std::pair<HoriErrTable*, HoriErrTable*> StoredHoriErrSet(CalibrationRecord& c, int bitsPerPixel,
                                                         int heightIndex) {
    // The pointers lead into `c` itself, so writing through them changes the record, and they are
    // valid only as long as it lives.
    std::pair<HoriErrTable*, HoriErrTable*> oneBit[] = {{&c.HoriPositiveErr01, &c.HoriNagetiveErr01},
                                                        {&c.HoriPositiveErr02, &c.HoriNagetiveErr02},
                                                        {&c.HoriPositiveErr03, &c.HoriNagetiveErr03}};
    std::pair<HoriErrTable*, HoriErrTable*> twoBit[] = {
        {&c.HoriPositiveErr01_2bit, &c.HoriNagetiveErr01_2bit},
        {&c.HoriPositiveErr02_2bit, &c.HoriNagetiveErr02_2bit},
        {&c.HoriPositiveErr03_2bit, &c.HoriNagetiveErr03_2bit}};
    // Both pointers are null together, so a caller needs to test only one of them.
    if (heightIndex < 0 || heightIndex > 2 || (bitsPerPixel != 1 && bitsPerPixel != 2))
        return {nullptr, nullptr};
    return bitsPerPixel == 1 ? oneBit[heightIndex] : twoBit[heightIndex];
}

// The first `count` entries of `to` replaced by those of `from`, as far as both have entries.
void CopyLeading(IntList& to, const IntList& from, size_t count) {
    // Never changes a list's length. With 4 entries in `to`, 6 in `from` and a count of 8, only 4
    // are copied.
    size_t n = std::min({to.size(), from.size(), count});
    std::copy_n(from.begin(), n, to.begin());
}

} // namespace

int CompletedHeadCount(const PrintParam& p) {
    return std::min(GetHeadCount(p), kMaxCompletedHeads);
}

int StoredCombinationCount(const PrintParam& p) {
    return std::min(GetSpeedResolutionCombinations(p), kHoriErrCombinations);
}

// The groups are cleared first, so one that the text lacks ends up empty. With 2 heads, "1,2&3"
// gives 1,2 in the first group, 3 in the second and nothing in the rest. Text beyond the last
// group is ignored.
void ReadHoriErrTable(HoriErrTable& table, std::string_view text, int heads, std::string_view key) {
    for (auto& group : table)
        group.clear();
    // the "&" boundaries place the values: a short group is not filled up from the next one
    size_t start = 0;
    for (auto& group : table) {
        // After a closing "&", start equals the text's length. find and substr both accept that,
        // and the next group is read from an empty text.
        size_t end = text.find('&', start);
        SplitSettingsList(group, text.substr(start, end == std::string_view::npos ? end : end - start), ",",
                          key);
        // Values beyond the head count are dropped. A negative count is treated as 0 and empties
        // the group.
        if (group.size() > static_cast<size_t>(std::max(heads, 0)))
            group.resize(static_cast<size_t>(std::max(heads, 0)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

std::string FormatHoriErrTable(const HoriErrTable& table) {
    std::string out;
    for (size_t k = 0; k < table.size(); ++k) {
        // Separators are written around empty groups too, so ReadHoriErrTable finds each group in
        // its place again.
        if (k)
            out += '&';
        out += JoinIntList(table[k], ",");
    }
    return out;
}

void CompleteHoriErrTable(HoriErrTable& table, int heads, int combinations) {
    // Only groups in use are padded, and the cap keeps k inside the table. A negative count pads
    // none.
    int groups = std::min(combinations, kHoriErrCombinations);
    for (int k = 0; k < groups; ++k)
        PadTo(table[static_cast<size_t>(k)], static_cast<size_t>(std::max(heads, 0)));
}

// `store` sets the direction: true copies the working set into the stored one, false the other
// way. The result says whether such a stored set exists, not whether any value was copied.
bool CopyStoredHoriErrSet(CalibrationRecord& c, int bitsPerPixel, int heightIndex, size_t limit, bool store) {
    auto [positive, negative] = StoredHoriErrSet(c, bitsPerPixel, heightIndex);
    if (!positive)
        return false;
    for (size_t k = 0; k < c.HoriPositiveErr.size(); ++k) {
        // An empty working group is left out in both directions, so storing it can't overwrite
        // stored values.
        if (c.HoriPositiveErr[k].empty())
            continue;
        // The length comes from the positive working list. With a limit of 8, 6 working and 4
        // stored entries, loading replaces the first 4 and leaves the other 2 as they were.
        size_t n = std::min(limit, c.HoriPositiveErr[k].size());
        if (store) {
            CopyLeading((*positive)[k], c.HoriPositiveErr[k], n);
            CopyLeading((*negative)[k], c.HoriNagetiveErr[k], n);
        } else {
            CopyLeading(c.HoriPositiveErr[k], (*positive)[k], n);
            CopyLeading(c.HoriNagetiveErr[k], (*negative)[k], n);
        }
    }
    return true;
}

bool LoadStoredHoriErrSet(CalibrationRecord& c, int bitsPerPixel, int heightIndex, int heads) {
    return CopyStoredHoriErrSet(c, bitsPerPixel, heightIndex, static_cast<size_t>(std::max(heads, 0)), false);
}

std::string FormatStepTable(const IntList& table, int rows, int passes) {
    std::string out;
    for (int f = 0; f < rows; ++f) {
        if (f)
            out += '&';
        for (int i = 0; i < passes; ++i) {
            size_t index = static_cast<size_t>(f) * static_cast<size_t>(passes) + static_cast<size_t>(i);
            // Ends only the current row. A table of 6 values with 3 rows of 4 passes is written as
            // 4 values, 2 values and an empty row, with both "&" in place.
            if (index >= table.size())
                break;
            if (i)
                out += ',';
            out += FormatInt(table[index]);
        }
    }
    return out;
}

// Appends only the rows that are missing. With groupNo 2 and headHoleNo 1280, b is 2560 / 32 = 80,
// and an empty list is filled with 0, 160, 320, 640 and, from index 4 on, 1279. The product is
// formed in double so that it can't overflow int.
void CompleteStepFeatherRows(IntList& rows, int groupNo, int headHoleNo) {
    double b = std::trunc(static_cast<double>(groupNo) * headHoleNo / 32.0);
    while (rows.size() < static_cast<size_t>(kMinStepFeatherRows)) {
        size_t i = rows.size();
        double v = i == 0 ? 0 : i < 4 ? std::ldexp(b, static_cast<int>(i)) : 16 * b - 1;
        rows.push_back(platform::Saturate32(v));
    }
}

void CompleteStepTables(CalibrationRecord& c, int passes) {
    size_t p = std::min(static_cast<size_t>(std::max(passes, 0)), kMaxListEntries);
    auto& featherRows = c.StepPass_FeatherLinesList;
    // Dividing the limit by p avoids a product of rows and passes that could overflow.
    if (p > 0 && featherRows.size() > kMaxStepTableEntries / p) {
        // The lower bound matches CompleteStepFeatherRows. Once that has run, the list is at least
        // this long, so the resize below can only shorten it.
        const size_t kept = std::max(kMaxStepTableEntries / p, static_cast<size_t>(kMinStepFeatherRows));
        LogSettingsFault("StepPass_FeatherLinesList: " + std::to_string(featherRows.size()) + " rows x " +
                         std::to_string(p) + " passes exceed " + std::to_string(kMaxStepTableEntries) +
                         " step table entries; only the first " + std::to_string(kept) + " rows are kept");
        featherRows.resize(kept);
    }
    size_t rows = featherRows.size();
    for (IntList* table : StepTables(c)) {
        // Gives each table one full row even when there are no feather rows, where the next line
        // would add nothing.
        PadTo(*table, p);
        PadTo(*table, rows * p);
    }
}

// On a tie the earlier row wins: for rows 0, 160, 320 and 240 lines, both 160 and 320 are 80 away
// and index 1 is returned. An empty list also gives 0, so the caller has to rule that out.
size_t NearestFeatherRow(const IntList& rows, long long lines) {
    size_t nearest = 0;
    for (size_t r = 1; r < rows.size(); ++r)
        if (std::llabs(rows[r] - lines) < std::llabs(rows[nearest] - lines))
            nearest = r;
    return nearest;
}

// With no passes there is nothing to exchange, which counts as success.
bool ExchangeStepRows(CalibrationRecord& c, int passes, int rowA, int rowB) {
    if (passes < 1)
        return true;
    if (rowA < 0 || rowB < 0)
        return false;
    size_t p = static_cast<size_t>(passes);
    size_t a = static_cast<size_t>(rowA) * p, b = static_cast<size_t>(rowB) * p;
    bool ok = true;
    for (IntList* table : StepTables(c)) {
        // With 4 passes, rows 0 and 2 start at 0 and 8, so a table needs 12 entries. A shorter one
        // is skipped while the others are still exchanged, so false can mean that only some tables
        // changed.
        if (std::max(a, b) + p > table->size()) {
            ok = false;
            continue;
        }
        std::swap_ranges(table->begin() + static_cast<std::ptrdiff_t>(a),
                         table->begin() + static_cast<std::ptrdiff_t>(a + p),
                         table->begin() + static_cast<std::ptrdiff_t>(b));
    }
    return ok;
}

void ReadBidiErr(std::array<int32_t, 8>& bidi, std::string_view text) {
    IntList values;
    SplitSettingsList(values, text, "&", "BidiErr");
    // Values past the eighth are ignored, and a short text leaves the remaining entries as they
    // were.
    std::copy_n(values.begin(), std::min(values.size(), bidi.size()), bidi.begin());
}

std::string FormatBidiErr(const std::array<int32_t, 8>& bidi) {
    return JoinIntList(IntList(bidi.begin(), bidi.end()), "&");
}

// Replaces working values with the stored set for the current bit depth and test height. If there
// is no such set, the working copy stays. Nothing is lengthened here, so both sets must already
// have their full size.
void ApplyHoriErrWorkingCopyRule(PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    LoadStoredHoriErrSet(c, p.MachineSettings.BitsPerPixel, c.HoriTestHeightIndex, CompletedHeadCount(p));
}

void ApplyVerticalErrorRule(PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    int heads = CompletedHeadCount(p);
    // True only when the cap in CompletedHeadCount took effect. The lists are then padded for the
    // capped number of heads.
    if (heads < GetHeadCount(p))
        LogSettingsFault("ColorNo x GroupNo = " + std::to_string(GetHeadCount(p)) +
                         " heads: per-head calibration lists completed to " + std::to_string(heads) +
                         " only");
    PadTo(c.VerErr, static_cast<size_t>(heads));
    PadTo(c.VerOffset, static_cast<size_t>(heads));
}

bool ApplyStepFeatherRowsRule(PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    const auto& h = p.MachineSettings.HeadArrangement;
    // Noted before the rows are filled in, since afterwards the list no longer shows that it was
    // empty.
    bool noRows = c.StepPass_FeatherLinesList.empty();
    CompleteStepFeatherRows(c.StepPass_FeatherLinesList, h.GroupNo, h.HeadHoleNo);
    CompleteStepTables(c, PassCount(p));
    return noRows;
}

// Moves the step values of the feather row nearest to the configured line count into row 0. Only
// the step tables change, not the list of feather rows, so a second call would find the same row
// and swap the values back.
void ApplyStepRowMigrationRule(PrintParam& p) {
    auto& c = p.MachineSettings.Calibration;
    const auto& feather = p.MachineSettings.FeatherSetting;
    int mode = feather.FeatherMode;
    if (mode < 0 || static_cast<size_t>(mode) >= feather.FeatherLinesList.size())
        return;
    long long lines = feather.FeatherLinesList[static_cast<size_t>(mode)];
    if (lines == 0 || c.StepPass_FeatherLinesList.empty())
        return;
    // With rows 0, 160, 320, 640, 1279 and 600 lines, the nearest is 640 at index 3, so rows 0 and
    // 3 are exchanged.
    size_t nearest = NearestFeatherRow(c.StepPass_FeatherLinesList, lines);
    if (nearest != 0)
        ExchangeStepRows(c, PassCount(p), 0, static_cast<int>(nearest));
}

} // namespace params
