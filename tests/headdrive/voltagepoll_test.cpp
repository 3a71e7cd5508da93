/*
 * Runs the head voltage poll against simulated boards and checks the tables of readings it hands
 * over, in tenths of a volt. The poll works on its own thread and its hook puts the tables into a
 * vector under a mutex, where the test thread waits for one by its index. A device must be open
 * before the poll starts, and the poll must have ended before the device goes. The last test needs
 * no thread: it calls the older boards' timer step directly with a recording device.
 */
#include "headdrive/voltagepoll.h"

#include "device/devicefactory.h"
#include "headdrive/voltagelayout.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace {

namespace hd = headdrive;
using Clock = std::chrono::steady_clock;

// The poll on the simulated machine: its device, the boards' replies delivered as the feedback thread
// delivers them, and the tables the poll hands over.
class VoltagePollTest : public testsupport::ParamTest {
protected:
    void Open(const Keys& keys, const Keys& listKeys) {
        LoadWith(keys, listKeys);
        device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
        ASSERT_TRUE(device);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        // The pump works on the device by reference, so it has to be released before the device,
        // here and wherever a test reopens.
        pump = std::make_unique<testsupport::ReplyPump>(*device);
    }
    void TearDown() override {
        // The poll's hook reads `device` and fills `tables`, so its thread is joined before the
        // members it uses are released.
        StopPoll();
        pump.reset();
        device.reset();
        ParamTest::TearDown();
    }
    void StartPoll() {
        hd::VoltagePoller::Hooks hooks;
        hooks.device = [this] { return device.get(); };
        // The table arrives by reference and is copied under the lock, because the test thread
        // reads the vector while the poll is running.
        hooks.UpdateCurVolt = [this](const hd::VoltageTable& table) {
            std::lock_guard lock(mutex);
            tables.push_back(table);
        };
        poller = std::make_unique<hd::VoltagePoller>(PrintParamSnapshot(), std::move(hooks), 20);
        thread = std::thread([this] { poller->CurVoltMonProc(); });
    }
    void StopPoll() {
        // A test may have stopped the poll itself; the call from TearDown then finds no poller and
        // does nothing.
        if (!poller)
            return;
        poller->RequestStop();
        // The thread runs a member function of the poller, so the join has to come before the
        // poller is destroyed.
        thread.join();
        poller.reset();
    }
    // The first table handed over after `count` others, within 5 s.
    std::optional<hd::VoltageTable> Table(std::size_t count) {
        // `count` is an index into the tables kept so far: Table(0) is the first one of the run
        // and returns at once if it has already arrived.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            {
                // The lock covers just the look at the vector, so the hook can add a table while
                // this thread sleeps.
                std::lock_guard lock(mutex);
                if (tables.size() > count)
                    return tables[count];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    std::size_t TablesSoFar() {
        std::lock_guard lock(mutex);
        return tables.size();
    }

    testsupport::SimulatedMachine machine;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
    std::unique_ptr<hd::VoltagePoller> poller;
    std::thread thread;
    std::mutex mutex;
    // Guarded by `mutex`. StopPoll leaves the tables in place, so a test that polls twice has to
    // clear them in between.
    std::vector<hd::VoltageTable> tables;
};

TEST_F(VoltagePollTest, VoltagesSetOnTheBoardsAppearWithinOneCycle) {
    Open({{"HeadManufacturer", "KM1024"}, {"ColorNo", "4"}, {"GroupNo", "1"}},
         {{"HeadArrayOrder", "0,0&1,0&2,0&3,0"}, {"VoltBit", "0,1,2,3"}});
    const auto heads = hd::PolledHeads(*GetPrintParam());
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[3].head, 1) << "two channels a head";
    StartPoll();
    const auto first = Table(0);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[0], 0) << "nothing set yet";

    // what the setting page's Set sends
    auto& param = *GetPrintParam();
    auto cells = hd::FilledVoltageCells(param);
    // With the limit at 26 V the 25.6 V below is an allowed setting, but its 256 tenths are one
    // more than a byte holds, so the boards report 255.
    param.MachineSettings.VoltageAndInk.MaxJetVoltageVal = 26;
    cells[hd::CellIndex(hd::kRowK, 0)] = 20;
    cells[hd::CellIndex(hd::kRowC, 0)] = 21.5f;
    cells[hd::CellIndex(hd::kRowM, 0)] = 25.6f;
    cells[hd::CellIndex(hd::kRowY, 0)] = 18;
    hd::SendVoltages(*device, hd::BuildVoltageSend(param, cells));
    // The cycle under way may have read some channels before the send, so the next table is
    // skipped: with one table seen, Table(2) waits for the third.
    const std::size_t seen = TablesSoFar();
    const auto next = Table(seen + 1); // a whole cycle after the send
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[0], 200);
    EXPECT_EQ((*next)[1], 215);
    EXPECT_EQ((*next)[2], 255);
    EXPECT_EQ((*next)[3], 180);
}

TEST_F(VoltagePollTest, SingleChannelHeadsReportAtTheirChannel) {
    Open({{"ColorNo", "4"}, {"GroupNo", "1"}},
         {{"HeadArrayOrder", "0,0&1,0&2,0&3,0"}, {"VoltBit", "5,-1,2,7"}});
    // Each channel gets 100 plus its own number, so a reading filed under the wrong channel would
    // show. The table is indexed by channel, not by head: the first head reports at 5.
    for (int ch : {5, 2, 7})
        device->SendCommand(hd::kHeadVoltageCommand, ch, 100 + ch, -1, -1, 0);
    StartPoll();
    const auto table = Table(0);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[5], 105);
    EXPECT_EQ((*table)[2], 102);
    EXPECT_EQ((*table)[7], 107);
    EXPECT_EQ((*table)[1], 0) << "a head without a channel is not asked";
}

// The demo machine's heads: a Ricoh Gen5 board keeps one voltage per pair of channels and takes and gives
// it at the odd one, so both heads of a pair read back what their odd head was set to; a Gen6 board keeps
// every channel.
TEST_F(VoltagePollTest, RicohHeadsReadBackWhatTheBoardsHold) {
    const struct {
        const char* type;
        std::vector<int> expected; // tenths of a volt, channels 0-9
    } cases[] = {
        {"Ricoh Gen5", {200, 200, 220, 220, 250, 250, 190, 190, 170, 170}},
        {"Ricoh Gen6", {240, 200, 210, 220, 230, 250, 180, 190, 160, 170}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Open({{"HeadManufacturer", c.type},
              {"OutputInterface", "UV_PCIE_V3"},
              {"ColorNo", "5"},
              {"WhiteColorNo", "1"},
              {"GroupNo", "2"},
              {"MinJetVoltageVal", "15"},
              {"MaxJetVoltageVal", "30"}},
             {{"HeadArrayOrder", "0,0&0,1&1,0&1,1&2,0&2,1&3,0&3,1&4,0&4,1"},
              {"VoltBit", "0,1,2,3,4,5,6,7,8,9"}});
        auto& param = *GetPrintParam();
        auto cells = hd::FilledVoltageCells(param);
        const float volts[] = {24, 20, 21, 22, 23, 25, 18, 19, 16, 17};
        // Heads 0 to 7 fill two columns in each of the first four rows, and heads 8 and 9 go to
        // row kRowW: head 5 lands in row 2, column 1, with 25 V.
        for (int head = 0; head < 10; ++head)
            cells[hd::CellIndex(head < 8 ? head / 2 : hd::kRowW, head % 2)] = volts[head];
        hd::SendVoltages(*device, hd::BuildVoltageSend(param, cells));
        StartPoll();
        const auto table = Table(1); // a whole cycle after the send
        ASSERT_TRUE(table);
        EXPECT_EQ(std::vector<int>(table->begin(), table->begin() + 10), c.expected);
        // The next case opens a new device, so this one is taken down in order. Tables left over
        // would let Table(1) return the Gen5 readings in the Gen6 case.
        StopPoll();
        tables.clear();
        pump.reset();
        device.reset();
    }
}

TEST_F(VoltagePollTest, StoppingWithARequestOutEndsWellWithinTheReplyTime) {
    Open({{"ColorNo", "4"}, {"GroupNo", "1"}},
         {{"HeadArrayOrder", "0,0&1,0&2,0&3,0"}, {"VoltBit", "0,1,2,3"}});
    // The fault makes the boards drop message 0x30, which leaves the poll waiting for a reply that
    // does not come.
    machine.Boards().AddFault(0, 0x30, sim::BoardFault{});
    StartPoll();
    ASSERT_TRUE(machine.AwaitDroppedMessage(0x30, 5000));
    const auto start = Clock::now();
    // StopPoll includes the join, so the time measured runs until the thread has really ended.
    StopPoll();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(TablesSoFar(), 0u) << "the first cycle never ended";
}

TEST_F(VoltagePollTest, TheOlderBoardsTimerAsksOnlyWhenTheMachineIsReady) {
    LoadWith({{"OutputInterface", "UV_USB"}}, {});
    testsupport::RecordingDevice recorder;
    testsupport::RecordingStatusSink sink;
    machine::MachineGate gate(&sink);
    gate.FillAllowedOperations(1, 0);
    // Takes the place of the wait for the reply event: true means signalled, and no time passes.
    auto signalled = [](platform::AutoResetEvent&, int) { return true; };
    gate.SetMachineState(machine::state::kDisconnected);
    EXPECT_FALSE(hd::CurVoltTimerProc(gate, &recorder, signalled));
    EXPECT_TRUE(recorder.Codes().empty());
    gate.SetMachineState(machine::state::kReady);
    EXPECT_TRUE(hd::CurVoltTimerProc(gate, &recorder, signalled));
    // The command goes out before the wait, so a wait without a signal gives false and still
    // leaves a second 3063 in the record. The disconnected call left none.
    EXPECT_FALSE(hd::CurVoltTimerProc(gate, &recorder, [](platform::AutoResetEvent&, int) { return false; }));
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{3063, 3063}));
}

} // namespace
