#pragma once

// The calibration values in their file forms (the nested horizontal-error and step-table texts, the
// bidirectional values), their completion after a read, and the reading rules that join them with the
// head layout and the feather setting. The printer file and the calibration sets share these forms.

#include "params/printparam.h"
#include "params/textutil.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace params {

constexpr int kMinStepFeatherRows = 5;
// A step table holds feather rows x passes entries. The product is held to this many entries: feather
// rows beyond it are cut (logged), so no settings file can make the completion claim more than
// 16 tables x 128 KB. Real machines use a few hundred entries.
constexpr std::size_t kMaxStepTableEntries = 32768;
// With every list at most kMaxListEntries long, five rows of the longest pass list always fit.
static_assert(kMinStepFeatherRows * kMaxListEntries <= kMaxStepTableEntries);
constexpr int kWholeFlatEntries = 500;
// Per-head lists are completed to at most this many heads, so that a broken ColorNo or GroupNo cannot
// make a load claim gigabytes; real layouts stay far below it.
constexpr int kMaxCompletedHeads = 1024;

// The head count H that per-head lists are completed to.
int CompletedHeadCount(const PrintParam& record);
// The combinations C of speed and horizontal resolution that have horizontal errors (at most 15).
int StoredCombinationCount(const PrintParam& record);

// Horizontal-error table text: groups separated by "&", the values of a group by ",". Group g of the
// text fills group g of the table (groups past 15 are ignored) and is cut to `heads` values; a group
// past the list cap is logged under `key`.
void ReadHoriErrTable(HoriErrTable& table, std::string_view text, int heads, std::string_view key);
std::string FormatHoriErrTable(const HoriErrTable& table);
// Groups 0 to combinations - 1 (at most 14) completed with 0 to `heads` entries.
void CompleteHoriErrTable(HoriErrTable& table, int heads, int combinations);
// The working horizontal errors and the stored set of a bit depth (1 or 2) and test height (0 to 2),
// copied group by group for every non-empty working positive group, at most `limit` entries of a group
// and only where both groups have the entry: into the working tables, or with `store` into the stored
// set. False, with nothing copied, for any other bit depth or height.
bool CopyStoredHoriErrSet(CalibrationRecord& calibration, int bitsPerPixel, int heightIndex, size_t limit,
                          bool store);
// The stored set copied over the first `heads` entries of every non-empty working group.
bool LoadStoredHoriErrSet(CalibrationRecord& calibration, int bitsPerPixel, int heightIndex, int heads);

// Step table text: `rows` rows separated by "&", row f holding entries f x passes to f x passes +
// passes - 1 separated by ","; empty for no rows.
std::string FormatStepTable(const IntList& table, int rows, int passes);
// The feather rows completed to five: 0, 2b, 4b, 8b, 16b - 1 with b = trunc(groupNo x headHoleNo / 32).
void CompleteStepFeatherRows(IntList& rows, int groupNo, int headHoleNo);
// Every step table completed with 0 to `passes`, then to feather rows x `passes` entries; feather rows
// that would take the product past kMaxStepTableEntries are cut first (logged).
void CompleteStepTables(CalibrationRecord& calibration, int passes);
// The feather row whose line count is nearest to `lines`; the earliest of equally near rows, and 0
// when there are no rows.
size_t NearestFeatherRow(const IntList& rows, long long lines);
// Rows a and b exchanged in all sixteen step tables; tables that lack one of the rows are left as they
// are and make the result false. Nothing happens when `passes` is below 1.
bool ExchangeStepRows(CalibrationRecord& calibration, int passes, int rowA, int rowB);

// BidiErr text: values separated by "&" only, into entries 0 to 7; entries the text does not give keep
// their value. A text past the list cap is logged.
void ReadBidiErr(std::array<int32_t, 8>& bidi, std::string_view text);
std::string FormatBidiErr(const std::array<int32_t, 8>& bidi);

// Reading rules, in the order the reader runs them.
// The working horizontal errors taken from the stored set of BitsPerPixel and HoriTestHeightIndex.
void ApplyHoriErrWorkingCopyRule(PrintParam& record);
// VerErr and VerOffset completed to the head count.
void ApplyVerticalErrorRule(PrintParam& record);
// The feather rows and the step tables completed; true when the file gave no feather rows (an older
// file whose step tables hold a single row).
bool ApplyStepFeatherRowsRule(PrintParam& record);
// After the feather setting is read: the single row of an older file moves to the row of the feather
// line count it was calibrated with.
void ApplyStepRowMigrationRule(PrintParam& record);

} // namespace params
