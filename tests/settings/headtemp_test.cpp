/*
 * Checks how a head arrangement and the board type decide the temperature page's labels and
 * enabled controls, which targets reach the device, and how channel readings become row texts. The
 * tests build a PrintParam with Layout, change the few settings they are about, and pass it to the
 * settings functions. The channel list is the link between the parts: a head's channel is the slot
 * of its target in the table sent and of its reading in the table shown. For sending, a recording
 * device stands in for the boards and keeps the commands and data blocks for comparison.
 */
#include "settings/headtemp.h"

#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace st = settings;

// A head arrangement of `colours` rows, the last `whites` white, `groups` heads each; head n (groups
// first) has channel n unless `channels` says otherwise. Editable, current boards.
std::unique_ptr<PrintParam> Layout(int colours, int whites, int groups, std::vector<int> channels = {}) {
    auto p = std::make_unique<PrintParam>();
    auto& m = p->MachineSettings;
    auto& h = m.HeadArrangement;
    h.ColorNo = colours;
    h.WhiteColorNo = whites;
    h.GroupNo = groups;
    // Rows run inside groups, so head n is row n % colours of group n / colours. With 4 rows and 2
    // groups, head 5 is written as "1,1".
    for (int g = 0; g < groups; ++g)
        for (int r = 0; r < colours; ++r)
            h.HeadArrayOrder.push_back(std::to_string(r) + "," + std::to_string(g));
    // An empty list stands for the default numbering, so a layout without any channels cannot be
    // asked for here.
    if (channels.empty())
        for (int n = 0; n < colours * groups; ++n)
            channels.push_back(n);
    h.JetTemp = channels;
    // Tests overwrite these one at a time: UVLampCtrl = 0 for a page that is not editable,
    // OutputInterface = "UV_USB" for older boards, another HeadManufacturer for heads with rules
    // of their own.
    m.PrintVer = 5;
    m.UVLampCtrl = 1;
    m.OutputInterface = "UV_PCIE_V3";
    m.CurrentPrinter.HeadManufacturer = "Ricoh Gen5";
    return p;
}

// "(kept)" covers both a control with no entry in the changes and an entry that sets no text. That
// differs from "", which means the text is cleared.
std::string TextOf(const st::ControlChanges& c, int id) {
    auto found = c.find(id);
    return found != c.end() && found->second.text ? *found->second.text : "(kept)";
}

// "on", "off" or "kept".
std::string EnabledOf(const st::ControlChanges& c, int id) {
    auto found = c.find(id);
    // The entry may be missing, or it may be there for another property only. Both leave the
    // control's state alone.
    if (found == c.end() || !found->second.enabled)
        return "kept";
    return *found->second.enabled ? "on" : "off";
}

std::string VisibleOf(const st::ControlChanges& c, int id) {
    auto found = c.find(id);
    if (found == c.end() || !found->second.visible)
        return "kept";
    return *found->second.visible ? "shown" : "hidden";
}

// Taken from the settings' own table, so the tests follow it if a control's number changes. The
// row numbers below are written out instead.
const int kEditLC = st::kSetPointControls[st::kSetLC].edit, kEditLM = st::kSetPointControls[st::kSetLM].edit,
          kEditW = st::kSetPointControls[st::kSetW].edit, kEditO = st::kSetPointControls[st::kSetO].edit;
const int kLabelLC = st::kSetPointControls[st::kSetLC].label,
          kLabelLM = st::kSetPointControls[st::kSetLM].label,
          kLabelW = st::kSetPointControls[st::kSetW].label, kLabelO = st::kSetPointControls[st::kSetO].label;
constexpr int kRowLC = 1164, kRowLM = 1165, kRowW = 1314, kRowW6W7 = 1315, kReadW6W7 = 1297;

TEST(HeadTempLayout, LabelsAndEnablingByArrangement) {
    // make is a function so that each row builds its own PrintParam when its turn comes. Only the
    // controls listed in texts and enabled are checked, so a row says nothing about the others.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PrintParam>()> make;
        std::vector<std::pair<int, std::string>> texts;
        std::vector<std::pair<int, std::string>> enabled;
    } cases[] = {
        {"4 colours",
         [] { return Layout(4, 0, 2); },
         {{1282, "K0 - K1"}, {1285, "Y0 - Y1"}},
         {{kEditLC, "off"},
          {kEditLM, "off"},
          {kEditW, "off"},
          {kRowLC, "off"},
          {kRowW, "off"},
          {666, "off"},
          {kEditO, "off"},
          {st::kSetButton, "on"}}},
        {"5 colours, 1 white",
         [] { return Layout(5, 1, 2); },
         {{kRowW, "W0 - W1"}},
         {{kEditW, "on"}, {kRowW, "on"}, {kRowW6W7, "on"}, {kEditLC, "off"}, {kRowLM, "off"}}},
        {"6 colours",
         [] { return Layout(6, 0, 3); },
         {{kRowLC, "LC0 - LC2"}, {kRowLM, "LM0 - LM2"}},
         {{kEditLC, "on"}, {kRowLM, "on"}, {kEditW, "off"}, {kRowW, "off"}}},
        {"6 rows, 2 white",
         [] { return Layout(6, 2, 1); },
         {{kRowW, "W0 - W1"}, {1282, "K0"}, {kRowLM, "LM0"}},
         {{kEditW, "on"}, {kEditLC, "off"}, {kRowLC, "off"}}},
        {"6 rows: white and varnish",
         [] {
             // This count alone moves the rows: six rows with two white otherwise show "W0 - W1"
             // in the W row, and here W and V take the LC and LM rows and their labels.
             auto p = Layout(6, 2, 2);
             p->MachineSettings.HeadArrangement.OilColorNo = 1;
             return p;
         },
         {{kRowLC, "W0 - W1"}, {kRowLM, "V0 - V1"}, {kLabelLC, "W"}, {kLabelLM, "V"}},
         {{kEditLC, "on"}, {kEditLM, "on"}, {kEditW, "off"}}},
        {"7 rows, 1 white",
         [] { return Layout(7, 1, 2); },
         {{kRowW, "W0 - W1"}},
         {{kEditLC, "on"}, {kEditW, "on"}, {kRowW6W7, "on"}}},
        {"8 colours",
         [] { return Layout(8, 0, 2); },
         {{kRowLC, "B0 - B1"},
          {kRowLM, "G0 - G1"},
          {kRowW, "R0 - R1"},
          {kRowW6W7, "O0 - O1"},
          {kLabelLC, "B"},
          {kLabelLM, "G"},
          {kLabelW, "R"},
          {kLabelO, "O"}},
         {{kEditLC, "on"}, {kEditW, "on"}, {kEditO, "on"}, {kRowW6W7, "on"}}},
        {"8 colours, brown",
         [] {
             // Changes only the name of the last colour, from O to Br; the fields enabled stay
             // those of eight colours.
             auto p = Layout(8, 0, 2);
             p->MachineSettings.SpecialEightColor = 1;
             return p;
         },
         {{kRowW6W7, "Br0 - Br1"}, {kLabelO, "Br"}},
         {{kEditO, "on"}}},
        {"8 rows, 2 white",
         [] { return Layout(8, 2, 2); },
         {{kRowW, "W0 - W3"}},
         {{kEditLC, "on"}, {kEditLM, "on"}, {kEditW, "on"}, {kRowLC, "on"}, {kEditO, "off"}}},
        {"8 rows, 4 white by 4",
         [] { return Layout(8, 4, 4); },
         {{kLabelLC, "W"},
          {kLabelLM, "V"},
          {kLabelW, "B"},
          {kRowLC, "W0 - W3"},
          {kRowLM, "V0 - V3"},
          {kRowW, "B0 - B3"},
          {kRowW6W7, "O0 - O3"}},
         {{kEditLC, "on"}, {kRowLC, "on"}, {kEditW, "on"}}},
        {"8 rows, 4 white, two rows and varnish",
         [] {
             auto p = Layout(8, 4, 2);
             // Each white row gets its own text, its number before the head's: "W10 - W11" is
             // white row 1, heads 0 and 1. Without the flag, the next case joins the four rows of
             // two heads into "W0 - W7".
             p->MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode = 1;
             return p;
         },
         {{kRowLC, "W10 - W11"}, {kRowLM, "W20 - W21"}, {kRowW, "W30 - W31"}, {kRowW6W7, "W40 - W41"}},
         {{kEditW, "on"}, {kEditLC, "off"}, {kRowLC, "kept"}}},
        {"8 rows, 4 white",
         [] { return Layout(8, 4, 2); },
         {{kRowW, "W0 - W7"}},
         {{kEditW, "on"}, {kEditLC, "off"}, {kRowLC, "off"}}},
        {"12 rows, 8 white, white-colour-varnish",
         [] {
             auto p = Layout(12, 8, 2);
             // Eight rows count as white, but four of them are shown as V: four rows of two heads
             // each give "W0 - W7" and "V0 - V7". The W row is emptied, not kept.
             p->MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
             return p;
         },
         {{kRowLC, "W0 - W7"}, {kRowLM, "V0 - V7"}, {kRowW, ""}},
         {{kEditW, "on"}, {kEditLC, "off"}, {kEditLM, "off"}}},
        {"eight white beside four colours",
         [] {
             auto p = Layout(12, 8, 2);
             // With this flag each white row has a text of its own, from "W1 0 - 1" to "W8 0 - 1",
             // and the LC row's text is not touched.
             p->MachineSettings.HeadArrangement.EightWhiteFlag = 1;
             return p;
         },
         {{2008, "W1 0 - 1"}, {2016, "W8 0 - 1"}, {1282, "K0 - K1"}, {kRowLC, "(kept)"}},
         {{kEditLC, "off"}, {kRowLC, "off"}, {kRowW, "off"}, {666, "off"}, {kEditW, "on"}, {kEditO, "off"}}},
        {"not editable",
         [] {
             auto p = Layout(4, 0, 2);
             p->MachineSettings.UVLampCtrl = 0;
             return p;
         },
         {},
         {{st::kSetButton, "off"},
          {1024, "off"},
          {1037, "off"},
          {1025, "off"},
          {666, "kept"},
          {kEditLC, "off"}}},
        {"not editable, Xaar 382 heads",
         [] {
             auto p = Layout(4, 0, 2);
             // The same setting as in the case before, but with these heads the controls checked
             // are left as they are instead of being turned off.
             p->MachineSettings.UVLampCtrl = 0;
             p->MachineSettings.CurrentPrinter.HeadManufacturer = "Xaar382";
             return p;
         },
         {},
         {{st::kSetButton, "kept"}, {1024, "kept"}, {kEditLC, "kept"}}},
    };
    for (const auto& c : cases) {
        // Names the case in each failure message, which otherwise shows only a control number.
        SCOPED_TRACE(c.name);
        const auto p = c.make();
        const auto changes = st::TempPageLayout(*p);
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(TextOf(changes, id), text) << id;
        for (const auto& [id, state] : c.enabled)
            EXPECT_EQ(EnabledOf(changes, id), state) << id;
    }
}

TEST(HeadTempLayout, RowsTheLayoutShows) {
    const auto two = Layout(8, 0, 2);
    EXPECT_EQ(VisibleOf(st::TempPageLayout(*two), kReadW6W7), "shown");
    // The page's starting state hides this row, so the layout has to show it explicitly and cannot
    // rely on it being visible.
    EXPECT_EQ(VisibleOf(st::TemplateState(), kReadW6W7), "hidden");
    auto white = Layout(12, 8, 2);
    white->MachineSettings.HeadArrangement.EightWhiteFlag = 1;
    const auto changes = st::TempPageLayout(*white);
    for (int id : {2008, 2009, 2016, 2023})
        EXPECT_EQ(VisibleOf(changes, id), "shown") << id;
    auto varnish = Layout(6, 2, 2);
    varnish->MachineSettings.HeadArrangement.OilColorNo = 1;
    // White and varnish are shown in the LC and LM rows in this arrangement, which leaves the W
    // row with nothing to show.
    EXPECT_EQ(VisibleOf(st::TempPageLayout(*varnish), kRowW), "hidden");
}

TEST(HeadTempChannels, EntriesOutsideTheBoardsTableAreNoChannel) {
    // The last usable channel is 63. The values on either side of the valid range, -1 and 64, must
    // both come out as -1.
    const auto p = Layout(4, 0, 1, {3, -1, 63, 64});
    EXPECT_EQ(st::HeadTempChannel(*p, 0, 0), 3);
    EXPECT_EQ(st::HeadTempChannel(*p, 1, 0), -1);
    EXPECT_EQ(st::HeadTempChannel(*p, 2, 0), 63);
    EXPECT_EQ(st::HeadTempChannel(*p, 3, 0), -1) << "beyond the 64 channels of the reply table";
    EXPECT_EQ(st::HeadTempChannel(*p, 4, 0), -1) << "no head there";
    const auto shortList = Layout(4, 0, 1, {0, 1});
    EXPECT_EQ(st::HeadTempChannel(*shortList, 2, 0), -1) << "beyond the list";
}

// Records what the targets' sending hands the device.
class TargetRecorder : public testsupport::RecordingDevice {
public:
    // blocks[i] is the data that was sent with blockCodes[i].
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<int> blockCodes;
    int SendData(int code, std::span<std::uint8_t> data) override {
        blockCodes.push_back(code);
        // Copied, because the span only refers to the sender's memory, which may be gone when the
        // test looks.
        blocks.emplace_back(data.begin(), data.end());
        return 1;
    }
};

std::vector<std::pair<int, int>> Sent(testsupport::RecordingDevice& d) {
    std::vector<std::pair<int, int>> sent;
    for (const auto& c : d.Commands()) {
        // Checked here for each command, so the callers need to compare only the pairs of channel
        // and target.
        EXPECT_EQ(c.code, 3542);
        sent.emplace_back(c.p1, c.p2);
    }
    return sent;
}

TEST(HeadTempSet, CurrentBoardsGetEachSetChannelInAscendingOrder) {
    // channels given backwards, one head without channel, one beyond the table
    const auto p = Layout(4, 0, 2, {7, 6, 5, 4, -1, 2, 70, 0});
    // The first four are rows 0 to 3 of group 0, the last four the same rows of group 1. Row 0
    // thus has channels 7 and -1, and row 2 has 5 and 70.
    TargetRecorder d;
    // The four 50s are targets for rows this layout does not have. None of them may show up in
    // what is sent.
    st::SendSetPoints(d, *p, {40, 41, 0, 43, 50, 50, 50, 50});
    // K heads: 7 and -1; C: 6, 2; M (0): 5, 70; Y: 4, 0
    EXPECT_EQ(Sent(d), (std::vector<std::pair<int, int>>{{0, 43}, {2, 41}, {4, 43}, {6, 41}, {7, 40}}));

    TargetRecorder none;
    st::SendSetPoints(none, *p, {});
    EXPECT_TRUE(none.Commands().empty()) << "a target of 0 is never sent";
    EXPECT_TRUE(none.blocks.empty());
}

TEST(HeadTempSet, OlderBoardsGetTheWholeTable) {
    auto p = Layout(4, 0, 1, {3, 1, 2, 0});
    // This interface name makes the boards count as older ones, which take one block for the whole
    // table instead of a command per channel.
    p->MachineSettings.OutputInterface = "UV_USB";
    TargetRecorder zeros;
    st::SendSetPoints(zeros, *p, {});
    ASSERT_EQ(zeros.blockCodes, std::vector<int>{3084});
    // Unlike on current boards, a target of 0 is sent: the block always has its 64 bytes, one per
    // channel.
    EXPECT_EQ(zeros.blocks[0], std::vector<std::uint8_t>(64, 0));
    TargetRecorder d;
    st::SendSetPoints(d, *p, {40, 41, 42, 43});
    ASSERT_EQ(d.blocks.size(), 1u);
    // The byte's position is the channel. Row 0 has channel 3, so its 40 is the fourth byte, and
    // row 3's 43 goes to channel 0. Channel 4 has no head and stays 0.
    EXPECT_EQ(std::vector<std::uint8_t>(d.blocks[0].begin(), d.blocks[0].begin() + 5),
              (std::vector<std::uint8_t>{43, 41, 42, 40, 0}));
    EXPECT_TRUE(d.Commands().empty());
}

TEST(HeadTempSet, RowsTakeTheirTargetsByBoardType) {
    // Entry i is 10 + i, so a value in a table tells which target it came from: 14 and 15 are LC
    // and LM, 16 and 17 are W and O.
    const st::SetPoints targets{10, 11, 12, 13, 14, 15, 16, 17};
    auto eight = Layout(8, 0, 1);
    // The last argument chooses the rule, true for current boards and false for older ones. The
    // layout itself is the same in both calls.
    const auto current = st::ChannelTargetTable(*eight, targets, true);
    const auto older = st::ChannelTargetTable(*eight, targets, false);
    EXPECT_EQ(current[7], 17) << "rows 6 and 7 take W and O on current boards";
    EXPECT_EQ(older[5], 15);
    EXPECT_EQ(older[6], 0) << "older boards set no row from 6 on without white";
    // six rows with a white and a varnish row: LC and LM go to rows 4 and 5
    auto varnish = Layout(6, 2, 2);
    varnish->MachineSettings.HeadArrangement.OilColorNo = 1;
    const auto v = st::ChannelTargetTable(*varnish, targets, true);
    EXPECT_EQ(v[4], 14);
    // Slot 10 is row 4 of group 1, as 6 + 4 = 10, so the second group takes the same targets as
    // the first.
    EXPECT_EQ(v[10], 14);
    EXPECT_EQ(v[5], 15);
    // white rows take W, except on eight rows with four white rows by four groups
    const auto white = st::ChannelTargetTable(*Layout(5, 1, 1), targets, true);
    EXPECT_EQ(white[4], 16);
    const auto byFour = st::ChannelTargetTable(*Layout(8, 4, 4), targets, true);
    EXPECT_EQ(byFour[4], 14);
    EXPECT_EQ(byFour[5], 15);
    EXPECT_EQ(byFour[6], 16);
    // Slot 12 is row 4 of the second of the four groups, which again takes LC.
    EXPECT_EQ(byFour[4 + 8], 14);
}

TEST(HeadTempSet, PolarisHeadsGetTheirTargetsPerColour) {
    auto p = Layout(6, 0, 1);
    p->MachineSettings.CurrentPrinter.HeadManufacturer = "Polaris512";
    p->MachineSettings.UsbChannelsMode = 0;
    TargetRecorder d;
    st::SendSetPoints(d, *p, {40, 41, 42, 43, 44, 45, 46, 47});
    // One command per colour row, with consecutive codes and no channel numbers. Six rows give six
    // commands, so the last two targets are not sent.
    EXPECT_EQ(d.Codes(), (std::vector<int>{3034, 3035, 3036, 3037, 3038, 3039}));
    // The target travels in the first parameter: the sixth command carries the sixth target.
    EXPECT_EQ(d.Commands()[5].p1, 45);
}

TEST(HeadTempSet, ATargetOutsideTheRangeNeverReachesTheBoards) {
    const auto p = Layout(4, 0, 1);
    TargetRecorder d;
    // 120 and 81 are too high and -5 is too low, so those rows are left out altogether, not sent
    // with a corrected value. Only row 1's 40 remains.
    st::SendSetPoints(d, *p, {120, 40, -5, 81});
    EXPECT_EQ(Sent(d), (std::vector<std::pair<int, int>>{{1, 40}}));
}

TEST(HeadTempStore, EightEntriesEachWithinTheRangeOrZero) {
    // 80 is still accepted and 81 is not. A rejected entry becomes 0 and keeps its place, since
    // the position tells which row the target belongs to.
    EXPECT_EQ(st::StoredSetPoints({40, 0, 80, 81, -1, 35, 45, 120}), (IntList{40, 0, 80, 0, 0, 35, 45, 0}));
    auto p = Layout(4, 0, 1);
    // A shorter stored list is filled up with zeros to eight entries.
    p->MachineSettings.Temperature = {1, 2, 3};
    EXPECT_EQ(st::LoadSetPoints(*p), (st::SetPoints{1, 2, 3, 0, 0, 0, 0, 0}));
    // With the lamp setting off, IfTempCtrl keeps the page editable. Whether OK also sends the
    // targets then depends on PrintVer: not with 4, but with 2.
    p->MachineSettings.UVLampCtrl = 0;
    p->MachineSettings.PrintVer = 4;
    p->MachineSettings.HeadArrangement.IfTempCtrl = 1;
    EXPECT_TRUE(st::TempEditable(*p));
    EXPECT_FALSE(st::SendSetPointsOnOk(*p)) << "stored, not sent";
    p->MachineSettings.PrintVer = 2;
    EXPECT_TRUE(st::SendSetPointsOnOk(*p));
}

// A table with channel n at 20 + n.
st::TempTable Temperatures() {
    st::TempTable t{};
    for (int n = 0; n < st::kTempChannels; ++n)
        t[static_cast<std::size_t>(n)] = 20 + n;
    return t;
}

TEST(HeadTempReadouts, RowTextsAndWhereTheyShow) {
    const auto t = Temperatures();
    {
        SCOPED_TRACE("a colour head without channel shows 0 and its separator, also at the end");
        const auto p = Layout(4, 0, 2, {0, 1, 2, 3, -1, 5, 6, 7});
        const auto out = st::ComposeReadouts(*p, t);
        // Row K has channels 0 and -1. The head without a channel still adds "0" and a separator,
        // although no head follows it.
        EXPECT_EQ(out[st::kReadK], "20 , 0 , ");
        EXPECT_EQ(out[st::kReadC], "21 , 25");
        // An empty optional means the readout is not updated, which is different from an empty
        // text that would clear it.
        EXPECT_FALSE(out[st::kReadLC]) << "left as it was";
    }
    {
        SCOPED_TRACE("values below 10 keep two digits");
        st::TempTable cold{};
        cold[0] = 5;
        EXPECT_EQ(st::ComposeReadouts(*Layout(4, 0, 1), cold)[st::kReadK], "05");
    }
    {
        SCOPED_TRACE(
            "colour-white-colour with 8 groups: no separator between groups 3 and 4, one at the end");
        auto p = Layout(5, 1, 8);
        p->MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
        const auto rows = st::CurTempRowTexts(*p, t);
        // Row 4 has channel 4 + 5g in group g, so the readings go up in steps of 5 from 24. Groups
        // 3 and 4 read 39 and 44 and run together as "3944".
        EXPECT_EQ(rows[4], "24 , 29 , 34 , 3944 , 49 , 54 , 59 , ");
        EXPECT_EQ(rows[0], "20 , 25 , 30 , 35 , 40 , 45 , 50 , 55");
    }
    {
        SCOPED_TRACE("8 colours without white: rows 4 to 7 in LC, LM, W and W6W7");
        const auto out = st::ComposeReadouts(*Layout(8, 0, 1), t);
        EXPECT_EQ(out[st::kReadLC], "24");
        EXPECT_EQ(out[st::kReadLM], "25");
        EXPECT_EQ(out[st::kReadW], "26");
        EXPECT_EQ(out[st::kReadW6W7], "27");
    }
    {
        SCOPED_TRACE("12 rows, 8 white outside the eight-white layout");
        auto p = Layout(12, 8, 1);
        p->MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
        const auto out = st::ComposeReadouts(*p, t);
        // With one group, rows 4 to 7 are joined in LC and rows 8 to 11 in LM.
        EXPECT_EQ(out[st::kReadLC], "24 , 25 , 26 , 27");
        EXPECT_EQ(out[st::kReadLM], "28 , 29 , 30 , 31");
        EXPECT_FALSE(out[st::kReadW]);
    }
    {
        SCOPED_TRACE("eight-white layout with 12 rows");
        auto p = Layout(12, 8, 1);
        p->MachineSettings.HeadArrangement.EightWhiteFlag = 1;
        const auto out = st::ComposeReadouts(*p, t);
        EXPECT_EQ(out[st::kReadW1], "24");
        // The eight white readouts follow one another from kReadW1, so row 4 + i is shown at
        // kReadW1 + i: row 11 reads 31 at offset 7.
        EXPECT_EQ(out[st::kReadW1 + 7], "31");
        EXPECT_FALSE(out[st::kReadLC]);
        EXPECT_FALSE(out[st::kReadLM]);
        EXPECT_EQ(out[st::kReadY], "23");
    }
    {
        SCOPED_TRACE("6 rows with 2 white: the white rows joined into W");
        const auto out = st::ComposeReadouts(*Layout(6, 2, 2), t);
        // Joined row by row, with the groups inside each row: row 4 has channels 4 and 10, row 5
        // has 5 and 11.
        EXPECT_EQ(out[st::kReadW], "24 , 30 , 25 , 31");
    }
    {
        SCOPED_TRACE("white rows set back: the separator follows group 0 only");
        auto p = Layout(5, 1, 3);
        p->MachineSettings.HeadArrangement.WhiteHeadVerPos = 1;
        // The readings are 24, 29 and 34. Only the first is followed by a separator, so the other
        // two run together.
        EXPECT_EQ(st::ComposeReadouts(*p, t)[st::kReadW], "24 , 2934");
        // Brings the usual separators back although WhiteHeadVerPos is still set.
        p->MachineSettings.HeadArrangement.WhiteHeadNoDummy = 1;
        EXPECT_EQ(st::ComposeReadouts(*p, t)[st::kReadW], "24 , 29 , 34");
    }
    {
        SCOPED_TRACE("older boards: heads without channel add nothing");
        auto p = Layout(5, 1, 2, {0, 1, 2, 3, 4, -1, 6, 7, 8, 9});
        p->MachineSettings.OutputInterface = "UV_USB";
        const auto out = st::ComposeReadouts(*p, t, true);
        // Row K's second head has no channel. Only the separator after the first reading remains,
        // where current boards would show "20 , 0 , ".
        EXPECT_EQ(out[st::kReadK], "20 , ");
        EXPECT_EQ(out[st::kReadC], "21 , 26");
        EXPECT_EQ(out[st::kReadW], "24 , 29");
    }
}

} // namespace
