/*
 * Checks the ink supply rules: which colours are stored, how parameters are sent and read back,
 * and how ink path errors are cleared. The colour test works on a plain parameter object; the
 * others talk to a simulated ink board and read its trace, so they compare what arrived rather
 * than what was meant to be sent. The alarm record is one shared instance, which the fixture
 * empties before and after each test. Cases that silence the board show that a lost answer leaves
 * the matching state untouched and is reported once.
 */
#include "maintenance/inksupply.h"

#include "control/inkalarm.h"
#include "params/printparam.h"
#include "tests/maintenance/tensionboard.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;
using Alarms = control::CInkAlarmStatus;

TEST(InkColours, TheSpecialEightColourSetStoresItsOwnNamesWithTheSameBits) {
    PrintParam p;
    p.MachineSettings.HeadArrangement.ColorNo = 8;
    p.PrintModeLists.InkLevelValidList = {"K", "B", "LM", "F", "Q"};
    std::array<bool, mt::kInkColourBoxes> selected{};
    // The box number is what the bit list stores, 4 and 8 here. SpecialEightColor changes only the
    // name written for box 4, from "LC" to "B".
    selected[4] = selected[8] = true; // the boxes texted "LC" (or "B") and the cleaning fluid

    mt::StoreInkColours(p, selected);
    EXPECT_EQ(p.PrintModeLists.InkLevelValidList, (std::vector<std::string>{"LC", "F"}));
    EXPECT_EQ(p.PrintModeLists.InkLevelBitList, (std::vector<int>{4, 8}));

    p.MachineSettings.SpecialEightColor = 1;
    mt::StoreInkColours(p, selected);
    EXPECT_EQ(p.PrintModeLists.InkLevelValidList, (std::vector<std::string>{"B", "F"}));
    EXPECT_EQ(p.PrintModeLists.InkLevelBitList, (std::vector<int>{4, 8}));

    // Reading goes by name, so the same list selects different boxes: "B" is box 4 in the special
    // set alone, and "LM" is box 5 in the normal set alone.
    p.PrintModeLists.InkLevelValidList = {"K", "B", "LM", "F", "Q"};
    const auto special = mt::SelectedInkColours(p);
    EXPECT_TRUE(special[0] && special[4] && special[8]);
    EXPECT_FALSE(special[5]) << "LM is no name of the special set";
    p.MachineSettings.SpecialEightColor = 0;
    const auto normal = mt::SelectedInkColours(p);
    EXPECT_TRUE(normal[0] && normal[5] && normal[8]);
    EXPECT_FALSE(normal[4]);
}

class InkSupplyTest : public tensiontest::TensionBoardTest {
protected:
    void SetUp() override {
        Start();
        rules = std::make_unique<mt::InkSupplyRules>(*talk);
        Alarms::GetInstance().Clear();
    }
    void TearDown() override {
        Alarms::GetInstance().Clear();
        // The rules were built on the fixture's talk object, so they go before the base class
        // tears down.
        rules.reset();
        TensionBoardTest::TearDown();
    }
    // The ink parameters the ink board received, "index=value".
    Lines Sets() {
        // The trace is complete only once the boards are idle.
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        Lines lines;
        // The length is checked before the bytes are read: one for the index and two for the
        // value, low byte first.
        for (const auto& e : board->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == 0x550 && e.data.size() == 3)
                lines.push_back(std::to_string(e.data[0]) + "=" +
                                std::to_string(platform::GetLe16(e.data, 1)));
        return lines;
    }
    Lines Clears() {
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        Lines lines;
        // Five bytes arrive, but only the first three, which tell the requests apart, are listed.
        for (const auto& e : board->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == 0x55E && e.data.size() == 5)
                lines.push_back(std::to_string(e.data[0]) + "," + std::to_string(e.data[1]) + "," +
                                std::to_string(e.data[2]));
        return lines;
    }

    testsupport::MessageBoxRecorder boxes;
    std::unique_ptr<mt::InkSupplyRules> rules;
};

TEST_F(InkSupplyTest, ApplyRaisesLowValuesSkipsSilentParametersAndRefusesWhatTheWireCannotCarry) {
    // The lowest value depends on the parameter: "-4" becomes 0 at index 1, while "0" becomes 1 at
    // index 2. Text that is no number, "abc", ends as 1 at index 3. " 12" is sent as 12 and its
    // text stays as typed, because only raised values are written back.
    std::array<std::string, mt::kInkParameters> texts = {"0", "-4", "0", "abc", "65535", " 12", "7", "9"};
    std::array<bool, mt::kInkParameters> enabled;
    enabled.fill(true);
    // A disabled parameter is skipped without shifting the others: index 7 still goes out as 7.
    enabled[6] = false;
    ASSERT_TRUE(rules->ApplyParameters(texts, enabled));
    EXPECT_EQ(Sets(), (Lines{"0=0", "1=0", "2=1", "3=1", "4=65535", "5=12", "7=9"}));
    EXPECT_EQ(texts,
              (std::array<std::string, mt::kInkParameters>{"0", "0", "1", "1", "65535", " 12", "7", "9"}));
    // One pause of 30 for each parameter sent, so seven and not eight.
    EXPECT_EQ(slept, std::vector<int>(7, 30));

    const auto read = rules->ReadParameters();
    EXPECT_EQ(read[2].text, "1");
    EXPECT_EQ(read[4].text, "65535");
    EXPECT_TRUE(read[7].answered);

    // Drops the first round's frames, so that an empty list below speaks for the refused call
    // alone.
    board->Boards().ClearTrace();
    texts[5] = "65536";
    EXPECT_FALSE(rules->ApplyParameters(texts, enabled));
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "搅拌电机间歇时间(秒)：值大于65535，未发送任何参数！");
    EXPECT_EQ(Sets(), Lines{}) << "nothing goes out, not even the parameters before it";
}

TEST_F(InkSupplyTest, ASilentInkBoardReadsAsDashesAndIsToldOnce) {
    Silence(sim::packet::ISB);
    const auto read = rules->ReadParameters();
    for (const auto& r : read) {
        EXPECT_EQ(r.text, "-");
        EXPECT_FALSE(r.answered);
    }
    const auto shown = boxes.Shown();
    // Eight unanswered parameters, one message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "墨路系统交互失败");
}

TEST_F(InkSupplyTest, ClearingClearsTheAnsweredKindsAndTheWholeRecordOnlyWhenAllAnswered) {
    auto& alarms = Alarms::GetInstance();
    rules->ClearInkPathErrors();
    EXPECT_EQ(Clears(), Lines{}) << "no flag: nothing to send";
    // The first three bytes come back in the clear request: 0x41, 4, 2 is sent as "65,4,2". The
    // third byte is the kind whose flag is set.
    alarms.Update({0x41, 4, 2, 3, 0, 0, 0, 0});
    alarms.Update({0x41, 4, 3, 1, 0, 0, 0, 0});
    ASSERT_TRUE(Alarms::ErrorKindSet(alarms.Snapshot(), 2));
    Silence(sim::packet::ISB, 1, 1); // the answer to the second request is lost
    rules->ClearInkPathErrors();
    // The lost answer does not hold back any request: both go out, and only the flag of the
    // answered kind 2 is cleared.
    EXPECT_EQ(Clears(), (Lines{"65,4,2", "65,4,3"}));
    const auto after = alarms.Snapshot();
    EXPECT_FALSE(Alarms::ErrorKindSet(after, 2));
    EXPECT_TRUE(Alarms::ErrorKindSet(after, 3));
    EXPECT_EQ(after.inkUnitSeen, 1) << "the record is not cleared";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "墨路系统交互失败");
    boxes.Clear();

    board->Boards().ClearTrace();
    rules->ClearInkPathErrors();
    // The next call asks again just for kind 3, the one still flagged. This time it is answered,
    // so nothing remains and the record can go.
    EXPECT_EQ(Clears(), Lines{"65,4,3"});
    EXPECT_EQ(alarms.Snapshot().inkUnitSeen, 0) << "all answered: the whole record cleared";
}

TEST_F(InkSupplyTest, OkStoresAndSavesBeforeItAppliesAndRefreshesThePreview) {
    std::array<bool, mt::kInkColourBoxes> selected{};
    selected[0] = selected[3] = true;
    std::array<std::string, mt::kInkParameters> texts;
    texts.fill("5");
    std::array<bool, mt::kInkParameters> enabled;
    enabled.fill(true);
    int refreshed = 0;
    // The last parameter is the bad one, so the values must be checked before anything is stored,
    // sent or refreshed.
    texts[7] = "70000";
    EXPECT_FALSE(rules->Ok(*GetPrintParam(), selected, true, true, texts, enabled, [&] { ++refreshed; }));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(Load().SystemSettings.PreviewDir, 0) << "a refused value stores nothing";

    texts[7] = "6";
    EXPECT_TRUE(rules->Ok(*GetPrintParam(), selected, false, true, texts, enabled, [&] { ++refreshed; }));
    EXPECT_EQ(refreshed, 1);
    // The trace was not cleared after the refused call, so a count of eight also shows that it
    // sent nothing.
    EXPECT_EQ(Sets().size(), 8u);
    const PrintParam& p = Load();
    EXPECT_EQ(p.SystemSettings.PreviewDir, 1);
    EXPECT_EQ(p.MachineSettings.IfQueryMainTankInkLevel, 0);
    // Boxes 0 and 3 are stored as names and as numbers, in the same order in both lists.
    EXPECT_EQ(p.PrintModeLists.InkLevelValidList, (std::vector<std::string>{"K", "Y"}));
    EXPECT_EQ(p.PrintModeLists.InkLevelBitList, (std::vector<int>{0, 3}));
}

} // namespace
