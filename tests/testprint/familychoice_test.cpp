// The choice of the test family by launcher and head layout: the rule lists as one table, what they read
// of the settings, and the job a launcher gets (none when no family takes its test).

#include "tests/testprint/levels_fixture.h"

#include "params/logwriter.h"
#include "testprint/familychoice.h"
#include "testprint/testfactory.h"

#include <filesystem>
#include <set>

namespace {

using testprint::LayoutFacts;
using testprint::TestFamily;
using testprint::TestLauncher;
using F = TestFamily;
using L = TestLauncher;

// A plain layout of the newer boards: four colours, two groups of 256 nozzles on one level.
LayoutFacts Plain() {
    // Fields not set here keep their defaults, and the cases rely on that: levels stays 0, which
    // means one level, since the fact counts the levels above the lowest; whites are in line
    // unless a case says otherwise.
    LayoutFacts f;
    // On the newer side of the boundary: the cases for old boards set 1 or 2 instead.
    f.printVer = 3;
    f.groups = 2;
    f.colours = 4;
    f.nozzles = 256;
    return f;
}

// Each case names only what differs from the plain layout, so the expected family follows from the
// facts it changes plus the defaults. Changing Plain() therefore shifts the meaning of every case
// below.
TEST(FamilyChoice, RulesOverLayoutsAndLaunchers) {
    struct Case {
        const char* what;
        L launcher;
        // A plain function pointer takes only lambdas without captures, so a case can depend on
        // nothing but the facts handed to it.
        void (*change)(LayoutFacts&);
        F family;
    };
    // Many cases come in near pairs that show which fact decides or which rule goes first. For the
    // nozzle check, board version 2 alone gives Generic, yet version 1 with a vertical offset of
    // 40 gives EightColour, so the offset has to be tested before the board version. For the
    // alignment, 512 nozzles give KM1024, and setting bits to 2 on the same layout gives TwoBit.
    const Case cases[] = {
        {"Polaris pair, L 1, G 2: no nozzle check", L::NozzleCheck,
         [](LayoutFacts& f) { f.polarisPair = true, f.levels = 1; }, F::None},
        {"Polaris pair, L 1, G 4, four whites", L::NozzleCheck,
         [](LayoutFacts& f) { f.polarisPair = true, f.levels = 1, f.groups = 4, f.whites = 4; },
         F::FourWhite},
        {"Polaris pair, L 0", L::NozzleCheck, [](LayoutFacts& f) { f.polarisPair = true; }, F::Polaris},
        {"vertical offset over everything", L::NozzleCheck,
         [](LayoutFacts& f) { f.verOffset = 40, f.printVer = 1; }, F::EightColour},
        {"vertical offset, WCV rows", L::NozzleCheck, [](LayoutFacts& f) { f.verOffset = 40, f.wcvMode = 1; },
         F::WCV},
        {"old boards", L::NozzleCheck, [](LayoutFacts& f) { f.printVer = 2; }, F::Generic},
        {"four groups on one level", L::NozzleCheck, [](LayoutFacts& f) { f.groups = 4; }, F::RowCross},
        {"plain nozzle check", L::NozzleCheck, [](LayoutFacts&) {}, F::EightColour},
        {"skew, offset third white on a plain layout", L::Skew,
         [](LayoutFacts& f) { f.colours = 7, f.whites = 3, f.whiteInLine = false; }, F::None},
        {"skew, white in line", L::Skew, [](LayoutFacts& f) { f.colours = 5, f.whites = 1; }, F::ExtraWhite},
        {"skew, plain", L::Skew, [](LayoutFacts&) {}, F::Generic},
        {"skew, two offset whites", L::Skew, [](LayoutFacts& f) { f.whites = 2, f.whiteInLine = false; },
         F::FourWhite},
        {"skew, eight whites", L::Skew, [](LayoutFacts& f) { f.whites = 8, f.eightWhite = true; },
         F::EightColour},
        {"skew, L 1 on three groups", L::Skew, [](LayoutFacts& f) { f.levels = 1, f.groups = 3; }, F::None},
        {"skew, vertical offset", L::Skew, [](LayoutFacts& f) { f.verOffset = 1; }, F::VerOffset},
        {"vertical, G 4, L 1", L::VertArrange, [](LayoutFacts& f) { f.groups = 4, f.levels = 1; }, F::Konica},
        {"vertical, G 4, L 1, 8 colours, 4 whites in line", L::VertArrange,
         [](LayoutFacts& f) { f.groups = 4, f.levels = 1, f.colours = 8, f.whites = 4; }, F::EightColour},
        {"vertical, the same with the whites offset", L::VertArrange,
         [](LayoutFacts& f) {
             // Only whiteInLine differs from the case before, and that alone moves the choice from
             // EightColour to FourWhite.
             f.groups = 4, f.levels = 1, f.colours = 8, f.whites = 4, f.whiteInLine = false;
         },
         F::FourWhite},
        {"vertical, old boards, L 2", L::VertArrange, [](LayoutFacts& f) { f.printVer = 1, f.levels = 2; },
         F::Generic},
        {"vertical, Polaris pair on two groups", L::VertArrange, [](LayoutFacts& f) { f.polarisPair = true; },
         F::Generic},
        {"vertical, vertical offset", L::VertArrange, [](LayoutFacts& f) { f.verOffset = 1; }, F::ExtraWhite},
        {"vertical, L 5", L::VertArrange, [](LayoutFacts& f) { f.levels = 5, f.groups = 12; }, F::Konica},
        {"alignment: 512 nozzles, 4 colours, L 0, G 2, 1 bpp", L::HoriAlign,
         [](LayoutFacts& f) { f.nozzles = 512; }, F::KM1024},
        {"alignment: the same at 2 bpp", L::HoriAlign, [](LayoutFacts& f) { f.nozzles = 512, f.bits = 2; },
         F::TwoBit},
        {"alignment: 512, L 2, colour-white-colour", L::HoriAlign,
         [](LayoutFacts& f) { f.nozzles = 512, f.levels = 2, f.cwcMode = 1; }, F::EightColour},
        {"alignment: 512, L 2", L::HoriAlign, [](LayoutFacts& f) { f.nozzles = 512, f.levels = 2; },
         F::Konica},
        {"alignment: 256, L 2, colour-white-colour", L::HoriAlign,
         [](LayoutFacts& f) { f.levels = 2, f.cwcMode = 1; }, F::TwoBit},
        {"alignment: 256, L 1, G 3", L::HoriAlign, [](LayoutFacts& f) { f.levels = 1, f.groups = 3; },
         F::None},
        {"alignment: 256, plain", L::HoriAlign, [](LayoutFacts&) {}, F::Generic},
        {"alignment: 256, three offset whites", L::HoriAlign,
         [](LayoutFacts& f) { f.colours = 7, f.whites = 3, f.whiteInLine = false; }, F::None},
        {"alignment: Polaris pair, one group", L::HoriAlign,
         [](LayoutFacts& f) { f.polarisPair = true, f.groups = 1; }, F::Generic},
        {"effect: 512, 4 colours, L 0, G 2 has no nozzle-count branch", L::HoriEffect,
         [](LayoutFacts& f) { f.nozzles = 512; }, F::Generic},
        {"effect: vertical offset on old boards", L::HoriEffect,
         [](LayoutFacts& f) { f.verOffset = 3, f.printVer = 1; }, F::TwoBit},
        {"check: vertical offset, WCV rows", L::HoriBidiCheck,
         [](LayoutFacts& f) { f.verOffset = 3, f.wcvMode = 1; }, F::WCV},
        {"effect: old boards, L 1, G 3", L::HoriEffect,
         [](LayoutFacts& f) { f.printVer = 2, f.levels = 1, f.groups = 3; }, F::Generic},
        {"effect: Polaris pair, L 0, one group", L::HoriEffect,
         [](LayoutFacts& f) { f.polarisPair = true, f.groups = 1; }, F::Polaris},
        {"check: Polaris pair, L 1, G 3", L::HoriBidiCheck,
         [](LayoutFacts& f) { f.polarisPair = true, f.levels = 1, f.groups = 3; }, F::None},
        {"effect: four groups, L 0", L::HoriEffect, [](LayoutFacts& f) { f.groups = 4; }, F::RowCross},
        {"effect: 2 bpp, L 6", L::HoriEffect, [](LayoutFacts& f) { f.bits = 2, f.levels = 6; }, F::TwoBit},
        {"check: 2 bpp, L 6", L::HoriBidiCheck, [](LayoutFacts& f) { f.bits = 2, f.levels = 6; },
         F::EightColour},
        {"check: 2 bpp, L 4", L::HoriBidiCheck, [](LayoutFacts& f) { f.bits = 2, f.levels = 4; },
         F::EightColour},
        {"check: L 1, G 3", L::HoriBidiCheck, [](LayoutFacts& f) { f.levels = 1, f.groups = 3; }, F::None},
        {"effect: three offset whites", L::HoriEffect,
         [](LayoutFacts& f) { f.colours = 7, f.whites = 3, f.whiteInLine = false; }, F::None},
        {"effect: four whites, offset", L::HoriEffect,
         [](LayoutFacts& f) { f.colours = 8, f.whites = 4, f.whiteInLine = false; }, F::Generic},
        {"white horizontal: any layout", L::WhiteHori, [](LayoutFacts& f) { f.verOffset = 5, f.levels = 1; },
         F::FourWhite},
        {"vertical check: three offset whites", L::VertCheck,
         [](LayoutFacts& f) { f.colours = 7, f.whites = 3, f.whiteInLine = false; }, F::None},
        {"feed step, vertical offset", L::FeedStep, [](LayoutFacts& f) { f.verOffset = 1; }, F::VerOffset},
        {"feed-step check, eight colours", L::FeedStepCheck, [](LayoutFacts& f) { f.colours = 8; },
         F::EightColour},
        {"feed-step check, vertical offset", L::FeedStepCheck, [](LayoutFacts& f) { f.verOffset = 1; },
         F::Generic},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no change leaks into the next one.
        LayoutFacts f = Plain();
        c.change(f);
        EXPECT_EQ(testprint::ChooseTestFamily(c.launcher, f), c.family) << c.what;
    }
    // The platform level check prints with the generic family on any layout.
    for (const Case& c : cases) {
        LayoutFacts f = Plain();
        c.change(f);
        // The case's own launcher and family go unused here; its change only supplies a layout.
        // Among them are layouts for which the case's own launcher gets no family at all, and the
        // level check must still get Generic.
        EXPECT_EQ(testprint::ChooseTestFamily(L::PlatformLevel, f), F::Generic) << c.what;
    }
}

// Walks the rule table itself rather than sample layouts, so a newly added rule is checked without
// a new case. It catches a rule that names a family whose factory does not take the launcher's
// code.
TEST(FamilyChoice, EveryListEndsAndEveryChosenFamilyTakesItsCode) {
    std::set<L> launchers;
    for (const testprint::FamilyRule& rule : testprint::FamilyRules()) {
        // Recorded before the None rules are skipped, so that a launcher counts, and has its last
        // rule checked below, even if its rules give only None.
        launchers.insert(rule.launcher);
        if (rule.family == F::None)
            continue;
        // Default settings are enough, as the factory is only asked about the code and no pattern
        // is made.
        const auto factory = testprint::MakeTestFactory(rule.family, std::make_shared<PrintParam>());
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->Accepts(testprint::LauncherCode(rule.launcher)))
            << testprint::FamilyName(rule.family) << " for code " << testprint::LauncherCode(rule.launcher);
    }
    // A launcher without any rule would not show up in the set, so the count is what reveals a
    // missing list. It has to be raised when a launcher gets its first rule.
    EXPECT_EQ(launchers.size(), 14u);
    // A list's last rule takes any layout, so that its order alone decides.
    for (const L launcher : launchers) {
        // Overwritten at each match, so it ends on the launcher's last rule in table order, even
        // if the rules of one launcher do not stand together.
        const testprint::FamilyRule* last = nullptr;
        for (const testprint::FamilyRule& rule : testprint::FamilyRules())
            if (rule.launcher == launcher)
                last = &rule;
        ASSERT_NE(last, nullptr);
        // These are default facts, not those of Plain(): zero or unset fields must satisfy the
        // rule too.
        EXPECT_TRUE(last->Matches(LayoutFacts{})) << testprint::LauncherCode(launcher);
    }
}

class FamilyJobTest : public testsupport::LevelFamilyTest {};

// Follows the whole way from settings through facts and family to the job. The steps share one
// param, and what an earlier step set stays in force until a later one replaces it.
TEST_F(FamilyJobTest, TheJobCarriesTheChosenFamilyOrIsNotMade) {
    // The settings the rules read: levels from the head lists, the Polaris pair from the head maker.
    Layout(4, 4, 256, 1);
    // Four groups with level 1 is the table's Konica case for the vertical test. With no job
    // settings passed, the speed index and bits per pixel come out as -1.
    auto job = testprint::MakeTestJob(L::VertArrange, param);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->TestCode, testprint::code::kVertArrange);
    EXPECT_EQ(job->SpeedIndex, -1);
    EXPECT_EQ(job->BitsPerPixel, -1);
    ASSERT_NE(job->Factory, nullptr);
    EXPECT_TRUE(job->Factory->Accepts(testprint::code::kVertCorrection)); // Konica's, not the generic's

    // The four-group layout from above still applies; only the launcher and the job settings
    // change. The values given here must arrive in the job unchanged.
    job = testprint::MakeTestJob(L::HoriAlign, param, {2, -1, 720, 2});
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->TestCode, testprint::code::kHoriAlign);
    EXPECT_EQ(job->SpeedIndex, 2);
    EXPECT_EQ(job->XResolution, 720);
    EXPECT_EQ(job->BitsPerPixel, 2);

    // A Polaris pair on one level above the lowest with two groups has no nozzle check: no job, a log line.
    Layout(4, 2, 256, 1);
    // The maker and the board version make the pair together: with this maker, version 4 gets no
    // job and version 3, at the end of the test, gets one.
    param->MachineSettings.CurrentPrinter.HeadManufacturer = "Polaris512";
    param->MachineSettings.PrintVer = 4;
    // Checked first, so that the null job below can be put down to the rule for level 1 and not to
    // a misread layout.
    EXPECT_EQ(testprint::FactsOf(*param, 1).levels, 1);
    EXPECT_EQ(testprint::MakeTestJob(L::NozzleCheck, param), nullptr);
    // The log line has to be in the file before the folder is read below.
    ASSERT_TRUE(params::FlushLog());
    std::string logged;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test"))
        if (entry.path().filename().string().find("command.log") != std::string::npos)
            logged += testsupport::ReadFile(entry.path());
    // The number is the nozzle check's code and the bracketed word the name of the family None;
    // rewording the log message breaks this check.
    EXPECT_NE(logged.find("test print 6: no test family (none)"), std::string::npos) << logged;
    // An odd board version is no pair.
    param->MachineSettings.PrintVer = 3;
    EXPECT_NE(testprint::MakeTestJob(L::NozzleCheck, param), nullptr);
}

// One param serves all three calls, so each starts from what the one before left behind.
TEST(FamilyChoice, StepCheckSettingsOfTheFeedStepLaunchers) {
    PrintParam param;
    auto& c = param.MachineSettings.Calibration;
    // A value that none of the calls passes in, so the checks show that it was overwritten.
    c.StepCheckOption = 3;
    testprint::ApplyStepCheckSettings(L::FeedStepCheck, {2, 1, true}, param);
    EXPECT_EQ(c.StepFeatherIndex, 2);
    // With the flag set, the stored option is one more than the choice passed in: 1 becomes 2.
    // That leaves 0 free to mean no split, which is what the next call, with the flag off, stores
    // for the same choice.
    EXPECT_EQ(c.StepCheckOption, 2);
    testprint::ApplyStepCheckSettings(L::FeedStepCheck, {1, 1, false}, param);
    EXPECT_EQ(c.StepCheckOption, 0);
    // Set again because the call before left 0; otherwise the next check would pass even if the
    // plain feed step did not reset the option.
    c.StepCheckOption = 3;
    testprint::ApplyStepCheckSettings(L::FeedStep, {}, param);
    EXPECT_EQ(c.StepCheckOption, 0);
    EXPECT_EQ(c.StepFeatherIndex, 1);
}

} // namespace
