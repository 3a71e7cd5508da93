#pragma once

// The feedback thread of the older USB boards ("UV_USB"): the pattern of the packet boards' monitor with
// a smaller set of reply codes and a 30 ms poll. When the boards ask for the next print it runs the
// frame's Print command and, while that runs, lets a second thread read the replies the print start
// waits for; only one of the two reads the boards at any time.

#include "control/feedbackmonitor.h"

#include <cstdint>
#include <functional>

namespace control {

class UsbFeedbackMonitor {
public:
    static constexpr int kPollMs = 30;
    // The reply reader's pause between two reads, so it does not spin on an idle link.
    static constexpr int kReplyPollMs = 2;
    static constexpr std::uint32_t kRestartRepeatMs = 500;
    // How long the end of the reply reader is waited for after the print command returned.
    static constexpr int kReplyEndWaitMs = 2000;

    // `runPrint` runs the frame's Print command and returns when it is done. Pause, Continue and Cancel
    // go to the frame as notifications, since they may ask the operator.
    UsbFeedbackMonitor(MachineCommands& commands, FeedbackFrame frame, std::function<void()> runPrint,
                       MonitorClock clock = MonitorClock::System());

    // The thread's whole run, from the connecting state to FeedbackEndedEvent.
    void UsbFeedbackProc();
    // The reply reader started for one print command; ends when UsbReplyRunFlag is 1.
    void UsbReplyProc();

    // One reaction of each thread by its table. Dispatch: false when the code sends the thread back to
    // the connect step (1001, 4013).
    bool Dispatch(int code, const PrintParam& param);
    void ReplyDispatch(int code);

private:
    enum class Next { Poll, Connect, Stop };
    Next PollOnce();
    void NextPrint();
    // The reactions both threads share: true when `code` is one of them.
    bool CommonReaction(int code);
    void Reinitialise();
    int Read();
    machine::MachineGate& Gate() { return commands_.Gate(); }

    MachineCommands& commands_;
    FeedbackFrame frame_;
    std::function<void()> runPrint_;
    MonitorClock clock_;
    // The packet boards' monitor, for the reactions both kinds of board share.
    FeedbackMonitor shared_;
    device::PacketBytes receive_{};
    int receivedLength_ = 1;
    std::uint32_t restartTime_ = 0;
};

} // namespace control
