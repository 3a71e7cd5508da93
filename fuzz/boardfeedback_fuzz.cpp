// Board replies as the feedback monitor meets them: any reply code with any alarm record, system-alarm
// byte and pass-report status, in any machine state. The monitor reacts without reading outside its
// tables, and its device message list and ink alarms stay within their bounds.

#include "control/deviceinfolist.h"
#include "control/feedbackmonitor.h"
#include "control/inkalarm.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/printparam.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Hands out one reply: its code and the record's fields the monitor reads.
class OneReply : public testsupport::RecordingDevice {
public:
    int code = 0;
    std::array<std::uint8_t, 8> record{};
    int ReadDeviceMessage(device::BoardReplyState& state, device::PacketBytes*, int& length) override {
        state.Data109 = record;
        state.Status105 = record[0];
        state.Status108 = {record[1], record[2]};
        state.Flag106 = record[3];
        length = 16;
        return code;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    PrintParam param;
    auto& m = param.MachineSettings;
    m.AlarmFeedingMediaSW = data[0] & 1;
    m.AlarmWasteTankSensorSW = (data[0] >> 1) & 1;
    m.IfQueryMainTankInkLevel = (data[0] >> 2) & 1;
    m.IfQuerySystemAlarm = (data[0] >> 3) & 1;
    m.MultiOriginIfSupport = m.MultioriginIfInUse = (data[0] >> 4) & 1;
    param.SystemSettings.Language = data[1];
    OneReply device;
    machine::MachineGate gate;
    gate.FillAllowedOperations(1, 0);
    std::uint32_t now = 1;
    control::MachineCommands commands(gate,
                                      {.device = [&] { return &device; },
                                       .settings = [&] { return std::make_shared<const PrintParam>(param); },
                                       .sleep = [&](int ms) { now += static_cast<std::uint32_t>(ms); }});
    control::FeedbackMonitor monitor(commands, {}, {[&] { return now; }, [&](int ms) { now += ms; }});
    for (std::size_t i = 2; i + 11 <= size; i += 11) {
        device.code = data[i] | (data[i + 1] << 8);
        std::memcpy(device.record.data(), data + i + 2, 8);
        gate.SetMachineState(data[i + 10] % 40);
        int length = 0;
        const int code = machine::BoardReplies().ReadAndDeliver(device, nullptr, length);
        monitor.Dispatch(code, param);
        now += data[i + 10];
    }
    std::string text;
    control::CInkAlarmStatus::GetInstance().GetText(text, false);
    if (control::DeviceInfoList::GetInstance().Count() > control::DeviceInfoList::kMaxItems)
        __builtin_trap();
    control::DeviceInfoList::DestroyInstance();
    control::CInkAlarmStatus::DestroyInstance();
    machine::FeedbackStopFlag = 0;
    return 0;
}
