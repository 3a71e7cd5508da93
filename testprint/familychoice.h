#pragma once

// Which test family prints a launcher's test on the machine's head layout. Every launcher of the main
// window and of the calibration dialogs reads the one rule table here: its rows, in order, map the
// launcher and the head layout (and, for the horizontal alignment, the chosen bits per pixel) to a family
// or to none; the first row that matches decides.
//
// A launcher chooses before it asks the machine for the test-print operation: when no family fits, or
// the family does not take the launcher's test code, it starts nothing and the machine's state is not
// touched (a log line says why). MakeTestJob does the choosing and fills the job; the launcher then asks
// for the operation and, when granted, starts the job.

#include "params/printparam.h"
#include "testprint/testprintjob.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace testprint {

class CTestFactroryBase;

enum class TestFamily : std::uint8_t {
    None,
    Generic,     // CVqTestFactrory
    Konica,      // CKonicaTestFactroty
    FourWhite,   // CFourWhiteTestFactroty
    VerOffset,   // CVerOffsetTestFactroty
    ExtraWhite,  // CxWhiteHeadHoriArray
    KM1024,      // CKM1024TestFactroty
    Polaris,     // CPolarisTestFactory
    EightColour, // CEightColorTestFactrory
    TwoBit,      // CTwoBitTestFactroty
    RowCross,    // CRowCrossTestFactrory
    WCV,         // CWCVTestFactroty
};

// The launchers that choose by this table, each with its test code.
enum class TestLauncher : std::uint8_t {
    NozzleCheck,    // menu, code 6
    PlatformLevel,  // menu, code 8
    Skew,           // menu, code 9
    VertArrange,    // menu, code 5
    HoriAlign,      // calibration dialog, code 0
    FeedStep,       // calibration dialog, code 2
    FeedStepCheck,  // calibration dialog, code 4; the feed-step dialog's check (4 or 15)
    StepDialog,     // feed-step dialog print and effect, codes 2 and 3
    VertCorrection, // vertical correction print, code 10
    VertCheck,      // head vertical test dialog's check, code 5
    WholeTable,     // whole-table step test, code 17
    HoriEffect,     // calibration dialog, horizontal effect, code 1
    HoriBidiCheck,  // calibration dialog, horizontal check, code 14
    WhiteHori,      // calibration dialog, white horizontal print, effect and check (0, 1, 14)
};
TestPrintCode LauncherCode(TestLauncher launcher);
std::string_view FamilyName(TestFamily family);

// What the rules read of the settings, and the bits per pixel the launcher prints with.
struct LayoutFacts {
    int verOffset = 0; // GetMaxVerOffset
    int wcvMode = 0;   // PrintHeadRowWCVMode
    int printVer = 0;
    bool polarisPair = false; // HeadManufacturer "Polaris512" with an even PrintVer
    int levels = 0;           // GetMaxHeadLevel
    int groups = 0;
    int colours = 0;     // ColorNo
    int whites = 0;      // WhiteColorNo
    bool sg1024 = false; // HeadManufacturer "SG1024-2C"
    int nozzles = 0;     // HeadHoleNo
    int bits = 1;
    bool twoWhiteRows = false; // IsTwoWhiteRowLayout without the merge-bit check
    int cwcMode = 0;           // PrintHeadRowCWCMode
    bool whiteInLine = true;   // WhiteHeadVerPos 0
    bool eightWhite = false;   // EightWhiteLayoutFlag: WhiteColorNo 8 with PrintHeadRowWCVMode 0
};
LayoutFacts FactsOf(const PrintParam& param, int bitsPerPixel);

// A closed range of a value; the default takes any.
struct Within {
    int min = INT_MIN;
    int max = INT_MAX;
    constexpr bool Holds(int v) const { return v >= min && v <= max; }
};
constexpr Within Is(int v) {
    return {v, v};
}
constexpr Within AtLeast(int v) {
    return {v, INT_MAX};
}
enum class Flag : std::uint8_t { Any, Yes, No };

// One rule: the launcher, the family it gives and the conditions (each left at its default takes any
// layout).
struct FamilyRule {
    TestLauncher launcher = TestLauncher::NozzleCheck;
    TestFamily family = TestFamily::None;
    Within verOffset{};
    Within wcvMode{};
    Within printVer{};
    Flag polarisPair = Flag::Any;
    Within levels{};
    Within groups{};
    Within colours{};
    Within whites{};
    Flag sg1024 = Flag::Any;
    Within nozzles{};
    Within bits{};
    Flag twoWhiteRows = Flag::Any;
    Within cwcMode{};
    Flag whiteInLine = Flag::Any;
    Flag eightWhite = Flag::Any;

    bool Matches(const LayoutFacts& facts) const;
};

// The whole table, launcher by launcher.
std::span<const FamilyRule> FamilyRules();

// The family of `launcher` for the layout; None when the launcher's list gives none.
TestFamily ChooseTestFamily(TestLauncher launcher, const LayoutFacts& facts);
// The factory of a family on `param` (null for None).
std::unique_ptr<CTestFactroryBase> MakeTestFactory(TestFamily family,
                                                   std::shared_ptr<const PrintParam> param);

// The job values a launcher passes: -1 leaves a value to the settings.
struct TestJobValues {
    std::int32_t speedIndex = -1;
    std::int32_t totalPassIndex = -1;
    std::int32_t xResolution = -1;
    std::int32_t bitsPerPixel = -1;
    TestPrintCode testCode = -1; // -1: the launcher's own code
};

// The job of `launcher` on the settings `param`, with its family's factory; null, with a line in the
// command log, when no family fits or the family does not take the launcher's code. The bits per pixel
// the rules read are the job's, else the BitsPerPixel setting.
std::unique_ptr<TestPrintJob> MakeTestJob(TestLauncher launcher, std::shared_ptr<const PrintParam> param,
                                          const TestJobValues& values = {});

// The feed-step launchers set the step-check values before the start (only once the machine granted
// the test): the feed step clears the split; the feed-step check takes the dialog's feather entry and,
// when its split box is ticked, the split entry + 1 (else 0).
struct StepCheckChoice {
    std::int32_t featherEntry = 0;
    std::int32_t splitEntry = 0;
    bool splitTicked = false;
};
void ApplyStepCheckSettings(TestLauncher launcher, const StepCheckChoice& choice, PrintParam& param);

} // namespace testprint
