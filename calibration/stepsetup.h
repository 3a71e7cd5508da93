#pragma once

// The two small dialogs behind the feed-step calibration: the five feather-line counts that are the
// second index of every step table, and the 500 feed corrections along the whole table.

#include <array>
#include <string>
#include <vector>

struct PrintParam;

namespace calibration {

inline constexpr int kFeatherLineEdits = 5;
inline constexpr int kWholeFlatSteps = 500;

// Half the nozzles of a colour row: HeadHoleNo x GroupNo / 2.
int FeatherLineLimit(const PrintParam& param);
// The counts the edits show: the list's first five, 0 for those the list lacks.
std::array<int, kFeatherLineEdits> ShownFeatherLines(const PrintParam& param);
// The refusal of a count above the limit, by the Language setting: Chinese for 0, else English.
std::string FeatherLinesRefusal(const PrintParam& param);
// The typed counts (an empty text is 0, else read as a decimal integer) into StepPass_FeatherLinesList,
// exactly five; the position of the first count above the limit instead, with nothing stored.
int StoreFeatherLines(PrintParam& param, const std::array<std::string, kFeatherLineEdits>& texts);

// A whole-table correction as the grid shows it: four decimals.
std::string WholeFlatText(double mm);
// The grid's texts into StepForWholeFlat (a text that is no number gives 0); entries past the list's end
// are neither read nor written.
void StoreWholeFlat(PrintParam& param, const std::vector<std::string>& texts);

} // namespace calibration
