#pragma once

// A device whose board messages the test scripts, a clock the test drives, and a monitor over both.

#include "control/feedbackmonitor.h"
#include "control/machinecommands.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/printparam.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/simmachine_fixture.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class ScriptedDevice : public RecordingDevice {
public:
    using Fill = std::function<void(device::BoardReplyState&)>;
    // The next message read gives `code`, after `fill` left its data in the record.
    void Queue(int code, Fill fill = {}) {
        std::lock_guard lock(mutex_);
        script_.push_back({code, std::move(fill)});
    }
    int ReadDeviceMessage(device::BoardReplyState& state, device::PacketBytes* copy, int& length) override {
        std::lock_guard lock(mutex_);
        length = 0;
        if (script_.empty())
            return 0;
        auto [code, fill] = std::move(script_.front());
        script_.pop_front();
        if (fill)
            fill(state);
        if (copy)
            copy->fill(static_cast<std::uint8_t>(code & 0xFF));
        length = 16;
        return code;
    }
    int DecodeBoardMessage(device::BoardReplyState& state, device::PacketBytes* copy, int& length) override {
        return ReadDeviceMessage(state, copy, length);
    }
    int SendLiftCommand(int code, int, int) override {
        lifts.push_back(code);
        return 16;
    }
    void ResetDevicePipe() override { ++pipeResets; }
    int GetDeviceStatus() override { return status; }
    int ReconnectDevice() override {
        ++reconnects;
        if (reconnectBinds)
            status = device::kDeviceBound;
        return 0;
    }

    std::vector<int> lifts;
    int pipeResets = 0;
    int reconnects = 0;
    int status = device::kDeviceBound;
    bool reconnectBinds = true;

private:
    struct Entry {
        int code;
        Fill fill;
    };
    std::mutex mutex_;
    std::deque<Entry> script_;
};

// Milliseconds that move only when the code under test sleeps (or the test advances them).
struct DrivenClock {
    std::uint32_t now = 100000;
    std::vector<int> sleeps;
    control::MonitorClock Clock() {
        return {[this] { return now; },
                [this](int ms) {
                    sleeps.push_back(ms);
                    now += static_cast<std::uint32_t>(ms);
                }};
    }
};

// One board alarm record in the reply record: unit, code, detail.
inline ScriptedDevice::Fill Alarm(std::uint8_t unit, std::uint8_t code, std::uint8_t detail = 0) {
    return [=](device::BoardReplyState& s) { s.Data109 = {0, unit, code, detail, 0, 0, 0, 0}; };
}

// A monitor thread on the simulated machine: the thread is stopped and joined after each test.
class MonitorThreadTest : public ParamTest {
protected:
    void SetUp() override {
        machine::FeedbackStopFlag = 0;
        machine::FeedbackEndedEvent.Reset();
    }
    void TearDown() override {
        machine::FeedbackStopFlag = 1;
        if (thread.joinable())
            thread.join();
        machine::FeedbackStopFlag = 0;
        ParamTest::TearDown();
    }
    SimulatedMachine machine;
    MessageBoxRecorder boxes;
    std::thread thread;
};

} // namespace testsupport
