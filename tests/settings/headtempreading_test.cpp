/*
 * Runs the head temperature reader against simulated boards and checks what it shows, how fast it
 * stops and what sending targets puts on the links. In the first fixture a worker thread queries
 * the device and passes its readouts through a hook into `shown`, which the test thread polls
 * under the same mutex. `Open` must come before `Start`, because the worker fetches the device
 * through a hook, and the worker must be joined before the device goes. The link tests run no
 * worker and inspect the recorded frames and board trace directly.
 */
#include "settings/headtempreading.h"

#include "device/devicefactory.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/replypump.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

namespace st = settings;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The reading on the simulated machine: its device, the replies delivered as the feedback thread
// delivers them, and the texts the worker hands over.
class HeadTempReadingTest : public testsupport::ParamTest {
protected:
    // The given keys are laid over the defaults, so a test names only what differs. A failed
    // ASSERT in here leaves only this helper, and the test body carries on.
    void Open(const Keys& keys = {}, const Keys& listKeys = {}) {
        Keys k = {{"ColorNo", "4"}, {"GroupNo", "2"}, {"HeadManufacturer", "KM1024"}};
        Keys l = {{"HeadArrayOrder", "0,0&1,0&2,0&3,0&0,1&1,1&2,1&3,1"}, {"JetTemp", "0&1&2&3&4&5&6&7"}};
        for (const auto& [key, value] : keys)
            k[key] = value;
        for (const auto& [key, value] : listKeys)
            l[key] = value;
        LoadWith(k, l);
        device = device::CreateDevice(std::string(device::kBoardTypePcieV3));
        ASSERT_TRUE(device);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        pump = std::make_unique<testsupport::ReplyPump>(*device);
    }
    // The worker may still be using the device, so it is joined first. The pump holds a reference
    // to the device and therefore goes before it.
    void TearDown() override {
        Stop();
        pump.reset();
        device.reset();
        ParamTest::TearDown();
    }
    // May be called again after `Stop`. `takes` and `shown` are not cleared, so they run on across
    // restarts.
    void Start(int pauseMs = 20) {
        st::HeadTempReader::Hooks hooks;
        hooks.device = [this] { return device.get(); };
        // Runs on the worker thread, hence the lock. A nonzero `take` only counts; otherwise the
        // texts are copied, and a null pointer is ignored.
        hooks.UpdateCurTemp = [this](int take, const st::Readouts* texts) {
            std::lock_guard lock(mutex);
            if (take)
                ++takes;
            else if (texts)
                shown.push_back(*texts);
        };
        reader = std::make_unique<st::HeadTempReader>(PrintParamSnapshot(), std::move(hooks), pauseMs);
        thread = std::thread([this] { reader->CurTempMonProc(); });
    }
    // Does nothing without a reader, so a test may stop early and `TearDown` can still call it.
    // The join comes before the reset because the thread is running a method of that reader.
    void Stop() {
        if (!reader)
            return;
        reader->RequestStop();
        thread.join();
        reader.reset();
    }
    std::size_t Shown() {
        std::lock_guard lock(mutex);
        return shown.size();
    }
    // The K readout once it reads `text`, within `limit`.
    bool WaitForK(const std::string& text, milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        // Only the newest readout is compared, so a text already replaced by a later one is not
        // found. The lock is dropped before each sleep, or the worker could not add the next
        // readout.
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (!shown.empty() && shown.back()[st::kReadK] == text)
                    return true;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return false;
    }

    // Declared first so that the simulated machine exists before any device is opened on it and is
    // destroyed after all the other members.
    testsupport::SimulatedMachine machine;
    std::unique_ptr<device::CZorVanDeviceInterface> device;
    std::unique_ptr<testsupport::ReplyPump> pump;
    std::unique_ptr<st::HeadTempReader> reader;
    std::thread thread;
    std::mutex mutex;
    int takes = 0;
    std::vector<st::Readouts> shown;
};

TEST_F(HeadTempReadingTest, TargetsSentClimbInTheReadouts) {
    Open();
    st::SendSetPoints(*device, *GetPrintParam(), {40, 40, 40, 40, 0, 0, 0, 0});
    Start();
    // the boards' heads warm by two degrees a query from 25
    EXPECT_TRUE(WaitForK("40 , 40", std::chrono::seconds(10)));
    // Held to the end of the test, so the worker cannot change the two records while they are
    // compared.
    std::lock_guard lock(mutex);
    // The first query already warms the heads, 25 to 27. Seven queries give 39, and the next is
    // held at the target of 40 instead of reaching 41.
    EXPECT_EQ(shown.front()[st::kReadK], "27 , 27");
    EXPECT_EQ(takes, static_cast<int>(shown.size())) << "the controls are taken before every showing";
}

TEST_F(HeadTempReadingTest, StopEndsWithinAStepOfThePauseOrOfAReplyWait) {
    Open();
    Start(3000);
    // No targets were sent, so the heads stay at 25. Seeing this text means a reading is complete
    // and the three second pause lies ahead.
    ASSERT_TRUE(WaitForK("25 , 25", std::chrono::seconds(5)));
    auto start = Clock::now();
    Stop();
    EXPECT_LT(Clock::now() - start, milliseconds(120)) << "in the pause";
    EXPECT_TRUE(reader == nullptr);

    // the head boards answer nothing: the stop comes during a reply wait
    machine.Boards().AddFault(0, 0x30, sim::BoardFault{});
    Start();
    // Waits until a query has really been swallowed; stopping earlier could miss the reply wait
    // this part is about.
    ASSERT_TRUE(machine.AwaitDroppedMessage(0x30, 5000));
    start = Clock::now();
    Stop();
    EXPECT_LT(Clock::now() - start, milliseconds(200));
}

TEST_F(HeadTempReadingTest, AHeadWaitsForItsOwnTemperatureNotAnyAcknowledgement) {
    Open();
    machine.Boards().AddFault(0, 0x30, sim::BoardFault{});
    std::atomic<bool> done{false};
    // other commands' acknowledgements arriving meanwhile
    std::thread others([&done] {
        // Signals the shared event about thirty times during the query's 300 ms. A query that took
        // any signal for its answer would return after roughly the first 10 ms.
        while (!done) {
            machine::CommandReplyEvent.Set();
            std::this_thread::sleep_for(milliseconds(10));
        }
    });
    const auto start = Clock::now();
    const auto value = st::QueryHeadTemperature(*device, 3, 300, nullptr);
    const auto waited = Clock::now() - start;
    // The flag is set and the thread joined before the checks, since destroying a joinable thread
    // would end the whole test program.
    done = true;
    others.join();
    EXPECT_FALSE(value);
    // Ten milliseconds under the limit leave room for timer rounding.
    EXPECT_GE(waited, milliseconds(290));
    machine.Boards().ClearFaults();
    // The same query succeeds once the fault is gone, so the empty result above came from the
    // missing reply.
    EXPECT_EQ(st::QueryHeadTemperature(*device, 3, 500, nullptr), 25);
}

TEST_F(HeadTempReadingTest, OlderBoardsTickOnlyWhenReadyAndAnswered) {
    Open({{"OutputInterface", "UV_USB"}});
    testsupport::RecordingDevice recorder;
    testsupport::RecordingStatusSink sink;
    machine::MachineGate gate(&sink);
    gate.FillAllowedOperations(1, 0);
    const PrintParam& p = *GetPrintParam();
    auto answered = [](platform::AutoResetEvent&, int) { return true; };
    gate.SetMachineState(machine::state::kPrinting);
    // While printing, the tick returns false and sends nothing, even though the wait handed in
    // would report success.
    EXPECT_FALSE(st::TempTimerProc(p, gate, &recorder, answered));
    EXPECT_TRUE(recorder.Codes().empty());
    gate.SetMachineState(machine::state::kReady);
    EXPECT_TRUE(st::TempTimerProc(p, gate, &recorder, answered));
    // an acknowledgement left over from an earlier command does not count as the answer
    machine::CommandReplyEvent.Set();
    // With no wait function given, the real event is waited on. The tick returns false although
    // the event was set beforehand, so the old signal has to be discarded before waiting.
    EXPECT_FALSE(st::TempTimerProc(p, gate, &recorder, {}));
    // Both ticks in the ready state sent their command, including the unanswered one; the tick
    // while printing added none.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{3046, 3046}));
}

} // namespace

namespace {

// What the targets' sending puts on the simulated links.
class HeadTempLinkTest : public testsupport::ParamTest {};

TEST_F(HeadTempLinkTest, OlderBoardsGetAllSixtyFourTargetsEvenWhenZero) {
    testsupport::SimulatedMachine usb{testsupport::FastUsbMachine()};
    LoadWith({{"ColorNo", "4"}, {"GroupNo", "1"}, {"OutputInterface", "UV_USB"}},
             {{"HeadArrayOrder", "0,0&1,0&2,0&3,0"}, {"JetTemp", "0&1&2&3"}});
    auto older = device::CreateDevice("UV_USB");
    ASSERT_TRUE(older);
    // Drops whatever creating the device wrote, so the single frame expected below belongs to the
    // targets.
    usb.UsbLink().ClearWrites();
    st::SendSetPoints(*older, *GetPrintParam(), {});
    const auto writes = usb.UsbLink().Writes();
    ASSERT_EQ(writes.size(), 1u);
    const auto& frame = writes[0].frame;
    // Must stop the test on a shorter frame, because `frame.end() - 64` would then point before
    // its beginning.
    ASSERT_GE(frame.size(), 64u);
    EXPECT_TRUE(std::all_of(frame.end() - 64, frame.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(HeadTempLinkTest, PolarisColourCodesReachNoPacketBoard) {
    testsupport::SimulatedMachine pcie;
    LoadWith(
        {{"ColorNo", "6"}, {"GroupNo", "1"}, {"HeadManufacturer", "Polaris512"}, {"UsbChannelsMode", "0"}},
        {{"HeadArrayOrder", "0,0&1,0&2,0&3,0&4,0&5,0"}, {"JetTemp", "0&1&2&3&4&5"}});
    auto current = device::CreateDevice(std::string(device::kBoardTypePcieV3));
    ASSERT_EQ(current->ReconnectDevice(), 1);
    // Reconnecting leaves its own traffic in the trace, which would be mistaken for commands from
    // the targets.
    pcie.Boards().ClearTrace();
    st::SendSetPoints(*current, *GetPrintParam(), {40, 40, 40, 40, 40, 40, 0, 0});
    for (const auto& entry : pcie.Boards().Trace())
        EXPECT_NE(entry.kind, sim::BoardTraceKind::Command) << std::hex << entry.identifier;
    // what does reach them
    current->SendCommand(3542, 0, 40, -1, -1, 0);
    const auto trace = pcie.Boards().Trace();
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(),
                            [](const auto& e) { return e.kind == sim::BoardTraceKind::Command; }));
}

} // namespace
