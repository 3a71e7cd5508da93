/*
 * Reads back the voltages the head boards hold, either from a polling loop on a worker thread or
 * from a single timer tick. The loop turns the head layout into a list of queries once, then in
 * each cycle sends them one by one, lays each answer into a fresh channel table and hands that
 * table to a hook. Replies are matched by sequence number, so an answer that was already delivered
 * before a query cannot be taken for its own. The timer tick does no such matching: it waits for
 * an acknowledgement and flattens the latest reply record. The head type decides both the number a
 * query names and the table entries its answer fills.
 */
#include "headdrive/voltagepoll.h"

#include "device/boardpacket.h"
#include "device/deviceinterface.h"
#include "machine/command.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "params/headlayout.h"

#include <algorithm>
#include <thread>

namespace headdrive {

namespace {

constexpr int kWaitSliceMs = 50;
constexpr int kLegacyVoltageCommand = 3063;
constexpr int kLegacyReplyTimeoutMs = 1500;
// Layouts past these are broken files; no machine has them.
constexpr int kMaxPolledColours = 64;
constexpr int kMaxPolledGroups = 64;

// A null pointer selects the process-wide delivery, so callers can pass on an optional pointer
// unchecked.
device::SharedBoardReplies& RepliesOf(device::SharedBoardReplies* replies) {
    return replies ? *replies : machine::BoardReplies();
}

// Waits for the first voltage reply after `after`, in slices.
std::optional<device::BoardReplyState> WaitForVoltages(std::uint64_t after, int timeoutMs,
                                                       const ReplyWaiting& waiting) {
    auto& replies = RepliesOf(waiting.replies);
    // The deadline is fixed once on the steady clock, so neither the slicing nor time spent in the
    // pump extends the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (waiting.stop && *waiting.stop != 0)
            return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The clamp keeps a passed deadline from giving a negative wait. With 20 ms left the slice
        // is 20 ms, with 300 ms left it is 50 ms.
        const auto slice =
            std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kWaitSliceMs));
        if (auto delivery = replies.WaitFor(kVoltageReply, after, slice))
            return std::move(delivery->state);
        // Tested after the wait, so a reply that is already there at the deadline is still picked
        // up, and a timeout of 0 still looks once.
        if (left <= std::chrono::milliseconds(0))
            return std::nullopt;
        if (waiting.pump)
            waiting.pump();
    }
}

} // namespace

std::optional<device::BoardReplyState> QueryVoltages(device::CZorVanDeviceInterface& device, int slot,
                                                     int filler, int timeoutMs, const ReplyWaiting& waiting) {
    std::optional<device::BoardReplyState> reply;
    std::uint64_t after = 0;
    machine::CommandTransaction transaction;
    transaction.send = [&] {
        // The sequence is read just before sending. Read after it, a fast answer could already be
        // counted as old and the wait would miss it.
        after = RepliesOf(waiting.replies).LastSequence();
        return device.SendCommand(kVoltageQueryCommand, slot, filler, filler, filler, 0);
    };
    transaction.timeoutMs = timeoutMs;
    // the answer is the voltage reply itself, not whichever acknowledgement wakes the event first
    transaction.wait = [&](platform::AutoResetEvent&, int ms) {
        reply = WaitForVoltages(after, ms, waiting);
        return reply.has_value();
    };
    // The transaction's own result is not used: only the wait callback fills the reply, so it
    // stays empty if that callback never runs.
    machine::RunCommand(machine::CommandReplyEvent, transaction);
    return reply;
}

// The two Ricoh types are matched by name first, so for them the result of the two-channel test
// does not matter.
VoltageAnswer VoltageAnswerOf(const PrintParam& p) {
    const std::string& type = p.MachineSettings.CurrentPrinter.HeadManufacturer;
    if (type == device::kHeadRicohGen5)
        return VoltageAnswer::RicohGen5;
    if (type == device::kHeadRicohGen6)
        return VoltageAnswer::RicohGen6;
    return IsTwoChannelHead(p) ? VoltageAnswer::TwoChannels : VoltageAnswer::OneChannel;
}

std::vector<PolledHead> PolledHeads(const PrintParam& p) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const IntList& voltBit = p.MachineSettings.VoltageAndInk.VoltBit;
    const VoltageAnswer answer = VoltageAnswerOf(p);
    std::vector<PolledHead> heads;
    for (int a = 0; a < std::min(h.ColorNo, kMaxPolledColours); ++a) {
        for (int j = 0; j < std::min(h.GroupNo, kMaxPolledGroups); ++j) {
            // The position must be checked for a negative value before the cast, which would turn
            // it into a huge index. A negative channel marks a head that is not polled.
            const int position = GetHeadIndex(p, a, j);
            if (position < 0 || static_cast<std::size_t>(position) >= voltBit.size())
                continue;
            const int channel = voltBit[static_cast<std::size_t>(position)];
            if (channel < 0)
                continue;
            // a Ricoh Gen5 board keeps one voltage per pair and answers only at its odd channel
            const int head = answer == VoltageAnswer::TwoChannels ? channel / 2
                             : answer == VoltageAnswer::RicohGen5 ? channel | 1
                                                                  : channel;
            // The limit follows what the head number means: a channel for the two Ricoh types, a
            // board head otherwise. For example, channel 6 is asked as head 3 on two-channel types
            // and as 7 on Ricoh Gen5.
            const bool perChannel = answer == VoltageAnswer::RicohGen5 || answer == VoltageAnswer::RicohGen6;
            const std::size_t limit = perChannel ? kVoltageChannels : device::BoardReplyState::kHeads;
            if (static_cast<std::size_t>(head) >= limit)
                continue;
            heads.push_back({head, channel});
        }
    }
    return heads;
}

void LayVoltageReply(VoltageTable& table, const device::BoardReplyState& reply, PolledHead head,
                     VoltageAnswer answer) {
    if (head.head < 0 || head.channel < 0 || static_cast<std::size_t>(head.channel) >= table.size())
        return;
    // Flattened, the reply has the same numbering as the table, so one index serves for both sides
    // of the copies below.
    const VoltageTable answered = FlatVoltageTable(reply);
    const auto channel = static_cast<std::size_t>(head.channel);
    switch (answer) {
    case VoltageAnswer::TwoChannels: {
        // Board head 3 fills entries 6 and 7, whichever of the two channels the layout named.
        const auto first = 2 * static_cast<std::size_t>(head.head);
        if (first + 1 < table.size()) {
            table[first] = answered[first];
            table[first + 1] = answered[first + 1];
        }
        break;
    }
    case VoltageAnswer::RicohGen5:
        // Clearing and setting the lowest bit gives both channels of the pair: 6 and 7 for either
        // one.
        table[channel & ~std::size_t{1}] = answered[channel & ~std::size_t{1}];
        table[channel | 1] = answered[channel | 1];
        break;
    case VoltageAnswer::RicohGen6:
        table[channel] = answered[channel];
        break;
    case VoltageAnswer::OneChannel:
        // these boards answer with the head's value first in its pair entry
        if (static_cast<std::size_t>(head.head) < device::BoardReplyState::kHeads)
            table[channel] = reply.HeadVoltage[0][static_cast<std::size_t>(head.head)][0];
        break;
    }
}

VoltagePoller::VoltagePoller(std::shared_ptr<const PrintParam> settings, Hooks hooks, int pauseMs,
                             device::SharedBoardReplies* replies)
    : settings_(std::move(settings)), hooks_(std::move(hooks)), pauseMs_(pauseMs), replies_(replies) {}

// The layout and answer type are worked out once, from settings held as const. The device is
// fetched anew each cycle, so the hook may return none for a while and the loop just pauses and
// tries again.
void VoltagePoller::CurVoltMonProc() {
    VoltPollEndedEvent.Reset();
    const std::vector<PolledHead> heads = PolledHeads(*settings_);
    const VoltageAnswer answer = VoltageAnswerOf(*settings_);
    const ReplyWaiting waiting{replies_, &VoltPollStopFlag, {}};
    while (!Stopping()) {
        device::CZorVanDeviceInterface* device = hooks_.device ? hooks_.device() : nullptr;
        if (device) {
            VoltageTable table{};
            for (const PolledHead& head : heads) {
                if (Stopping())
                    break;
                // a head that does not answer keeps the cleared value
                if (auto reply = QueryVoltages(*device, head.head, -1, kVoltageReplyTimeoutMs, waiting))
                    LayVoltageReply(table, *reply, head, answer);
            }
            // A stop in the middle of a round drops the partly filled table instead of showing its
            // unasked heads as 0.
            if (Stopping())
                break;
            if (hooks_.UpdateCurVolt)
                hooks_.UpdateCurVolt(table);
        }
        Pause();
    }
    // Both ways out of the loop lead here, so the event is set after a stop at any step.
    VoltPollEndedEvent.Set();
}

void VoltagePoller::Pause() {
    // Short slices let a stop end the pause within about one slice. The last one is cut to fit:
    // 120 ms is slept as 50, 50 and 20.
    for (int waited = 0; waited < pauseMs_ && !Stopping(); waited += kPauseSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kPauseSliceMs, pauseMs_ - waited)));
}

std::optional<VoltageTable> CurVoltTimerProc(machine::MachineGate& gate,
                                             device::CZorVanDeviceInterface* device,
                                             const std::function<bool(platform::AutoResetEvent&, int)>& wait,
                                             device::SharedBoardReplies* replies) {
    // The gate is asked first, so the operation is requested even when there is no device.
    if (!gate.RequestOperation(machine::op::kNeedsReady) || !device)
        return std::nullopt;
    device->SendCommand(kLegacyVoltageCommand, -1, -1, -1, -1, 0);
    // A given wait function replaces the plain event wait; an empty one falls back to it.
    const bool replied = wait ? wait(machine::CommandReplyEvent, kLegacyReplyTimeoutMs)
                              : machine::CommandReplyEvent.Wait(kLegacyReplyTimeoutMs);
    if (!replied)
        return std::nullopt;
    return FlatVoltageTable(RepliesOf(replies).Latest());
}

VoltageTable FlatVoltageTable(const device::BoardReplyState& state) {
    VoltageTable table{};
    for (std::size_t head = 0; head < device::BoardReplyState::kHeads; ++head) {
        // Pairs are laid end to end, so head 3 lands at entries 6 and 7. The table must hold at
        // least two entries per head of the reply record.
        table[2 * head] = state.HeadVoltage[0][head][0];
        table[2 * head + 1] = state.HeadVoltage[0][head][1];
    }
    return table;
}

} // namespace headdrive
