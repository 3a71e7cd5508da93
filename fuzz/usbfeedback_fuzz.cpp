// Board replies as the older USB boards' feedback threads meet them: any reply code in any machine state,
// through both threads' tables, including the next-print hand-over to the reply reader.

#include "control/usbfeedback.h"
#include "fuzz/fuzzinput.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/printparam.h"
#include "tests/support/recording_device.h"

#include <cstddef>
#include <cstdint>

namespace {

// Each read returns the code of the current round with a length of 16 and leaves the reply state
// and packet untouched, so repeated reads in one round see the same code.
class OneReply : public testsupport::RecordingDevice {
public:
    std::atomic<int> code{0};
    int ReadDeviceMessage(device::BoardReplyState&, device::PacketBytes*, int& length) override {
        length = 16;
        return code;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam param;
    param.MachineSettings.RollerFlatIfInstall = in.Int() & 1;
    OneReply device;
    machine::MachineGate gate;
    gate.FillAllowedOperations(1, 0);
    // A simulated clock: the monitor's sleep adds the requested milliseconds to it, so its timed
    // waits pass without real delay.
    std::uint32_t now = 1;
    control::MachineCommands commands(gate,
                                      {.device = [&] { return &device; },
                                       .settings = [&] { return std::make_shared<const PrintParam>(param); },
                                       .sleep = [](int) {}});
    control::UsbFeedbackMonitor monitor(commands, {}, [] {},
                                        {[&] { return now; }, [&](int ms) { now += ms; }});
    // Each round uses four bytes; a shorter tail is ignored.
    while (in.size >= 4) {
        const std::int32_t value = in.Int();
        const int code = static_cast<std::uint16_t>(value);
        // The shift keeps the sign. 0x00290041 gives code 0x41 and state 41 % 40 = 1, while a
        // value with the top bit set gives a remainder of -39 to 0, stored as 217 to 255 or 0.
        gate.SetMachineState(static_cast<std::uint8_t>((value >> 16) % 40));
        // Set before the dispatch, so a device read made during it returns the code being
        // dispatched.
        device.code = code;
        if (value & (1 << 31))
            monitor.ReplyDispatch(code);
        else
            monitor.Dispatch(code, param);
        // The top byte moves the clock on by 0 to 255 ms between replies.
        now += static_cast<std::uint8_t>(value >> 24);
    }
    // These flags are globals that outlive the run, so they are cleared for the next input in the
    // same process.
    machine::FeedbackStopFlag = 0;
    machine::UsbReplyRunFlag = 0;
    return 0;
}
