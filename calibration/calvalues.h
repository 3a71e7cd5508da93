#pragma once

// The correction values the calibration dialog edits besides the horizontal panels: the feed step of a
// print mode (a pixel count and a fine value kept in twentieths of a feed pulse, shown in mm) and the
// eight vertical values V0 to V7 that stand for the heads of each group. The dialog only moves text in
// and out; what is shown and what is stored is decided here.

#include "params/textutil.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace calibration {

inline constexpr int kStepValueLimit = 120;
inline constexpr int kLayerModes = 5; // 0 plain, 1 to 4 the layering entries

// Entry of every step table for pass entry t and feather-line entry f, with `passes` entries of
// ToTalPassList.
constexpr int StepTableIndex(int totalPass, int featherLines, int passes) {
    return totalPass + featherLines * passes;
}

// Layer mode: 0 unless the layering check box is enabled and ticked, else the layering entry + 1.
int StepLayerMode(bool checkEnabled, bool ticked, int layeringEntry);
// The roller tables are in force (RollerFlatIfInstall 1 and RollerFlatMode 1).
bool UsesRollerTables(const PrintParam& param);
// The length of one feed pulse the fine value counts in: MmPerPulseS with the roller, else the adjusted
// Y pulse length.
double StepPulseLength(const PrintParam& param);

// The layering controls: the check box is offered when white is printed; the entry that follows
// WhiteHeadPrintStyle.
bool OffersLayering(const PrintParam& param);
int LayeringEntry(const PrintParam& param);
// The feed-step dialog's own entry: WhiteHeadPrintStyle 2 or 3 -> 1, 4 -> 2, 5 -> 3, any other -> 0.
int FeedStepLayeringEntry(const PrintParam& param);
// The feather-line entry of FeatherMode (0 when FeatherMode names no entry of FeatherLinesList).
int FeatherLinesEntry(const PrintParam& param);

// The value and fine table of layer mode m (roller or flat); both null for a mode past 4.
struct StepTablePair {
    IntList* value = nullptr;
    IntList* fine = nullptr;
};
StepTablePair StepTablesOf(PrintParam& param, int mode);

// The fine value in mm as the edit shows it: "%.4f", limited to -120..120; "0.0000" without a pulse
// length.
std::string FineText(int fine, double pulse);
// Twentieths of a pulse for `mm`: nearest with halves away from zero (flat), truncated (roller). None
// when there is no pulse length (0 or less) or the result leaves the stored range.
std::optional<int> FineFromMm(double mm, double pulse, bool roller);
// A decimal number as typed; none for anything else.
std::optional<double> ParseMm(const std::string& text);

// What the step group shows for entry `index` of layer mode `mode`; `loaded` false when the mode or the
// tables have no such entry (the edits keep what they hold).
struct StepView {
    bool loaded = false;
    int value = 0;
    std::string fineText;
};
StepView LoadStep(PrintParam& param, int index, int mode);

enum class StepStore { Stored, NoEntry, NoPulseLength, BadFineText };
// Apply's step store: WhiteStepCheckType = mode, the step and fine value into the tables of the mode
// (fine from `fineText` by the pulse length in force before the reference changes), and in flat mode
// the reference into AjustForMmPerPulseY. BadFineText (no number, or one past the stored range):
// nothing changes. NoPulseLength: everything but the fine value is stored.
StepStore StoreStep(PrintParam& param, int index, int mode, int value, const std::string& fineText,
                    int reference);

// One head row driven by a vertical value in every group.
struct VerticalLink {
    int row;
    int value; // 0 to 7
};
// The rows the vertical values drive for the printer's arrangement; a value linked to several rows is
// shown from the first of them.
std::vector<VerticalLink> VerticalLinks(const PrintParam& param);

// The vertical values shown, the working list first taken from VerErr (so heads no value drives keep
// their offset) and then written for every driven head.
std::array<int, 8> LoadVerticalValues(const PrintParam& param, std::vector<int>& workList,
                                      const std::array<int, 8>& current);
// The values into the working list for every driven head, then VerErr brought to GroupNo x ColorNo
// entries taking the driven heads from the working list.
void StoreVerticalValues(PrintParam& param, std::vector<int>& workList, const std::array<int, 8>& values);
// The same for the rows `links` names (each dialog has its own row table).
std::array<int, 8> LoadVerticalValues(const PrintParam& param, const std::vector<VerticalLink>& links,
                                      std::vector<int>& workList, const std::array<int, 8>& current);
void StoreVerticalValues(PrintParam& param, const std::vector<VerticalLink>& links,
                         std::vector<int>& workList, const std::array<int, 8>& values);

// The message of a copy to another speed or media: Chinese when the language is "CHS".
std::string CopyQuestion(const PrintParam& param, const std::string& source, const std::string& destination);

} // namespace calibration
