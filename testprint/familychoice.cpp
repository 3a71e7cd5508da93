/*
 * Decides which family of test patterns prints on the machine's head layout and builds the job for
 * it. MakeTestJob is the path through: it settles the test code and the bits a dot, has FactsOf
 * boil the parameters down to the facts the rules ask about, lets ChooseTestFamily take the first
 * matching row of kRules, and has MakeTestFactory build that family's factory. A job comes out
 * only when the factory exists and accepts the code. The table is constant and nothing here keeps
 * state between calls; ApplyStepCheckSettings stands apart and writes the feed-step choices into
 * the parameters.
 */
#include "testprint/familychoice.h"

#include "params/headlayout.h"
#include "params/logwriter.h"
#include "testprint/eightcolorfactory.h"
#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/labellistfamilies.h"
#include "testprint/polarisfactory.h"
#include "testprint/testfactory.h"
#include "testprint/veroffsetfactory.h"
#include "testprint/vqfactory.h"
#include "testprint/xwhitefactory.h"

#include <string>

namespace testprint {

namespace {

using F = TestFamily;
using L = TestLauncher;
// Rows name only the facts they care about. A flag that a row leaves out asks nothing, so kYes
// marks the ones that must be true.
constexpr Flag kYes = Flag::Yes;
// Takes an offset of 1 and up. The rows that use it lead their lists, so an offset layout is
// settled before the head type, the levels or the colours are asked. Where a list has both, the
// row that also wants WCV mode 1 stands before the plain one, which would otherwise take those
// layouts too.
constexpr Within kOffset{1, INT_MAX}; // heads standing apart along the feed
// Takes board versions up to 2. The vertical-arrangement list shows why the order of such rows
// matters: level 1 with 4 groups and 4 whites comes first, then level 1 with 4 groups, then level
// 1 alone, then the rest. Each row would also take the layouts of the rows above it, so moving a
// wider row up makes the narrower ones unreachable.
constexpr Within kOldBoards{INT_MIN, 2};

// The rules, launcher by launcher, each list in its order; a list ends in a row that takes any layout,
// or gives none where the list says so.
constexpr FamilyRule kRules[] = {
    // Nozzle check.
    {.launcher = L::NozzleCheck, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::NozzleCheck, .family = F::EightColour, .verOffset = kOffset},
    {.launcher = L::NozzleCheck, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::NozzleCheck,
     .family = F::FourWhite,
     .polarisPair = kYes,
     .levels = Is(1),
     .groups = Is(4),
     .whites = Is(4)},
    {.launcher = L::NozzleCheck, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::NozzleCheck, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::NozzleCheck, .family = F::Polaris, .polarisPair = kYes},
    {.launcher = L::NozzleCheck, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::NozzleCheck, .family = F::RowCross, .levels = Is(0), .groups = Is(4)},
    {.launcher = L::NozzleCheck, .family = F::EightColour},

    // Platform level.
    {.launcher = L::PlatformLevel, .family = F::Generic},

    // Skew.
    {.launcher = L::Skew, .family = F::VerOffset, .verOffset = kOffset},
    {.launcher = L::Skew, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::Skew, .family = F::EightColour, .wcvMode = Is(0), .eightWhite = kYes},
    {.launcher = L::Skew,
     .family = F::FourWhite,
     .polarisPair = kYes,
     .levels = Is(1),
     .groups = Is(4),
     .whites = Is(4)},
    {.launcher = L::Skew, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::Skew, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::Skew, .family = F::Polaris, .polarisPair = kYes},
    {.launcher = L::Skew, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::Skew, .family = F::RowCross, .levels = Is(0), .groups = Is(4)},
    {.launcher = L::Skew, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::Skew, .family = F::Konica, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::Skew, .family = F::Konica, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::Skew, .family = F::None, .levels = Is(1)},
    {.launcher = L::Skew, .family = F::Konica, .levels = Is(2)},
    {.launcher = L::Skew, .family = F::EightColour, .levels = {3, 5}},
    {.launcher = L::Skew, .family = F::ExtraWhite, .whites = AtLeast(1), .whiteInLine = kYes},
    {.launcher = L::Skew, .family = F::Generic, .whites = {0, 1}},
    {.launcher = L::Skew, .family = F::FourWhite, .whites = Is(2)},
    {.launcher = L::Skew, .family = F::FourWhite, .whites = Is(4)},
    {.launcher = L::Skew, .family = F::None},

    // Vertical head arrangement.
    {.launcher = L::VertArrange, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::VertArrange, .family = F::ExtraWhite, .verOffset = kOffset},
    {.launcher = L::VertArrange,
     .family = F::FourWhite,
     .printVer = kOldBoards,
     .levels = Is(1),
     .groups = Is(4),
     .whites = Is(4)},
    {.launcher = L::VertArrange,
     .family = F::Konica,
     .printVer = kOldBoards,
     .levels = Is(1),
     .groups = Is(4)},
    {.launcher = L::VertArrange, .family = F::None, .printVer = kOldBoards, .levels = Is(1)},
    {.launcher = L::VertArrange, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::VertArrange, .family = F::FourWhite, .wcvMode = Is(0), .eightWhite = kYes},
    {.launcher = L::VertArrange,
     .family = F::FourWhite,
     .polarisPair = kYes,
     .levels = Is(1),
     .groups = Is(4),
     .whites = Is(4)},
    {.launcher = L::VertArrange, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::VertArrange, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::VertArrange, .family = F::Polaris, .polarisPair = kYes, .groups = AtLeast(3)},
    {.launcher = L::VertArrange, .family = F::Generic, .polarisPair = kYes},
    {.launcher = L::VertArrange, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::VertArrange, .family = F::RowCross, .levels = Is(0), .groups = Is(4)},
    {.launcher = L::VertArrange, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::VertArrange,
     .family = F::EightColour,
     .verOffset = Is(0),
     .levels = Is(1),
     .groups = Is(4),
     .colours = Is(8),
     .whites = Is(4),
     .whiteInLine = kYes},
    {.launcher = L::VertArrange, .family = F::FourWhite, .levels = Is(1), .groups = Is(4), .whites = Is(4)},
    {.launcher = L::VertArrange, .family = F::Konica, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::VertArrange, .family = F::Konica, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::VertArrange, .family = F::None, .levels = Is(1)},
    {.launcher = L::VertArrange, .family = F::Konica, .levels = {2, 5}},
    {.launcher = L::VertArrange, .family = F::ExtraWhite, .whites = AtLeast(1), .whiteInLine = kYes},
    {.launcher = L::VertArrange, .family = F::Generic, .whites = {0, 1}},
    {.launcher = L::VertArrange, .family = F::FourWhite, .whites = Is(2)},
    {.launcher = L::VertArrange, .family = F::FourWhite, .whites = Is(4)},
    {.launcher = L::VertArrange, .family = F::None},

    // Horizontal alignment: heads of 512 nozzles and more first, then the smaller ones.
    {.launcher = L::HoriAlign, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::HoriAlign, .family = F::TwoBit, .verOffset = kOffset},
    {.launcher = L::HoriAlign, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::HoriAlign,
     .family = F::RowCross,
     .levels = Is(0),
     .groups = Is(4),
     .nozzles = AtLeast(512)},
    {.launcher = L::HoriAlign,
     .family = F::EightColour,
     .colours = Is(8),
     .whites = Is(0),
     .nozzles = AtLeast(512)},
    {.launcher = L::HoriAlign,
     .family = F::EightColour,
     .nozzles = AtLeast(512),
     .bits = AtLeast(2),
     .twoWhiteRows = kYes},
    {.launcher = L::HoriAlign,
     .family = F::EightColour,
     .levels = {2, 5},
     .nozzles = AtLeast(512),
     .bits = AtLeast(2)},
    {.launcher = L::HoriAlign,
     .family = F::EightColour,
     .nozzles = AtLeast(512),
     .bits = AtLeast(2),
     .cwcMode = Is(1)},
    {.launcher = L::HoriAlign, .family = F::TwoBit, .nozzles = AtLeast(512), .bits = AtLeast(2)},
    {.launcher = L::HoriAlign,
     .family = F::EightColour,
     .levels = Is(2),
     .nozzles = AtLeast(512),
     .twoWhiteRows = kYes},
    {.launcher = L::HoriAlign,
     .family = F::EightColour,
     .levels = Is(2),
     .nozzles = AtLeast(512),
     .cwcMode = Is(1)},
    {.launcher = L::HoriAlign, .family = F::Konica, .levels = Is(2), .nozzles = AtLeast(512)},
    {.launcher = L::HoriAlign, .family = F::EightColour, .levels = {3, 5}, .nozzles = AtLeast(512)},
    {.launcher = L::HoriAlign, .family = F::KM1024, .nozzles = AtLeast(512)},
    {.launcher = L::HoriAlign, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::HoriAlign, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::HoriAlign, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::HoriAlign, .family = F::Polaris, .polarisPair = kYes, .groups = AtLeast(2)},
    {.launcher = L::HoriAlign, .family = F::Generic, .polarisPair = kYes},
    {.launcher = L::HoriAlign, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::HoriAlign, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::HoriAlign, .family = F::TwoBit, .bits = AtLeast(2)},
    {.launcher = L::HoriAlign, .family = F::Konica, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::HoriAlign, .family = F::Konica, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::HoriAlign, .family = F::None, .levels = Is(1)},
    {.launcher = L::HoriAlign, .family = F::TwoBit, .levels = Is(2), .cwcMode = Is(1)},
    {.launcher = L::HoriAlign, .family = F::Konica, .levels = Is(2)},
    {.launcher = L::HoriAlign, .family = F::EightColour, .levels = Is(3)},
    {.launcher = L::HoriAlign, .family = F::ExtraWhite, .whites = AtLeast(1), .whiteInLine = kYes},
    {.launcher = L::HoriAlign, .family = F::Generic, .whites = {0, 2}},
    {.launcher = L::HoriAlign, .family = F::Generic, .whites = Is(4)},
    {.launcher = L::HoriAlign, .family = F::None},

    // The calibration dialog's horizontal effect: no nozzle-count branch.
    {.launcher = L::HoriEffect, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::HoriEffect, .family = F::TwoBit, .verOffset = kOffset},
    {.launcher = L::HoriEffect, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::HoriEffect, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::HoriEffect, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::HoriEffect, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::HoriEffect, .family = F::Polaris, .polarisPair = kYes},
    {.launcher = L::HoriEffect, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::HoriEffect, .family = F::RowCross, .levels = Is(0), .groups = Is(4)},
    {.launcher = L::HoriEffect, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::HoriEffect, .family = F::EightColour, .levels = {3, 5}, .bits = AtLeast(2)},
    {.launcher = L::HoriEffect, .family = F::TwoBit, .levels = AtLeast(6), .bits = AtLeast(2)},
    {.launcher = L::HoriEffect, .family = F::TwoBit, .bits = AtLeast(2)},
    {.launcher = L::HoriEffect, .family = F::Konica, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::HoriEffect, .family = F::Konica, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::HoriEffect, .family = F::None, .levels = Is(1)},
    {.launcher = L::HoriEffect, .family = F::Konica, .levels = Is(2)},
    {.launcher = L::HoriEffect, .family = F::EightColour, .levels = {3, 5}},
    {.launcher = L::HoriEffect, .family = F::ExtraWhite, .whites = AtLeast(1), .whiteInLine = kYes},
    {.launcher = L::HoriEffect, .family = F::Generic, .whites = {0, 2}},
    {.launcher = L::HoriEffect, .family = F::Generic, .whites = Is(4)},
    {.launcher = L::HoriEffect, .family = F::None},

    // The calibration dialog's horizontal bidirectional check: no nozzle-count branch.
    {.launcher = L::HoriBidiCheck, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::HoriBidiCheck, .family = F::TwoBit, .verOffset = kOffset},
    {.launcher = L::HoriBidiCheck, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::HoriBidiCheck,
     .family = F::Konica,
     .polarisPair = kYes,
     .levels = Is(1),
     .groups = Is(4)},
    {.launcher = L::HoriBidiCheck,
     .family = F::Konica,
     .polarisPair = kYes,
     .levels = Is(1),
     .groups = Is(2)},
    {.launcher = L::HoriBidiCheck, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::HoriBidiCheck, .family = F::Polaris, .polarisPair = kYes},
    {.launcher = L::HoriBidiCheck, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::HoriBidiCheck, .family = F::RowCross, .levels = Is(0), .groups = Is(4)},
    {.launcher = L::HoriBidiCheck, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::HoriBidiCheck, .family = F::EightColour, .levels = {3, 5}, .bits = AtLeast(2)},
    {.launcher = L::HoriBidiCheck, .family = F::EightColour, .levels = AtLeast(6), .bits = AtLeast(2)},
    {.launcher = L::HoriBidiCheck, .family = F::TwoBit, .bits = AtLeast(2)},
    {.launcher = L::HoriBidiCheck, .family = F::Konica, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::HoriBidiCheck, .family = F::Konica, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::HoriBidiCheck, .family = F::None, .levels = Is(1)},
    {.launcher = L::HoriBidiCheck, .family = F::Konica, .levels = Is(2)},
    {.launcher = L::HoriBidiCheck, .family = F::EightColour, .levels = {3, 5}},
    {.launcher = L::HoriBidiCheck, .family = F::ExtraWhite, .whites = AtLeast(1), .whiteInLine = kYes},
    {.launcher = L::HoriBidiCheck, .family = F::Generic, .whites = {0, 2}},
    {.launcher = L::HoriBidiCheck, .family = F::Generic, .whites = Is(4)},
    {.launcher = L::HoriBidiCheck, .family = F::None},

    // The white horizontal tests print with the four-white family on every layout.
    {.launcher = L::WhiteHori, .family = F::FourWhite},

    // Feed step.
    {.launcher = L::FeedStep, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::FeedStep, .family = F::VerOffset, .verOffset = kOffset},
    {.launcher = L::FeedStep, .family = F::Generic},

    // Feed-step check.
    {.launcher = L::FeedStepCheck, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::FeedStepCheck, .family = F::Generic, .verOffset = kOffset},
    {.launcher = L::FeedStepCheck, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::FeedStepCheck, .family = F::Generic},

    // The feed-step dialog's print and effect: the feed step's rows with the eight-colour layout.
    {.launcher = L::StepDialog, .family = F::WCV, .verOffset = kOffset, .wcvMode = Is(1)},
    {.launcher = L::StepDialog, .family = F::VerOffset, .verOffset = kOffset},
    {.launcher = L::StepDialog, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::StepDialog, .family = F::Generic},

    // Vertical correction print.
    {.launcher = L::VertCorrection, .family = F::EightColour, .colours = Is(8), .whites = Is(0)},
    {.launcher = L::VertCorrection, .family = F::Konica},

    // The head vertical test dialog's check: no grey level, no eight-colour row.
    {.launcher = L::VertCheck, .family = F::VerOffset, .verOffset = kOffset},
    {.launcher = L::VertCheck, .family = F::Generic, .printVer = kOldBoards},
    {.launcher = L::VertCheck,
     .family = F::FourWhite,
     .polarisPair = kYes,
     .levels = Is(1),
     .groups = Is(4),
     .whites = Is(4)},
    {.launcher = L::VertCheck, .family = F::Konica, .polarisPair = kYes, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::VertCheck, .family = F::None, .polarisPair = kYes, .levels = Is(1)},
    {.launcher = L::VertCheck, .family = F::Polaris, .polarisPair = kYes, .groups = AtLeast(3)},
    {.launcher = L::VertCheck, .family = F::Generic, .polarisPair = kYes},
    {.launcher = L::VertCheck, .family = F::EightColour, .sg1024 = kYes},
    {.launcher = L::VertCheck, .family = F::FourWhite, .levels = Is(1), .groups = Is(4), .whites = Is(4)},
    {.launcher = L::VertCheck, .family = F::Konica, .levels = Is(1), .groups = Is(4)},
    {.launcher = L::VertCheck, .family = F::Konica, .levels = Is(1), .groups = Is(2)},
    {.launcher = L::VertCheck, .family = F::None, .levels = Is(1)},
    {.launcher = L::VertCheck, .family = F::Konica, .levels = Is(2)},
    {.launcher = L::VertCheck, .family = F::EightColour, .levels = Is(3)},
    {.launcher = L::VertCheck, .family = F::ExtraWhite, .whites = AtLeast(1), .whiteInLine = kYes},
    {.launcher = L::VertCheck, .family = F::Generic, .whites = {0, 1}},
    {.launcher = L::VertCheck, .family = F::FourWhite, .whites = Is(2)},
    {.launcher = L::VertCheck, .family = F::FourWhite, .whites = Is(4)},
    {.launcher = L::VertCheck, .family = F::None},

    // Whole-table step test.
    {.launcher = L::WholeTable, .family = F::Generic},
};

// Any accepts both values. Otherwise the flag is turned into the bool it asks for and compared, so
// Yes holds for true and the remaining setting holds for false.
bool FlagHolds(Flag flag, bool value) {
    return flag == Flag::Any || (flag == Flag::Yes) == value;
}

} // namespace

// Gives the test code a launcher prints when the caller names none. Several launchers share a
// code, so the code does not tell which launcher asked: the rules are looked up by launcher, and
// two launchers with the same code can end in different families on the same layout.
TestPrintCode LauncherCode(TestLauncher launcher) {
    switch (launcher) {
    case L::NozzleCheck:
        return code::kNozzleCheck;
    case L::PlatformLevel:
        return code::kPlatformLevel;
    case L::Skew:
        return code::kSkew;
    case L::VertArrange:
        return code::kVertArrange;
    case L::HoriAlign:
        return code::kHoriAlign;
    case L::FeedStep:
        return code::kFeedStep;
    // Its rules part from the plain feed step's on offset layouts: outside WCV mode 1 the check
    // goes to the generic family, the feed step to the vertical-offset one.
    case L::FeedStepCheck:
        return code::kFeedStepCheck;
    // The same code as the plain feed step, but with a rule of its own: without an offset, 8
    // colours and no white go to the eight-colour family here and to the generic one there.
    case L::StepDialog:
        return code::kFeedStep;
    // Its two rules ask only about the colours and whites, and the second takes whatever is left,
    // so a family is found on every layout.
    case L::VertCorrection:
        return code::kVertCorrection;
    // The same code as the vertical arrangement, with another list. Take 8 colours, no white,
    // highest level 2, no offset, board version 3 and no special head type: the arrangement stops
    // at its eight-colour row, while this check has no such row and goes on to the one for level
    // 2.
    case L::VertCheck:
        return code::kVertArrange;
    // Like the platform level, this launcher has a single rule without conditions, so the generic
    // family prints it on every layout.
    case L::WholeTable:
        return code::kFeedStepWholeTable;
    case L::HoriEffect:
        return code::kHoriCheck;
    // This list and the horizontal effect's differ in one row: from level 6 up with two or more
    // bits a dot, the effect takes the two-bit family and this check the eight-colour one.
    case L::HoriBidiCheck:
        return code::kBidiEffect;
    // Shares the alignment's code; its own single rule is what sends it to the four-white family.
    case L::WhiteHori:
        return code::kHoriAlign;
    }
    // Reached only by a value outside the enumeration. MakeTestJob reads -1 in the request as "not
    // given", so the same number stands for no code on both sides.
    return -1;
}

// Names a family for the log. The names are looked up by the enumerator's value, so the array has
// to keep the order of TestFamily: a family added in the middle needs its name at the same place,
// or the log will name the wrong one.
std::string_view FamilyName(TestFamily family) {
    static constexpr std::string_view kNames[] = {
        "none",   "generic", "Konica",       "four-white", "vertical-offset", "extra-white",
        "KM1024", "Polaris", "eight-colour", "two-bit",    "row-cross",       "WCV"};
    // The unsigned cast turns a negative value into a very large one, so the single upper bound
    // below catches both ends and gives "none".
    const auto i = static_cast<std::size_t>(family);
    return i < std::size(kNames) ? kNames[i] : "none";
}

// Gathers in one place what the rules may ask, so that matching never goes back to the parameters.
// The bits a dot come in as an argument because a request may override the machine's own value,
// and the choice of family has to follow the value asked for.
LayoutFacts FactsOf(const PrintParam& param, int bitsPerPixel) {
    const auto& m = param.MachineSettings;
    const auto& h = m.HeadArrangement;
    const std::string& head = m.CurrentPrinter.HeadManufacturer;
    LayoutFacts f;
    f.verOffset = GetMaxVerOffset(param);
    f.wcvMode = h.PrintHeadRowWCVMode;
    f.printVer = m.PrintVer;
    // Needs the exact head name and an even board version: 4 qualifies, 5 does not. Version 2 is
    // even as well, but in the nozzle-check list the row for versions up to 2 stands higher and
    // takes it first.
    f.polarisPair = head == "Polaris512" && m.PrintVer % 2 == 0;
    f.levels = GetMaxHeadLevel(param);
    f.groups = h.GroupNo;
    f.colours = h.ColorNo;
    f.whites = h.WhiteColorNo;
    // An exact comparison: a name with another suffix or in other letter case leaves the flag
    // false.
    f.sg1024 = head == "SG1024-2C";
    f.nozzles = h.HeadHoleNo;
    f.bits = bitsPerPixel;
    f.twoWhiteRows = IsTwoWhiteRowLayout(param, false);
    f.cwcMode = h.PrintHeadRowCWCMode;
    // Says only where the white heads are set to stand, so it can be true on a layout without
    // white. For that reason the rows that ask for it also ask for a number of whites.
    f.whiteInLine = h.WhiteHeadVerPos == 0;
    // Already includes WCV mode 0, so the mode condition written beside this flag in the rules
    // narrows nothing further.
    f.eightWhite = h.WhiteColorNo == 8 && h.PrintHeadRowWCVMode == 0;
    return f;
}

// A row matches when every condition holds; a condition the row leaves open holds for any value.
// The launcher is not compared here, so the caller has to check it first. A new fact must be
// filled in FactsOf and also tested here: without the test, rows that name it would match as if
// they had not asked.
bool FamilyRule::Matches(const LayoutFacts& f) const {
    return verOffset.Holds(f.verOffset) && wcvMode.Holds(f.wcvMode) && printVer.Holds(f.printVer) &&
           FlagHolds(polarisPair, f.polarisPair) && levels.Holds(f.levels) && groups.Holds(f.groups) &&
           colours.Holds(f.colours) && whites.Holds(f.whites) && FlagHolds(sg1024, f.sg1024) &&
           nozzles.Holds(f.nozzles) && bits.Holds(f.bits) && FlagHolds(twoWhiteRows, f.twoWhiteRows) &&
           cwcMode.Holds(f.cwcMode) && FlagHolds(whiteInLine, f.whiteInLine) &&
           FlagHolds(eightWhite, f.eightWhite);
}

// A view of the constant table, not a copy; it stays valid for the whole run of the program.
std::span<const FamilyRule> FamilyRules() {
    return kRules;
}

// The first matching row decides, so a row's place in its list is part of the rule. Skew with no
// offset, board version 3, highest level 1, 4 groups, 4 colours and 4 whites stops at the row for
// level 1 with 4 groups and never reaches the later row for 4 whites. With level 0, 2 groups and
// the whites out of line, the same search runs on to that row and gives the four-white family.
TestFamily ChooseTestFamily(TestLauncher launcher, const LayoutFacts& facts) {
    // Rows of other launchers are passed over, so only the order within one launcher's rows
    // counts, not the order of the lists. A matching row that gives None ends the search as well.
    // In the nozzle check, a layout with the polarisPair flag, level 1 and 2 groups gets no
    // family, though the last row would have taken it; that is how the table shuts out a layout.
    for (const FamilyRule& rule : kRules)
        if (rule.launcher == launcher && rule.Matches(facts))
            return rule.family;
    // Covers a launcher without rows or a list that runs out. The caller sees the same answer as
    // from a row that gives None.
    return TestFamily::None;
}

// Builds the factory of a family and hands it to the caller, who owns it. The parameters come by
// value and are moved on, so the factory takes over this function's share; one case runs per call,
// so the pointer is moved at most once.
std::unique_ptr<CTestFactroryBase> MakeTestFactory(TestFamily family,
                                                   std::shared_ptr<const PrintParam> param) {
    switch (family) {
    // No family is an ordinary answer rather than an error here; MakeTestJob logs it.
    case F::None:
        return nullptr;
    case F::Generic:
        return std::make_unique<CVqTestFactrory>(std::move(param));
    case F::Konica:
        return std::make_unique<CKonicaTestFactroty>(std::move(param));
    case F::FourWhite:
        return std::make_unique<CFourWhiteTestFactroty>(std::move(param));
    case F::VerOffset:
        return std::make_unique<CVerOffsetTestFactroty>(std::move(param));
    case F::ExtraWhite:
        return std::make_unique<CxWhiteHeadHoriArray>(std::move(param));
    case F::KM1024:
        return std::make_unique<CKM1024TestFactroty>(std::move(param));
    case F::Polaris:
        return std::make_unique<CPolarisTestFactory>(std::move(param));
    case F::EightColour:
        return std::make_unique<CEightColorTestFactrory>(std::move(param));
    case F::TwoBit:
        return std::make_unique<CTwoBitTestFactroty>(std::move(param));
    case F::RowCross:
        return std::make_unique<CRowCrossTestFactrory>(std::move(param));
    case F::WCV:
        return std::make_unique<CWCVTestFactroty>(std::move(param));
    }
    // A family without a case of its own ends here as a null factory and is refused like None, so
    // a new enumerator needs a case above as well as its rules.
    return nullptr;
}

// Returns a job ready to hand on, or null when the parameters are missing, no family fits the
// layout, or the family's factory does not take the code. Only the last two are logged. The caller
// owns the job, and the job owns its factory.
std::unique_ptr<TestPrintJob> MakeTestJob(TestLauncher launcher, std::shared_ptr<const PrintParam> param,
                                          const TestJobValues& values) {
    // Has to come first: the bits a dot and the facts below are read through this pointer.
    if (!param)
        return nullptr;
    // A code given in the request replaces the launcher's, but the rules are still those of the
    // launcher. A pairing that the chosen family cannot print is caught by Accepts below.
    const TestPrintCode testCode = values.testCode == -1 ? LauncherCode(launcher) : values.testCode;
    // -1 falls back to the machine's setting. The value can change the family: for the horizontal
    // alignment with 512 nozzles, 4 colours, level 1, no offset and board version 3, going from 1
    // to 2 bits moves the choice from F::KM1024 to F::TwoBit.
    const int bits = values.bitsPerPixel == -1 ? param->MachineSettings.BitsPerPixel : values.bitsPerPixel;
    // Must stay above the next line, which moves the parameters away and leaves param empty.
    const TestFamily family = ChooseTestFamily(launcher, FactsOf(*param, bits));
    // The result may be null, so the test below checks the pointer before it calls Accepts;
    // swapping the two halves would call through a null pointer.
    std::unique_ptr<CTestFactroryBase> factory = MakeTestFactory(family, std::move(param));
    // Nothing is asked of the machine for a test that cannot print here.
    if (!factory || !factory->Accepts(testCode)) {
        // The name in brackets tells the two refusals apart. "none" means that the rules gave no
        // family; any other known name means that the family was chosen but no factory came of it
        // or the factory refused the code. For code 6 without a family the line reads "test print
        // 6: no test family (none) for this head layout".
        params::WriteLog(params::kCommandLog, "test print " + std::to_string(testCode) +
                                                  ": no test family (" + std::string(FamilyName(family)) +
                                                  ") for this head layout");
        return nullptr;
    }
    auto job = std::make_unique<TestPrintJob>();
    job->TestCode = testCode;
    job->SpeedIndex = values.speedIndex;
    job->TotalPassIndex = values.totalPassIndex;
    job->XResolution = values.xResolution;
    // Passes on the request's own value, so -1 stays -1 in the job. The value worked out above
    // served only to choose the family.
    job->BitsPerPixel = values.bitsPerPixel;
    // The job becomes the factory's only owner; the local pointer is empty from here on.
    job->Factory = std::move(factory);
    return job;
}

// Writes the dialog's feed-step choices into the caller's parameters, in place. Launchers other
// than the feed step and its check leave them untouched.
void ApplyStepCheckSettings(TestLauncher launcher, const StepCheckChoice& choice, PrintParam& param) {
    auto& c = param.MachineSettings.Calibration;
    if (launcher == L::FeedStep) {
        // Clears a split option left from an earlier check, so that it does not carry over into
        // the plain feed step. The feather index is left as it was.
        c.StepCheckOption = 0;
    } else if (launcher == L::FeedStepCheck) {
        c.StepFeatherIndex = choice.featherEntry;
        // The option is stored one above the list entry, because 0 is kept for no split: entry 0
        // becomes 1 and entry 2 becomes 3. Without the tick the entry is ignored, whatever it
        // holds.
        c.StepCheckOption = choice.splitTicked ? choice.splitEntry + 1 : 0;
    }
}

} // namespace testprint
