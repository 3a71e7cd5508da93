/*
 * Polls the older USB boards for reply codes and turns them into events, machine states, frame
 * notifications or a new connect step. UsbFeedbackProc connects through OnReset and then repeats
 * PollOnce, which reads one code and hands it to Dispatch; a false result there leads back to
 * OnReset. Code 5005 makes Dispatch run a whole print on this thread, while UsbReplyProc reads on
 * a second thread and reacts through ReplyDispatch. Both threads use the same receive buffer
 * without a lock, so they must not read at the same time.
 */
#include "control/usbfeedback.h"

#include "device/boardsetup.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/printparam.h"
#include "res/stringids.h"

#include <algorithm>
#include <thread>

namespace control {

namespace {

namespace st = machine::state;

// Dispatch tests these first and returns the shared monitor's result unchanged, so a code added
// here no longer reaches the lists and the switch below.
bool SharedReaction(int code) {
    switch (code) {
    case 3088:
    case 3091:
    case 3120:
    case 3122:
    case 3322:
    case 3323:
    case 3324:
    case 4016:
    case 4017:
    case 4018:
    case 4019:
    case 4020:
    case 4022:
    case 4030:
    case 4031:
        return true;
    default:
        return false;
    }
}

bool CommandReply(int code) {
    static constexpr int kCodes[] = {3224, 3246, 3252, 4000, 4002, 4005, 4006,
                                     4032, 5002, 5003, 5004, 5006, 5011, 5013};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// Holds 4003, 4004 and 5009, which Dispatch treats apart because it also sets the ready state for
// them; during a print the reader sets just the event.
bool ReaderCommandReply(int code) {
    static constexpr int kCodes[] = {4000, 4002, 4003, 4004, 4005, 4006, 4032, 5002, 5003, 5004, 5006, 5009};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

} // namespace

// Members initialise in declaration order, so frame_ and clock_ take their copies before shared_,
// declared after them, moves the parameters away.
UsbFeedbackMonitor::UsbFeedbackMonitor(MachineCommands& commands, FeedbackFrame frame,
                                       std::function<void()> runPrint, MonitorClock clock)
    : commands_(commands), frame_(frame), runPrint_(std::move(runPrint)), clock_(clock),
      shared_(commands, std::move(frame), std::move(clock)) {}

int UsbFeedbackMonitor::Read() {
    auto* device = commands_.GetDevice();
    return device ? machine::BoardReplies().ReadAndDeliver(*device, &receive_, receivedLength_) : 0;
}

void UsbFeedbackMonitor::UsbFeedbackProc() {
    Gate().SetMachineState(st::kConnecting, res::kStateOffline);
    for (;;) {
        if (machine::FeedbackStopFlag != 0) {
            machine::FeedbackEndedEvent.Set();
            return;
        }
        commands_.OnReset();
        Next next = Next::Poll;
        while (next == Next::Poll)
            next = PollOnce();
        if (next == Next::Stop)
            return;
    }
}

UsbFeedbackMonitor::Next UsbFeedbackMonitor::PollOnce() {
    if (machine::FeedbackStopFlag != 0) {
        machine::FeedbackEndedEvent.Set();
        return Next::Stop;
    }
    const int code = Read();
    // The bytes are copied before Dispatch runs, since a 5005 starts the reader, which overwrites
    // receive_. A length of 20 is cut to 16 and a negative one gives an empty packet.
    if (code != 0 && frame_.postBoardPacket) {
        const auto length = static_cast<std::size_t>(std::clamp(receivedLength_, 0, 16));
        frame_.postBoardPacket(std::vector<std::uint8_t>(receive_.begin(), receive_.begin() + length));
    }
    if (!Dispatch(code, *PrintParamSnapshot()))
        return Next::Connect;
    clock_.sleep(kPollMs);
    return Next::Poll;
}

bool UsbFeedbackMonitor::Dispatch(int code, const PrintParam& param) {
    if (SharedReaction(code))
        return shared_.Dispatch(code, param);
    if (CommandReply(code)) {
        machine::CommandReplyEvent.Set();
        return true;
    }
    // 1001 has set the disconnected state by now and still needs the connect step, hence false for
    // this one shared code.
    if (CommonReaction(code))
        return code != 1001;
    switch (code) {
    case 3089:
    case 3209:
    case 3250:
    case 5007:
    case 3121:
    case 3132:
    case 3248:
    case 3254:
        machine::SetReplyEvents(code);
        break;
    case 4003:
    case 4004:
    case 5009:
        // The state changes before the event, so a thread woken by the event already finds the
        // machine ready.
        Gate().SetMachineState(st::kReady, res::kStateReady);
        machine::CommandReplyEvent.Set();
        break;
    case 4011:
        Reinitialise();
        break;
    case 4013:
        return false;
    case 4014:
        if (frame_.postFrameNotify)
            frame_.postFrameNotify(kNotifyPause, 0);
        break;
    case 4015:
        if (frame_.postFrameNotify)
            frame_.postFrameNotify(kNotifyContinue, 0);
        break;
    case 4021:
        if (frame_.postFrameNotify)
            frame_.postFrameNotify(kNotifyCancel, 0);
        break;
    case 5005:
        NextPrint();
        break;
    default:
        break;
    }
    return true;
}

void UsbFeedbackMonitor::Reinitialise() {
    // Unsigned subtraction keeps the interval right when the clock wraps. After a restart taken at
    // 1000, a repeat at 1400 is dropped and one at 1500 is taken; dropped repeats do not extend
    // the window.
    const std::uint32_t now = clock_.now();
    if (restartTime_ != 0 && now - restartTime_ < kRestartRepeatMs)
        return;
    restartTime_ = now;
    clock_.sleep(100);
    Gate().SetMachineState(st::kReady, res::kStateReady);
    if (auto* device = commands_.GetDevice()) {
        device::SendBoardSetup(*device);
        device->SendCommand(3105, -1, -1, -1, -1, 0);
    }
}

void UsbFeedbackMonitor::NextPrint() {
    // Flag and event are cleared before the thread starts; a 1 left from the previous print would
    // end the reader at once.
    machine::UsbReplyRunFlag = 0;
    machine::UsbReplyEndedEvent.Reset();
    std::thread reader([this] { UsbReplyProc(); });
    if (runPrint_)
        runPrint_();
    machine::UsbReplyRunFlag = 1;
    machine::UsbReplyEndedEvent.Wait(kReplyEndWaitMs);
    // Needed even when the wait above timed out: this thread may poll again only after the reader
    // has left the shared buffer.
    reader.join();
}

void UsbFeedbackMonitor::UsbReplyProc() {
    while (machine::UsbReplyRunFlag == 0) {
        ReplyDispatch(Read());
        clock_.sleep(kReplyPollMs);
    }
    machine::UsbReplyEndedEvent.Set();
}

bool UsbFeedbackMonitor::CommonReaction(int code) {
    switch (code) {
    case 1000:
        // Only raises the flag; the feedback thread sees it at its next poll, after a running
        // print has returned.
        machine::FeedbackStopFlag = 1;
        return true;
    case 1001:
        Gate().SetMachineState(st::kDisconnected, res::kStateOffline);
        return true;
    case 4007:
    case 4025:
        Gate().SetMachineState(st::kReady, res::kStateReady);
        return true;
    case 4008:
        Gate().SetMachineState(st::kPrinting, res::kStatePrinting);
        return true;
    case 4010:
        machine::PrintStartedEvent.Set();
        return true;
    default:
        return false;
    }
}

void UsbFeedbackMonitor::ReplyDispatch(int code) {
    if (ReaderCommandReply(code)) {
        machine::CommandReplyEvent.Set();
        return;
    }
    if (CommonReaction(code))
        return;
    switch (code) {
    case 3089:
        machine::CleanPositionEvent.Set();
        break;
    case 3091:
        machine::CleanDoneEvent.Set();
        break;
    case 4011:
        Gate().SetMachineState(st::kReady, res::kStateReady);
        clock_.sleep(500);
        if (auto* device = commands_.GetDevice())
            device::SendBoardSetup(*device);
        break;
    case 4022:
        machine::MotionDoneEvent.Set();
        machine::PassMotionDoneEvent.Set();
        break;
    case 4030:
        machine::PrintFinishedEvent.Set();
        break;
    case 4031:
        machine::DataReceivedEvent.Set();
        break;
    default:
        break;
    }
}

} // namespace control
