/*
 * Runs a thread that takes decoded board messages from the device one at a time, notes each reply
 * code, moves the machine state or the pass report flag to match, and then sets the reply events.
 * Tests follow it through the noted codes, which are shared under the mutex; the decoder's state
 * belongs to the loop's thread alone.
 */
#include "tests/support/feedbackloop.h"

#include "device/boardreplies.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "res/stringids.h"

#include <algorithm>
#include <chrono>

namespace testsupport {

namespace st = machine::state;

// The thread is the last member declared, so everything Run uses is built before it starts.
FeedbackLoop::FeedbackLoop(device::CZorVanDeviceInterface& device, machine::MachineGate& gate)
    : device_(device), gate_(gate), thread_([this] { Run(); }) {}

// The join comes before any member goes; the device and the gate are only referenced and must
// outlive the loop.
FeedbackLoop::~FeedbackLoop() {
    stop_ = true;
    thread_.join();
}

std::vector<int> FeedbackLoop::Replies() {
    std::lock_guard lock(mutex_);
    return replies_;
}

bool FeedbackLoop::AwaitReply(int code, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looks through the whole history, so a code decoded before the call counts too. A time-out of
    // 0 gives false without a look.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto seen = Replies();
        if (std::find(seen.begin(), seen.end(), code) != seen.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void FeedbackLoop::Run() {
    while (!stop_) {
        int length = 0;
        const int code = device_.DecodeBoardMessage(state_, nullptr, length);
        // After a handled message the next is read at once; the 2 ms sleep comes only when there
        // was nothing to handle.
        if (code > 0 && code != device::kReplyNoCard) {
            Handle(code);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void FeedbackLoop::Handle(int code) {
    {
        std::lock_guard lock(mutex_);
        replies_.push_back(code);
    }
    const std::uint8_t now = gate_.MachineState();
    switch (code) {
    case device::kReplyPrintStarted:
        gate_.SetMachineState(st::kPrinting, res::kStatePrinting);
        break;
    case device::kReplyPaused:
        if (now != st::kBlankSkip)
            gate_.SetMachineState(st::kBoardPaused);
        break;
    case device::kReplyBoardsStarted:
        machine::PassReportFlag = 0;
        break;
    case 2903:
        if (state_.Status108[0] == 3 && state_.Status108[1] == 0)
            machine::PassReportFlag = 1;
        break;
    case 3091: // a purge's end counts while printing or cleaning only
        // Returning here sets no reply event, although the code is already noted: AwaitReply can
        // see a 3091 that the waiting code never gets.
        if (now != st::kPrinting && now != st::kClean17WhilePrinting && now != st::kBoardCleanWhilePrinting)
            return;
        break;
    }
    // Set last, so that whoever reacts to the event finds the state and flag already changed.
    machine::SetReplyEvents(code);
}

} // namespace testsupport
