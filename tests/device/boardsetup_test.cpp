// The head boards' set-up from the printer parameters: what reaches the simulated card per head family,
// the temperature rows of the white and oil layouts, the KM1024 voltage pairs, the legacy boards'
// commands and tables, and parameter lists too short for the heads.

#include "device/boardsetup.h"

#include "device/usbdevice.h"
#include "tests/device/device_fixture.h"
#include "tests/device/golden_packets.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace device;
using devicetest::DeviceTest;
using devicetest::Golden;

// All three pauses are zero, so a set-up run in these tests takes no longer than its sends.
const BoardSetupWaits kNoWaits{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                               std::chrono::milliseconds(0)};

// One call of the set-up on the device object: a command with its five parameters, or a data block.
struct Call {
    // A command always has five entries in params and none in data, a data block the other way
    // round. A command and a block of the same code, such as 3545, therefore never compare equal.
    int code;
    std::vector<int> params;
    std::vector<std::uint8_t> data;
    // Compares code, params and data, so a mismatch in any unused parameter fails a test too.
    bool operator==(const Call&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when a comparison of
// calls fails. Both loops widen to int, without which the bytes would print as characters.
void PrintTo(const Call& c, std::ostream* os) {
    *os << c.code << " (";
    for (int p : c.params)
        *os << p << " ";
    // Hex is switched back after each byte because the stream is shared and would otherwise print
    // later numbers in hex: {1, 132} comes out as 0x1 0x84.
    for (int b : c.data)
        *os << "0x" << std::hex << b << std::dec << " ";
    *os << ")";
}

// Fills the parameters a set-up step leaves out with -1, the last one with 0: Cmd(3542, 0, 40)
// stands for the five values 0, 40, -1, -1, 0. The comparison covers all five, so these fillers
// have to match what the set-up passes.
Call Cmd(int code, int p1 = -1, int p2 = -1, int p3 = -1) {
    return {code, {p1, p2, p3, -1, 0}, {}};
}

// Leaves params empty, as the recording of SendData does.
Call Data(int code, std::vector<std::uint8_t> bytes) {
    return {code, {}, std::move(bytes)};
}

// A device that notes every command and data block it is asked to send, and then sends it.
template <typename Base> class Recording : public Base {
public:
    using Base::Base;
    // Notes the call before passing it on, so a command the base class refuses is still in the
    // list. The result of the base class goes back unchanged.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        calls.push_back({code, {p1, p2, p3, p4, p5}, {}});
        return Base::SendCommand(code, p1, p2, p3, p4, p5);
    }
    // Copies the bytes out of the span first: the span does not own them, and the base class
    // receives it writable.
    int SendData(int code, std::span<std::uint8_t> data) override {
        calls.push_back({code, {}, {data.begin(), data.end()}});
        return Base::SendData(code, data);
    }
    std::vector<Call> calls;
};

using Change = std::function<void(MachineSettingsRecord&)>;

// `rows` colour rows of `groups` heads, numbered row by row; no white or oil rows.
void Layout(MachineSettingsRecord& m, int rows, int groups) {
    // With 2 rows and 2 groups the order becomes "0,0", "0,1", "1,0", "1,1", so head i belongs to
    // row i / groups. The per-head lists in the cases follow this numbering.
    auto& h = m.HeadArrangement;
    h.ColorNo = rows;
    h.GroupNo = groups;
    // A case with white or oil rows must set these counts after calling Layout or Heads, which put
    // them back to zero.
    h.WhiteColorNo = 0;
    h.OilColorNo = 0;
    h.HeadArrayOrder.clear();
    for (int r = 0; r < rows; ++r)
        for (int g = 0; g < groups; ++g)
            h.HeadArrayOrder.push_back(std::to_string(r) + "," + std::to_string(g));
}

// Leaves the temperature and voltage lists alone; each case fills them for rows * groups heads, or
// deliberately shorter.
void Heads(MachineSettingsRecord& m, std::string type, int rows, int groups) {
    m.CurrentPrinter.HeadManufacturer = std::move(type);
    Layout(m, rows, groups);
}

// 720 as the raster resolution packet carries it
const std::vector<std::uint8_t> kRaster720{0xD0, 0x02};

// Holds one baseline of settings that every case starts from, and offers two ways to run the
// set-up: RunOnCard on the simulated PCIe card, or Apply followed by Run on a device the test
// builds itself.
class BoardSetup : public DeviceTest {
protected:
    // The base class has to load the printer first, since the baseline is written over its
    // settings. Entry i of the temperatures is 40 + i, so an expected value tells which entry was
    // taken. Lamp control and temperature control start at 0; cases that expect temperatures
    // switch one of them on.
    void SetUp() override {
        DeviceTest::SetUp();
        auto& m = Machine();
        m.RasterRes = 720;
        m.Temperature = {40, 41, 42, 43, 44, 45, 46, 47};
        m.HeadArrangement.JetTemp.clear();
        m.VoltageAndInk = {};
        m.UVLampCtrl = 0;
        m.HeadArrangement.IfTempCtrl = 0;
        // Taken last, so that the copy holds the finished baseline.
        loaded = m;
    }

    // Starts from the baseline each time, so nothing a case changed carries over to the next row
    // of its table.
    void Apply(const Change& change) {
        Machine() = loaded;
        change(Machine());
    }

    // A template because the PCIe and the USB recording share no common recording type. A failed
    // set-up is reported without ending the test, so the calls made up to then are still compared.
    template <typename Device> std::vector<Call> Run(Device& device) {
        EXPECT_TRUE(SendBoardSetup(device, kNoWaits));
        return device.calls;
    }

    // The set-up on a connected PCIe device that notes its calls.
    std::vector<Call> RunOnCard(const Change& change) {
        // Settings come first, so that the device is already built and connected under the case's
        // own values.
        Apply(change);
        recording.reset(); // before the card list it was bound on goes
        // Called for its fresh cards and list. The plain device it also builds stays unconnected,
        // and the recording one is bound to the same list.
        MakeDevice();
        recording = std::make_unique<Recording<CVqPCIE>>(*list, devicetest::FastWaits());
        recording->ReconnectDevice();
        // Drops what connecting left in the trace, so that Frames() afterwards shows the set-up
        // alone.
        Sim().ClearTrace();
        return Run(*recording);
    }

    // The baseline as SetUp left it; Apply only reads it.
    MachineSettingsRecord loaded;
    // Being a member of the derived class, it is destroyed before the card list and the cards in
    // the base class, which it needs while it lives.
    std::unique_ptr<Recording<CVqPCIE>> recording;
};

// Checks the packets on the card rather than the calls, so the encoding of each command is covered
// as well. The expected packets are in order of position, temperatures before voltages, with the
// raster resolution last.
TEST_F(BoardSetup, PacketBoardsPerHeadFamily) {
    struct Case {
        std::string name;
        Change change;
        std::vector<Golden> packets;
    } cases[] = {
        {"KM512i without lamp control: voltages in pairs, a pair without a voltage left out",
         [](auto& m) {
             Heads(m, "KM512i", 4, 2);
             // Positions are given, but lamp control is 0 in the baseline, so no temperature
             // packet is expected.
             m.HeadArrangement.JetTemp = {0, 1, 2, 3, 4, 5, 6, 7};
             m.VoltageAndInk.VoltBit = {0, 1, 2, 3, 4, 5, 6, 7};
             // Heads 4 and 5 form pair 2 with voltages 0 and 30. One zero is enough to drop the
             // pair, so the 30 is not sent either, and the pair numbers go 0, 1, 3.
             m.VoltageAndInk.Voltage = {10, 11, 12, 13, 0, 30, 16, 17};
         },
         {{0, CB, 0x3500, {0, 10, 11}},
          {0, CB, 0x3500, {1, 12, 13}},
          {0, CB, 0x3500, {3, 16, 17}},
          {0, MCB, 0x2344, kRaster720}}},
        {"Ricoh Gen5: temperatures, no voltages",
         [](auto& m) {
             Heads(m, "Ricoh Gen5", 4, 1);
             m.UVLampCtrl = 1;
             // Row 0 with 40 degrees sits at position 3 and row 3 with 43 at position 0, so the
             // packets, sorted by position, run from 43 down to 40.
             m.HeadArrangement.JetTemp = {3, 2, 1, 0};
             m.VoltageAndInk.VoltBit = {0, 1, 2, 3};
             m.VoltageAndInk.Voltage = {10, 11, 12, 13};
         },
         {{0, CB, 0x2503, {0, 43}},
          {0, CB, 0x2503, {1, 42}},
          {0, CB, 0x2503, {2, 41}},
          {0, CB, 0x2503, {3, 40}},
          {0, MCB, 0x2344, kRaster720}}},
        {"other head types: one voltage per position",
         [](auto& m) {
             Heads(m, "Polaris512", 2, 1);
             // The first head sits at position 5, the second at 2, so the second head's 21 goes
             // out first. The third byte is 0xFF where a paired head would have its partner's
             // voltage.
             m.VoltageAndInk.VoltBit = {5, 2};
             m.VoltageAndInk.Voltage = {20, 21};
         },
         {{0, CB, 0x3500, {2, 21, 0xFF}}, {0, CB, 0x3500, {5, 20, 0xFF}}, {0, MCB, 0x2344, kRaster720}}},
        {"temperature positions -1 and 70 set nothing; a later head takes a shared position",
         [](auto& m) {
             Heads(m, "KM512i", 4, 1);
             m.UVLampCtrl = 1;
             // Rows 0 and 1 have positions outside the range. Rows 2 and 3 both name position 2,
             // and only one packet goes out, with the 43 of the later row.
             m.HeadArrangement.JetTemp = {-1, 70, 2, 2};
             // Positions of -1 keep voltages out of the expected packets.
             m.VoltageAndInk.VoltBit = {-1, -1, -1, -1};
         },
         {{0, CB, 0x2503, {2, 43}}, {0, MCB, 0x2344, kRaster720}}},
        {"packet boards: eight colour rows take their own entries, a ninth none",
         [](auto& m) {
             Heads(m, "KM512i", 9, 1);
             m.UVLampCtrl = 1;
             // Gives the ninth row a temperature of its own, so that its missing packet comes from
             // the limit of eight rows and not from a short list.
             m.Temperature.push_back(48);
             m.HeadArrangement.JetTemp = {0, 1, 2, 3, 4, 5, 6, 7, 8};
             m.VoltageAndInk.VoltBit = std::vector<std::int32_t>(9, -1);
         },
         {{0, CB, 0x2503, {0, 40}},
          {0, CB, 0x2503, {1, 41}},
          {0, CB, 0x2503, {2, 42}},
          {0, CB, 0x2503, {3, 43}},
          {0, CB, 0x2503, {4, 44}},
          {0, CB, 0x2503, {5, 45}},
          {0, CB, 0x2503, {6, 46}},
          {0, CB, 0x2503, {7, 47}},
          {0, MCB, 0x2344, kRaster720}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The noted calls are ignored here; the trace on the card is what counts.
        RunOnCard(c.change);
        devicetest::ExpectPackets(Frames(), c.packets);
    }
}

// Rows 4 and 5 of six are the white ones. With an oil row they keep their own entries, 44 and 45;
// without one both take entry 6, which is 46.
TEST_F(BoardSetup, WhiteRowsTakeTheWhiteTemperatureUnlessTheOilLayoutPrintsColourOnThem) {
    auto sixAndTwoWhite = [](int oilRows) {
        return [oilRows](MachineSettingsRecord& m) {
            // Has to come before the white and oil counts, which it sets to zero.
            Heads(m, "KM512i", 6, 1);
            m.UVLampCtrl = 1;
            m.HeadArrangement.WhiteColorNo = 2;
            m.HeadArrangement.OilColorNo = oilRows;
            m.HeadArrangement.JetTemp = {0, 1, 2, 3, 4, 5};
            m.VoltageAndInk.VoltBit = std::vector<std::int32_t>(6, -1);
        };
    };
    // JetTemp maps each row to the position of the same number, so the index in the list serves as
    // the position byte.
    auto temperatures = [](const std::vector<std::uint8_t>& values) {
        std::vector<Golden> packets;
        for (std::size_t p = 0; p < values.size(); ++p)
            packets.push_back({0, CB, 0x2503, {static_cast<std::uint8_t>(p), values[p]}});
        packets.push_back({0, MCB, 0x2344, kRaster720});
        return packets;
    };
    RunOnCard(sixAndTwoWhite(1));
    devicetest::ExpectPackets(Frames(), temperatures({40, 41, 42, 43, 44, 45}));
    RunOnCard(sixAndTwoWhite(0));
    devicetest::ExpectPackets(Frames(), temperatures({40, 41, 42, 43, 46, 46}));
}

// Each list ends at a different head, so every lookup can fail by itself. A missing entry costs
// only the value that needs it: heads 0 and 1 are set completely, and the raster resolution still
// follows.
TEST_F(BoardSetup, ShortListsSkipTheHeadsWithoutAnEntry) {
    RunOnCard([](auto& m) {
        Heads(m, "Polaris512", 4, 1);
        m.UVLampCtrl = 1;
        m.Temperature = {40, 41};
        // Head 2 has a position but no temperature. Head 3 has neither, and the line expected for
        // it names JetTemp.
        m.HeadArrangement.JetTemp = {0, 1, 2};
        m.VoltageAndInk.VoltBit = {0, 1, 2, 3};
        m.VoltageAndInk.Voltage = {10, 11};
    });
    devicetest::ExpectPackets(Frames(), {{0, CB, 0x2503, {0, 40}},
                                         {0, CB, 0x2503, {1, 41}},
                                         {0, CB, 0x3500, {0, 10, 0xFF}},
                                         {0, CB, 0x3500, {1, 11, 0xFF}},
                                         {0, MCB, 0x2344, kRaster720}});
    for (const char* line :
         {"Board set-up: Temperature has no entry 2, skipped",
          "Board set-up: JetTemp has no entry 3, skipped", "Board set-up: Voltage has no entry 2, skipped",
          "Board set-up: Voltage has no entry 3, skipped"})
        EXPECT_TRUE(Logged(line)) << line;
}

// Two KM1024i heads whose first sits at an odd voltage position: the block names pair 1 and starts with
// the second head, each head with its own correction factor.
void OddFirstKM1024i(MachineSettingsRecord& m) {
    Heads(m, "KM1024i", 2, 1);
    // Temperature control alone brings the two temperature commands here, as lamp control is still
    // 0.
    m.HeadArrangement.IfTempCtrl = 1;
    m.HeadArrangement.JetTemp = {0, 1};
    auto& v = m.VoltageAndInk;
    // Head 0 is at position 3 and head 1 at 2, and 3 / 2 gives pair 1. Position 2 comes first in
    // the block, so head 1 leads.
    v.VoltBit = {3, 2};
    v.Voltage = {100, 110};
    v.VoltageLowA = {50, 55};
    v.VoltageLowB = {60, 65};
    // Head 1 gives 110 * 1.2 = 132, 55 * 1.2 = 66 and 65 * 1.2 = 78; head 0 has the factor 1.0 and
    // keeps 100, 50 and 60.
    v.VoltCorrectionValue = {1.0, 1.2};
}

// Compares the noted calls. A block starts with the pair number, followed by each head's voltage
// and low voltages after correction.
TEST_F(BoardSetup, KM1024VoltagePairs) {
    struct Case {
        std::string name;
        Change change;
        std::vector<Call> calls;
        // Empty by default, so that only the cases with skipped entries list log lines.
        std::vector<std::string> logged = {};
    } cases[] = {
        {"KM1024i without an ink type, temperature control on",
         OddFirstKM1024i,
         {Cmd(3542, 0, 40), Cmd(3542, 1, 41), Data(3545, {1, 132, 66, 78, 100, 50, 60}), Cmd(836)}},
        {"KM1024i with ink type 2: row factors and offsets of the second group",
         [](auto& m) {
             Heads(m, "KM1024i", 2, 2);
             auto& v = m.VoltageAndInk;
             v.InkType = 2;
             // Ink type 2 uses the second group; a factor of 9 in the result would show that the
             // first was taken.
             v.VCVForInkList[0] = {9, 9, 9, 9};
             // The first two values are the factors of rows 0 and 1. The last two are offsets
             // added before multiplying: 2.0 adds 20 to the voltage and 1.0 adds 10 to both low
             // voltages. Row 0 gives (40 + 20) * 1.5 = 90, (10 + 10) * 1.5 = 30 and (0 + 10) * 1.5
             // = 15; row 1 gives 80 * 0.5 = 40, 30 * 0.5 = 15 and 10 * 0.5 = 5.
             v.VCVForInkList[1] = {1.5, 0.5, 2.0, 1.0};
             v.VoltBit = {0, 1, 2, 3};
             v.Voltage = {40, 40, 60, 60};
             v.VoltageLowA = {10, 10, 20, 20};
             v.VoltageLowB = {0, 0, 0, 0};
         },
         {Data(3545, {0, 90, 30, 15, 90, 30, 15}), Data(3545, {1, 40, 15, 5, 40, 15, 5}), Cmd(836)}},
        {"a row the ink type's group has no factor for keeps the last one; no offsets",
         [](auto& m) {
             Heads(m, "KM1024i", 2, 2);
             auto& v = m.VoltageAndInk;
             v.InkType = 1;
             // Row 1 finds no factor and goes on with 1.5, so its 60, 20 and 8 become 90, 30 and
             // 12.
             v.VCVForInkList[0] = {1.5};
             v.VoltBit = {0, 1, 2, 3};
             v.Voltage = {40, 40, 60, 60};
             v.VoltageLowA = {10, 10, 20, 20};
             v.VoltageLowB = {4, 4, 8, 8};
         },
         {Data(3545, {0, 60, 15, 6, 60, 15, 6}), Data(3545, {1, 90, 30, 12, 90, 30, 12}), Cmd(836)}},
        {"KM1024a: five bytes, no second low voltage; an ink type without a group keeps the factors at 1",
         [](auto& m) {
             Heads(m, "KM1024a", 2, 1);
             auto& v = m.VoltageAndInk;
             v.InkType = 25;
             v.VoltBit = {0, 1};
             v.Voltage = {100, 110};
             // VoltageLowB stays empty, and no log line or missing block follows from it, since
             // this head type does not use it.
             v.VoltageLowA = {50, 55};
         },
         {Data(3545, {0, 100, 50, 110, 55}), Cmd(836)}},
        {"a pair at a negative position is left out, and one without its low voltages",
         [](auto& m) {
             Heads(m, "KM1024i", 2, 3);
             auto& v = m.VoltageAndInk;
             v.InkType = 1;
             v.VCVForInkList[0] = {2.0, 2.0};
             // Head 0 is at -1, which drops its pair although head 1 has position 0. Heads 2 and 3
             // form pair 1, and the factor 2.0 turns 30, 10, 20 into 60, 20, 40.
             v.VoltBit = {-1, 0, 2, 3, 4, 5};
             v.Voltage = {0, 0, 30, 31, 0, 0};
             v.VoltageLowA = {0, 0, 10, 11, 0, 0};
             // Ends before heads 4 and 5, so their pair is left out, with a log line for each of
             // the two.
             v.VoltageLowB = {0, 0, 20, 21};
         },
         {Data(3545, {1, 60, 20, 40, 62, 22, 42}), Cmd(836)},
         {"Board set-up: VoltageLowB has no entry 4, skipped",
          "Board set-up: VoltageLowB has no entry 5, skipped"}},
        {"a pair whose head has no layout entry for its ink type factor is left out",
         [](auto& m) {
             OddFirstKM1024i(m);
             // The factor of an ink type is chosen by the head's row, which is read from this
             // list.
             m.HeadArrangement.HeadArrayOrder.clear();
             m.HeadArrangement.IfTempCtrl = 0;
             m.VoltageAndInk.InkType = 1;
             m.VoltageAndInk.VCVForInkList[0] = {1.0};
         },
         {Cmd(836)},
         {"Board set-up: HeadArrayOrder has no entry 0, skipped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the calls is part of the check: temperatures, voltage blocks, then 836 for
        // the raster resolution.
        EXPECT_EQ(RunOnCard(c.change), c.calls);
        for (const auto& line : c.logged)
            EXPECT_TRUE(Logged(line)) << line;
    }
}

// Enable once SendDataPackets sends the voltage blocks of code 3545.
TEST_F(BoardSetup, KM1024iBlocksReachTheBoardOfTheirFirstHead) {
    RunOnCard(OddFirstKM1024i);
    devicetest::ExpectPackets(Frames(), {{0, CB, 0x2503, {0, 40}},
                                         {0, CB, 0x2503, {1, 41}},
                                         {0, CB, 0x7500, {1, 100, 50, 60, 132, 66, 78}},
                                         {0, MCB, 0x2344, kRaster720}});

    // pair 17 sits on the second head board as its pair 1
    RunOnCard([](auto& m) {
        OddFirstKM1024i(m);
        m.MoveCardNum = 2;
        m.HeadArrangement.IfTempCtrl = 0;
        m.VoltageAndInk.VoltBit = {35, 34};
    });
    devicetest::ExpectPackets(
        Frames(), {{0, CB_2, 0x7500, {1, 100, 50, 60, 132, 66, 78}}, {0, MCB, 0x2344, kRaster720}});
}

// Looks only at the noted calls, so this test installs no simulated USB machine.
TEST_F(BoardSetup, LegacyAndOtherBoardTypes) {
    auto legacy = [](int printVer, const std::string& heads, int rows) {
        // Captures by copy, because the returned change runs after the arguments are gone; the
        // string behind the reference is copied too.
        return [=](MachineSettingsRecord& m) {
            m.OutputInterface = "UV_USB";
            m.PrintVer = printVer;
            m.UsbChannelsMode = 0;
            m.FlashFrequency = 500;
            m.FlashIntensity = 3;
            Heads(m, heads, rows, 1);
        };
    };
    // Each row has its own command code, from 3034 for row 0 upwards. The flash command closes the
    // list, with the intensity 3 sent as 70. Five Polaris colours are expected to give only four
    // row commands.
    auto rowTemperatures = [](int rows) {
        std::vector<Call> calls;
        calls.reserve(static_cast<std::size_t>(rows) + 1);
        for (int r = 0; r < rows; ++r)
            calls.push_back(Cmd(3034 + r, 40 + r));
        calls.push_back(Cmd(3048, 500, 70));
        return calls;
    };
    auto withTables = [&](int lampControl) {
        return [=](MachineSettingsRecord& m) {
            legacy(4, "KM512i", 7)(m);
            m.UVLampCtrl = lampControl;
            m.HeadArrangement.JetTemp = {0, 1, 2, 3, 4, 5, 6};
            // Position 31 is the last slot of the 32-byte table. Positions 32 and -1 lie outside
            // it, so the voltages 15 and 16 appear nowhere.
            m.VoltageAndInk.VoltBit = {0, 1, 2, 3, 31, 32, -1};
            m.VoltageAndInk.Voltage = {10, 11, 12, 13, 300, 15, 16};
        };
    };
    // The tables are sent at full size, with zero in each slot that no head fills.
    std::vector<std::uint8_t> temperatureTable(64, 0), voltageTable(32, 0);
    for (std::uint8_t r = 0; r < 6; ++r) // legacy boards: rows 0 to 5
        temperatureTable[r] = static_cast<std::uint8_t>(40 + r);
    voltageTable = {10, 11, 12, 13};
    // The assignment above shrank the table to four bytes, so it has to grow back to 32 before
    // slot 31 is written.
    voltageTable.resize(32, 0);
    // A slot is one byte wide, so 300 is stored as 44.
    voltageTable[31] = 300 & 0xFF;

    struct Case {
        std::string name;
        Change change;
        std::vector<Call> calls;
    } cases[] = {
        {"older boards, four colours: per-row temperatures, then the flash", legacy(2, "KM512i", 4),
         rowTemperatures(4)},
        {"older boards, six colours", legacy(2, "KM512i", 6), rowTemperatures(6)},
        {"Polaris heads on per-row channels, six colours", legacy(4, "Polaris512", 6), rowTemperatures(6)},
        {"Polaris heads on per-row channels, five colours", legacy(4, "Polaris512", 5), rowTemperatures(4)},
        {"newer boards with lamp control: both tables",
         withTables(1),
         {Data(3084, temperatureTable), Data(3062, voltageTable), Cmd(3048, 500, 70)}},
        {"newer boards without lamp control: the voltage table only",
         withTables(0),
         {Data(3062, voltageTable), Cmd(3048, 500, 70)}},
        {"packet boards over USB",
         [](auto& m) {
             m.OutputInterface = "UV_USB_V3";
             Heads(m, "KM512i", 2, 1);
             m.VoltageAndInk.VoltBit = {0, 1};
             m.VoltageAndInk.Voltage = {10, 11};
         },
         {Cmd(3545, 0, 10, 11), Cmd(836)}},
        {"a board type in the wrong case is none", [](auto& m) { m.OutputInterface = "uv_pcie_v3"; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.change);
        // A new device per case, so its list of calls starts empty. For the unknown board type the
        // list must stay empty while the set-up still reports success.
        Recording<CVqUSB> usb;
        EXPECT_EQ(Run(usb), c.calls);
    }
}

// The same set-ups as the boards receive them over the USB link.
TEST_F(BoardSetup, UsbSetUpsOverTheLink) {
    auto legacy = [](MachineSettingsRecord& m) {
        m.OutputInterface = "UV_USB";
        m.PrintVer = 4;
        m.FlashFrequency = 500;
        m.FlashIntensity = 3;
        m.UVLampCtrl = 1;
        Heads(m, "KM512i", 2, 1);
        m.HeadArrangement.JetTemp = {0, 1};
        m.VoltageAndInk.VoltBit = {0, 1};
        m.VoltageAndInk.Voltage = {10, 11};
    };
    // One byte more than each table: a leading byte, 0xA8 for temperatures and 0xF0 for voltages,
    // comes before the 64 or 32 slots.
    std::vector<std::uint8_t> temperatures(65, 0), voltages(33, 0);
    temperatures[0] = 0xA8;
    temperatures[1] = 40;
    temperatures[2] = 41;
    voltages[0] = 0xF0;
    voltages[1] = 10;
    voltages[2] = 11;
    Apply(legacy);
    // Declared before the USB device and therefore destroyed after it, so the link outlasts the
    // device using it.
    testsupport::SimulatedMachine machine(testsupport::FastUsbMachine());
    CVqUSB usb;
    EXPECT_TRUE(SendBoardSetup(usb, kNoWaits));
    std::vector<std::vector<std::uint8_t>> written;
    for (const auto& w : machine.UsbLink().Writes())
        written.push_back(w.frame);
    EXPECT_EQ(written, (std::vector<std::vector<std::uint8_t>>{temperatures, voltages, {0x96, 0xF4}}));

    // packet boards: the voltage pair reaches the head board; the raster resolution is no command of theirs
    machine.UsbLink().ClearWrites();
    // Only the board type changes. Lamp control is still 1 from the legacy settings, which is why
    // two temperature commands come before the voltage pair.
    Machine().OutputInterface = "UV_USB_V3";
    EXPECT_TRUE(SendBoardSetup(usb, kNoWaits));
    // The trace is complete only once the boards have worked off what was sent, so the test ends
    // here if they don't become idle in time.
    ASSERT_TRUE(machine.Boards().WaitIdle(2000));
    struct Seen {
        std::uint8_t board;
        std::uint16_t identifier;
        std::vector<std::uint8_t> data;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const auto& e : machine.Boards().Trace())
        if (e.kind == sim::BoardTraceKind::Command)
            seen.push_back({e.board, e.identifier, e.data});
    // The identifiers lack the leading digit seen in the card packets: 0x503 here, 0x2503 there.
    EXPECT_EQ(seen, (std::vector<Seen>{{CB, 0x503, {0, 40}}, {CB, 0x503, {1, 41}}, {CB, 0x500, {0, 10, 11}}}));
}

} // namespace
