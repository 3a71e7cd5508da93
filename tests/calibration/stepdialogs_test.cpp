// The rules of the feather-line, whole-table and head vertical test dialogs, and how those dialogs and
// the feed-step dialog start their test prints.

#include "calibration/stepsetup.h"
#include "calibration/testlaunch.h"
#include "calibration/verttest.h"

#include "params/headlayout.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "testprint/familychoice.h"
#include "testprint/testfactory.h"
#include "tests/calibration/horigrid_fixture.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace cal = calibration;
using testsupport::Arrangement;
using testsupport::Printer;

// The limit follows the head: 512 nozzles allow 512 / 2 = 256 lines. The stored list may be
// shorter than the five edits, so reading it has to fill the missing places.
TEST(FeatherLinesTest, CountsUpToHalfARowOfNozzlesAreTakenAsTyped) {
    auto p = Printer({.groups = 1});
    p->MachineSettings.HeadArrangement.HeadHoleNo = 512;
    auto& list = p->MachineSettings.Calibration.StepPass_FeatherLinesList;
    list = {8, 16};
    EXPECT_EQ(cal::FeatherLineLimit(*p), 256);
    EXPECT_EQ(cal::ShownFeatherLines(*p), (std::array<int, 5>{8, 16, 0, 0, 0})) << "missing counts show 0";

    // The result is the index of the first refused text. Both "257" and "300" are over 256, and
    // index 1 is reported. The valid "1" before it is not stored either, because the list changes
    // only when all five texts pass.
    EXPECT_EQ(cal::StoreFeatherLines(*p, {"1", "257", "300", "", ""}), 1);
    EXPECT_EQ(list, (IntList{8, 16})) << "a refused count stores nothing";
    // -1 means that nothing was refused. 256 is the limit itself and still passes, and the list
    // grows from two entries to five.
    EXPECT_EQ(cal::StoreFeatherLines(*p, {"256", "", "-3", "12", "4"}), -1);
    EXPECT_EQ(list, (IntList{256, 0, -3, 12, 4})) << "empty is 0; negative and unordered counts pass";

    EXPECT_EQ(cal::FeatherLinesRefusal(*p), "输入超出范围");
    // The refusal text is chosen from the settings at each call, so a language change takes effect
    // without a reload.
    p->SystemSettings.Language = 2;
    EXPECT_EQ(cal::FeatherLinesRefusal(*p), "Input beyond range");
}

class WholeFlatTest : public testsupport::ParamTest {};

// Writes the 500 values from their texts, saves, loads the settings again and compares. The values
// run from -3 to 499 * 0.0125 - 3 = 3.2375, so negative, zero and fractional numbers all make the
// trip.
TEST_F(WholeFlatTest, AllFiveHundredValuesRoundTripThroughThePrinterFile) {
    LoadWith({});
    PrintParam& p = *GetPrintParam();
    ASSERT_EQ(p.MachineSettings.Calibration.StepForWholeFlat.size(), 500u);
    std::vector<std::string> texts;
    for (int r = 0; r < cal::kWholeFlatSteps; ++r)
        texts.push_back(cal::WholeFlatText(r * 0.0125 - 3));
    texts[7] = "abc";
    // A number beyond the range of a double. It must end as 0, like the unreadable text before it,
    // and not as infinity in the printer file.
    texts[8] = "1e999";
    cal::StoreWholeFlat(p, texts);
    ASSERT_TRUE(SaveParam());
    PrintParam& reloaded = Load();
    const DoubleList& values = reloaded.MachineSettings.Calibration.StepForWholeFlat;
    ASSERT_EQ(values.size(), 500u);
    for (int r = 0; r < cal::kWholeFlatSteps; ++r) {
        const double expected = r == 7 || r == 8 ? 0.0 : r * 0.0125 - 3;
        // The comparison is made on the formatted texts, since the values were stored from such
        // texts and may differ from the computed doubles in digits the format does not keep.
        EXPECT_EQ(cal::WholeFlatText(values[static_cast<std::size_t>(r)]), cal::WholeFlatText(expected)) << r;
    }
}

// Writes the links as "row:value" pairs parted by spaces, in the order they are returned, so that
// a whole layout can be compared as one string and a failure shows every pair.
std::string SlotLinks(const PrintParam& p) {
    std::string out;
    for (const auto& link : cal::VertTestLinks(p))
        out += (out.empty() ? "" : " ") + std::to_string(link.row) + ":" + std::to_string(link.value);
    return out;
}

TEST(VertTestTest, EveryLayoutOfTheTableDrivesItsRows) {
    const std::string base = "0:0 1:1 2:2 3:3";
    struct Case {
        Arrangement a;
        std::string links;
    };
    // The number before the colon is the row of heads, the one after it the slot whose value
    // drives it. They need not agree: "4:6" drives row 4 from slot 6, and "6:6 7:6 8:6 9:6" lets
    // one slot drive four rows. Pairs of cases that differ only in verPos or maxVerOffset show
    // that these fields, too, decide whether the upper rows are linked.
    const Case cases[] = {
        {{.colours = 4, .groups = 2}, base},
        {{.colours = 6, .whites = 2, .groups = 1}, base + " 4:4 5:5"},
        {{.colours = 7, .whites = 1, .groups = 1}, base + " 4:4 5:5 6:6"},
        {{.colours = 7, .whites = 1, .groups = 1, .verPos = 2}, base + " 4:4 5:5"},
        {{.colours = 8, .whites = 2, .groups = 1}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 5, .whites = 1, .groups = 2}, base + " 4:6"},
        {{.colours = 10, .whites = 4, .groups = 2}, base + " 4:4 5:5 6:6"},
        {{.colours = 8, .whites = 4, .groups = 2}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 4, .groups = 2, .verPos = 1}, base},
        {{.colours = 8, .whites = 4, .groups = 4}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 4, .groups = 4, .maxVerOffset = 2}, base},
        {{.colours = 10, .whites = 4, .groups = 4, .verPos = 3}, base + " 4:4 5:5 6:6 7:6 8:6 9:6"},
        {{.colours = 5, .whites = 1, .groups = 6}, base + " 4:6"},
        // eight rows for every group count; the calibration dialog keeps its own rule here
        {{.colours = 4, .groups = 8}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .groups = 3}, base + " 4:4 5:5 6:6 7:7"},
        {{.colours = 8, .whites = 2, .groups = 12}, ""},
        {{.colours = 6, .groups = 3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.colours << " colours, " << c.a.whites << " white, "
                                        << c.a.groups << " groups, verPos " << c.a.verPos);
        EXPECT_EQ(SlotLinks(*Printer(c.a)), c.links);
    }
}

// The offsets as the dialog stores them: loaded, changed in the slots, stored.
IntList LoadChangeStore(PrintParam& p, const std::array<int, 8>& change) {
    // The same working list goes into the load and the store, and the links are computed from the
    // same settings both times. This lets the store put back the offsets of heads that no link
    // reaches.
    std::vector<int> work = cal::VertWorkList(p);
    auto shown = cal::LoadVerticalValues(p, cal::VertTestLinks(p), work, {});
    // The change is added to the loaded value, so a test passes differences and not final offsets.
    for (std::size_t s = 0; s < shown.size(); ++s)
        shown[s] += change[s];
    cal::StoreVerticalValues(p, cal::VertTestLinks(p), work, shown);
    return p.MachineSettings.Calibration.VerErr;
}

TEST(VertTestTest, OffsetsGoToEveryHeadOfTheirRowsAndOtherHeadsKeepTheirs) {
    auto four = Printer({.colours = 4, .groups = 2});
    // Each row has two heads here, which lie side by side in the list. The one value of a slot is
    // written to both, so the change 1, 2, 3, 4 gives four equal pairs.
    EXPECT_EQ(LoadChangeStore(*four, {1, 2, 3, 4, 0, 0, 0, 0}), (IntList{1, 1, 2, 2, 3, 3, 4, 4}));

    auto seven = Printer({.colours = 7, .whites = 1, .groups = 1});
    seven->MachineSettings.Calibration.VerErr = {0, 1, 2, 3, 40, 50, 60};
    // Slots 4 to 6 start at the stored 40, 50 and 60 and go up by one each; the slots with a
    // change of 0 write back what they loaded.
    EXPECT_EQ(LoadChangeStore(*seven, {0, 0, 0, 0, 1, 1, 1, 0}), (IntList{0, 1, 2, 3, 41, 51, 61}));

    auto eight = Printer({.colours = 8, .groups = 4});
    const IntList stored = LoadChangeStore(*eight, {0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(stored.size(), 32u);
    // The head's place in the list is asked from GetHeadIndex, so the check does not depend on how
    // rows and groups are laid out. Each row must carry its own number in all four groups: 8 * 4 =
    // 32 offsets.
    for (int row = 0; row < 8; ++row)
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(stored[static_cast<std::size_t>(GetHeadIndex(*eight, row, g))], row);
    const auto labels = cal::VertTestSlots(*eight).labels;
    EXPECT_EQ(labels, (std::array<std::string, 8>{"K:", "C:", "M:", "Y:", "B", "G", "R", "O:"}));
    EXPECT_TRUE(cal::VertTestSlots(*eight).shown[cal::kSlotO]);

    auto ten = Printer({.colours = 10, .whites = 4, .groups = 4, .verPos = 3});
    const IntList white = LoadChangeStore(*ten, {0, 0, 0, 0, 0, 0, 9, 0});
    int whiteHeads = 0;
    for (int v : white)
        whiteHeads += v == 9;
    // Slot 6 drives rows 6 to 9 in this layout, and each row has four heads: 4 * 4 = 16. The other
    // slots are stored with 0, so no other head can hold a 9.
    EXPECT_EQ(whiteHeads, 16);

    // twelve groups: no row of the table, every one of the 96 offsets kept
    auto twelve = Printer({.colours = 8, .whites = 2, .groups = 12});
    IntList many(96);
    // Neighbouring heads get different values, so an offset moved to a neighbouring head would
    // show as well as one that was changed.
    for (std::size_t h = 0; h < many.size(); ++h)
        many[h] = static_cast<int>(h % 7);
    twelve->MachineSettings.Calibration.VerErr = many;
    EXPECT_EQ(LoadChangeStore(*twelve, {1, 1, 1, 1, 1, 1, 1, 1}), many);
}

TEST(VertTestTest, SlotsShowAndAreNamedByTheLayout) {
    // Visibility and names are compared as separate strings because they are independent: a hidden
    // slot still has a label, as the first case shows with four visible slots and eight names.
    struct Case {
        Arrangement a;
        int dummy;
        std::string shown; // K C M Y LC LM W O
        std::string labels;
    };
    // The layout also picks the names. Adding a varnish row to the six-colour layout with two
    // whites turns "W0 W2" into "W V" while the same six slots stay visible.
    const Case cases[] = {
        {{.colours = 4, .groups = 2}, 0, "11110000", "K: C: M: Y: LC: LM: W: O:"},
        {{.colours = 5, .whites = 1, .groups = 2}, 0, "11110010", "K: C: M: Y: LC: LM: W: O:"},
        {{.colours = 6, .whites = 2, .groups = 1, .varnish = 1}, 0, "11111100", "K: C: M: Y: W V W: O:"},
        {{.colours = 6, .whites = 2, .groups = 1}, 0, "11111100", "K: C: M: Y: W0 W2 W: O:"},
        {{.colours = 7, .whites = 1, .groups = 1, .verPos = 1}, 0, "11111100", "K: C: M: Y: LC: LM: W: O:"},
        {{.colours = 8, .whites = 2, .groups = 2}, 0, "11111111", "K: C: M: Y: LC: LM: W0 W2"},
        {{.colours = 8, .whites = 2, .groups = 4, .verPos = 1}, 1, "11111100", "K: C: M: Y: LC: LM: W0 W4"},
        {{.colours = 8, .whites = 4, .groups = 1}, 0, "11111111", "K: C: M: Y: W0 W1 W2 W3"},
        {{.colours = 8, .whites = 4, .groups = 4}, 0, "11111110", "K: C: M: Y: W V B G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a.colours << " colours, " << c.a.whites << " white, " << c.a.groups << " groups");
        auto p = Printer(c.a);
        p->MachineSettings.HeadArrangement.WhiteHeadNoDummy = c.dummy;
        const cal::VertSlotLayout l = cal::VertTestSlots(*p);
        std::string shown, labels;
        for (int s = 0; s < cal::kVertSlots; ++s) {
            shown += l.shown[static_cast<std::size_t>(s)] ? '1' : '0';
            labels += (s ? " " : "") + l.labels[static_cast<std::size_t>(s)];
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(labels, c.labels);
    }
}

// The frame's gate and thread start, recorded; the gate answers as told.
class StarterRecorder : public cal::TestPrintStarter {
public:
    bool OnCleanFlashReturn(int operation) override {
        calls.push_back("gate " + std::to_string(operation));
        return grant;
    }
    bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob> job) override {
        // Takes over the job and keeps it, so that its fields and factory can still be read after
        // the launch has returned.
        jobs.push_back(std::move(job));
        calls.push_back("start");
        return true;
    }
    bool grant = true;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<testprint::TestPrintJob>> jobs;
};

class DialogLaunchTest : public testsupport::ParamTest {
protected:
    // The list entries are parted by "&", so resolution entry 0 is 720 and entry 1 is 1440.
    // Feather entry 1 is 16. The tests pass such entry numbers, not the values.
    PrintParam& Open(const Keys& keys = {}) {
        return LoadWith(keys,
                        {{"HoriPrintResolutionList", "720&1440"}, {"StepPass_FeatherLinesList", "0&16"}});
    }
    StarterRecorder starter;
};

TEST_F(DialogLaunchTest, EveryButtonPrintsItsCodeWithTheDialogsSelections) {
    PrintParam& p = Open();
    using T = cal::DialogTest;
    struct Case {
        T test;
        cal::DialogTestChoice choice;
        int code, speed, passes, x;
    };
    // A -1 marks a field this button does not set: the step prints carry a pass index but no speed
    // or resolution, the vertical tests the reverse. The resolution arrives in the job as the
    // list's value, so entry 1 becomes 1440.
    const Case cases[] = {
        {T::StepPrint, {.totalPass = 0}, 2, -1, 0, -1},
        {T::StepEffect, {.totalPass = 0}, 3, -1, 0, -1},
        {T::StepCheck, {.totalPass = 0, .featherEntry = 1, .layerMode = 3}, 4, -1, 0, -1},
        {T::VertPrint, {.speed = 1, .resolutionEntry = 1}, 10, 1, -1, 1440},
        {T::VertCheck, {.speed = 2, .resolutionEntry = 0}, 5, 2, -1, 720},
        {T::WholeTable, {}, 17, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Dropping the job of the previous case makes jobs[0] the one just launched.
        starter.jobs.clear();
        ASSERT_TRUE(cal::LaunchDialogTest(starter, c.test, c.choice));
        ASSERT_EQ(starter.jobs.size(), 1u);
        const testprint::TestPrintJob& job = *starter.jobs[0];
        EXPECT_EQ(job.TestCode, c.code);
        EXPECT_EQ(job.SpeedIndex, c.speed);
        EXPECT_EQ(job.TotalPassIndex, c.passes);
        EXPECT_EQ(job.XResolution, c.x);
        EXPECT_EQ(job.BitsPerPixel, -1);
        ASSERT_NE(job.Factory, nullptr);
    }
    // The step check is third in the table. The launches after it must leave these two settings
    // alone, which is why they are read after the loop.
    EXPECT_EQ(p.MachineSettings.Calibration.StepFeatherIndex, 1) << "the last step check's feather entry";
    EXPECT_EQ(p.MachineSettings.Calibration.StepCheckOption, 3);
    // The debug setting alone turns the step check from code 4 into code 15.
    p.SystemSettings.IsDebug = 1;
    starter.jobs.clear();
    ASSERT_TRUE(cal::LaunchDialogTest(starter, T::StepCheck, {.totalPass = 0}));
    EXPECT_EQ(starter.jobs[0]->TestCode, 15);
    EXPECT_EQ(p.MachineSettings.Calibration.StepCheckOption, 0) << "not ticked";
}

TEST_F(DialogLaunchTest, NothingIsAskedOrChangedWhenNothingCanPrint) {
    PrintParam& p =
        Open({{"ColorNo", "7"}, {"WhiteColorNo", "3"}, {"WhiteHeadVerPos", "5"}, {"GroupNo", "2"}});
    auto& c = p.MachineSettings.Calibration;
    c.StepFeatherIndex = 1;
    c.StepCheckOption = 2;
    // Both launches fail on something known beforehand, a missing family and an entry outside the
    // two-entry list. They must end before the gate is asked, so the recorder stays empty.
    EXPECT_FALSE(cal::LaunchDialogTest(starter, cal::DialogTest::VertCheck, {.resolutionEntry = 0}))
        << "no family checks the vertical arrangement here";
    EXPECT_FALSE(cal::LaunchDialogTest(starter, cal::DialogTest::VertPrint, {.resolutionEntry = 2}))
        << "a resolution entry past the list";
    EXPECT_TRUE(starter.calls.empty());

    // This launch could print, so it reaches the gate with operation 7. The refusal has to come
    // before the selections are written and before a job is started, so no "start" follows in the
    // list.
    starter.grant = false;
    EXPECT_FALSE(cal::LaunchDialogTest(starter, cal::DialogTest::StepCheck, {.featherEntry = 0}));
    EXPECT_EQ(starter.calls, (std::vector<std::string>{"gate 7"}));
    EXPECT_EQ(c.StepFeatherIndex, 1) << "a refused gate leaves the step selections";
    EXPECT_EQ(c.StepCheckOption, 2);
}

// The white-colour-varnish rows set off from the others take the step check (code 4) but print nothing
// of the full check (code 15, "IsDebug"): that launch asks nothing either.
TEST_F(DialogLaunchTest, AFamilyThatDoesNotPrintTheCodeAsksNothing) {
    PrintParam& p = Open({{"PrintHeadRowWCVMode", "1"}});
    p.MachineSettings.Calibration.VerOffset.assign(8, 0);
    p.MachineSettings.Calibration.VerOffset[1] = 30;
    p.SystemSettings.IsDebug = 1;
    EXPECT_FALSE(cal::LaunchDialogTest(starter, cal::DialogTest::StepCheck, {.totalPass = 0}));
    EXPECT_TRUE(starter.calls.empty());
    // Clearing the debug setting is the only difference from the launch that failed. The single
    // job counted below also shows that the first attempt left none behind.
    p.SystemSettings.IsDebug = 0;
    ASSERT_TRUE(cal::LaunchDialogTest(starter, cal::DialogTest::StepCheck, {.totalPass = 0}));
    ASSERT_EQ(starter.jobs.size(), 1u);
    EXPECT_EQ(starter.jobs[0]->TestCode, 4);
}

TEST_F(DialogLaunchTest, TheDialogsChooseTheirOwnFamilies) {
    using testprint::ChooseTestFamily;
    using F = testprint::TestFamily;
    using L = testprint::TestLauncher;
    // One set of facts is put to several launchers. The family depends on who launches as well as
    // on the layout, so two dialogs may print the same machine through different families.
    testprint::LayoutFacts eight;
    eight.colours = 8;
    eight.printVer = 3;
    EXPECT_EQ(ChooseTestFamily(L::StepDialog, eight), F::EightColour) << "the feed-step dialog's own row";
    EXPECT_EQ(ChooseTestFamily(L::FeedStep, eight), F::Generic) << "the calibration dialog's step print";
    EXPECT_EQ(ChooseTestFamily(L::VertCorrection, eight), F::EightColour);
    EXPECT_EQ(ChooseTestFamily(L::VertCheck, eight), F::Generic) << "no eight-colour row for the check";
    // Starts from the facts above and keeps its printVer of 3. Every later assignment adds to the
    // ones before it, so the order of these steps is part of the test.
    testprint::LayoutFacts konica = eight;
    konica.colours = 4;
    konica.levels = 1;
    konica.groups = 4;
    konica.whites = 4;
    EXPECT_EQ(ChooseTestFamily(L::VertCorrection, konica), F::Konica);
    EXPECT_EQ(ChooseTestFamily(L::VertCheck, konica), F::FourWhite);
    // Three groups instead of four leave the check without a family while printVer is 3. With
    // printVer 2 the same layout falls back to the generic one.
    konica.groups = 3;
    EXPECT_EQ(ChooseTestFamily(L::VertCheck, konica), F::None);
    konica.printVer = 2;
    EXPECT_EQ(ChooseTestFamily(L::VertCheck, konica), F::Generic);
    // A set verOffset takes precedence over the generic family for the check, but the whole-table
    // launch below ignores it.
    konica.verOffset = 1;
    EXPECT_EQ(ChooseTestFamily(L::VertCheck, konica), F::VerOffset);
    EXPECT_EQ(ChooseTestFamily(L::WholeTable, konica), F::Generic);
}

} // namespace
