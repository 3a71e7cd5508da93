/*
 * Polls the boards for head temperatures and turns each poll into readout texts. A worker runs one
 * of the two public loops, which share Run: it queries the heads one by one into a local table,
 * composes the texts for its layout, hands them to the page through the hook and pauses. The timer
 * path sends a single command instead and composes from the state last delivered. Both paths read
 * replies from the shared delivery object, and the stop flag is looked at between heads, wait
 * steps and pause steps, so a stop need not sit out a full timeout or pause.
 */
#include "settings/headtempreading.h"

#include "device/deviceinterface.h"
#include "machine/command.h"
#include "machine/machinestate.h"
#include "machine/replies.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace settings {

namespace {

constexpr int kWaitStepMs = 50;
// The channels whose last values a new reading forgets: the first two head boards'.
constexpr std::size_t kClearedChannels = 16;
constexpr int kLegacyReplyTimeoutMs = 500;

// A null pointer selects the process-wide reply delivery; passing another object redirects both
// the waiting and the table read at the start.
device::SharedBoardReplies& RepliesOf(device::SharedBoardReplies* replies) {
    return replies ? *replies : machine::BoardReplies();
}

TempTable TableOf(const device::BoardReplyState& state) {
    TempTable table{};
    // The smaller of the two sizes bounds the copy; channels the state does not hold stay 0 from
    // the initialisation.
    std::copy_n(state.HeadTemperature.begin(), std::min(table.size(), state.HeadTemperature.size()),
                table.begin());
    return table;
}

} // namespace

std::optional<std::int32_t> QueryHeadTemperature(device::CZorVanDeviceInterface& device, int channel,
                                                 int timeoutMs, const std::atomic<int>* stop,
                                                 device::SharedBoardReplies* replies) {
    if (channel < 0 || channel >= kTempChannels)
        return std::nullopt;
    auto& delivery = RepliesOf(replies);
    // Filled only by the wait step below, so it stays empty on a timeout, a stop or a send that
    // never led to a wait.
    std::optional<std::int32_t> value;
    std::uint64_t after = 0;
    machine::CommandTransaction transaction;
    transaction.send = [&] {
        // Taken before the command goes out: a reply arriving at once still counts as newer, while
        // one left from an earlier query is not mistaken for this answer.
        after = delivery.LastSequence();
        return device.SendCommand(kTempQueryCommand, channel, 0, 0, 0, 0);
    };
    transaction.timeoutMs = timeoutMs;
    // the answer is the temperature reply, not whichever acknowledgement sets the event first
    transaction.wait = [&](platform::AutoResetEvent&, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!(stop && *stop != 0)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A wait is at most 50 ms so the stop flag is seen in time. With 20 ms left it waits
            // 20 ms; past the deadline it becomes 0, which still gives a reply already delivered
            // one last look before the loop ends.
            const auto step =
                std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kWaitStepMs));
            if (auto reply = delivery.WaitFor(kTempReply, after, step)) {
                value = reply->state.HeadTemperature[static_cast<std::size_t>(channel)];
                return true;
            }
            if (left <= std::chrono::milliseconds(0))
                break;
        }
        return false;
    };
    machine::RunCommand(machine::CommandReplyEvent, transaction);
    return value;
}

HeadTempReader::HeadTempReader(std::shared_ptr<const PrintParam> settings, Hooks hooks, int pauseMs,
                               device::SharedBoardReplies* replies)
    : settings_(std::move(settings)), hooks_(std::move(hooks)), pauseMs_(pauseMs), replies_(replies) {}

void HeadTempReader::CurTempMonProc() {
    Run(false);
}

void HeadTempReader::EightWhiteTempMonProc() {
    Run(true);
}

void HeadTempReader::Run(bool eightWhite) {
    // Reset on entry and set as the last act, so whoever waits on the event knows the loop no
    // longer uses the hooks or the table.
    TempEndedEvent.Reset();
    const PrintParam& p = *settings_;
    // the other channels show what they last reported until they answer
    TempTable table = TableOf(RepliesOf(replies_).Latest());
    std::fill_n(table.begin(), kClearedChannels, 0);
    while (!Stopping()) {
        // A stop noticed between heads leaves without showing the half-updated table.
        if (!QueryHeads(table))
            break;
        const Readouts texts = eightWhite ? EightWhiteReadouts(p, EightWhiteRowTexts(p, table))
                                          : CurTempReadouts(p, CurTempRowTexts(p, table));
        if (hooks_.UpdateCurTemp) {
            // Taking the controls in must come first: the second call writes the page's members
            // back, and would otherwise replace what was typed since the last cycle.
            hooks_.UpdateCurTemp(1, nullptr);
            hooks_.UpdateCurTemp(0, &texts);
        }
        Pause();
    }
    TempEndedEvent.Set();
}

bool HeadTempReader::QueryHeads(TempTable& table) {
    const PrintParam& p = *settings_;
    // Fetched anew each cycle, so a device that appears or goes between cycles is noticed. With
    // none, the table stays as it is and is still shown.
    device::CZorVanDeviceInterface* device = hooks_.device ? hooks_.device() : nullptr;
    const auto& h = p.MachineSettings.HeadArrangement;
    // layouts past these are broken files
    constexpr int kMaxRowsOrGroups = 64;
    // A negative count gives no rows, and a count of 200 is walked as 64.
    for (int r = 0; r < std::clamp(h.ColorNo, 0, kMaxRowsOrGroups); ++r) {
        for (int g = 0; g < std::clamp(h.GroupNo, 0, kMaxRowsOrGroups); ++g) {
            if (Stopping())
                return false;
            const int channel = HeadTempChannel(p, r, g);
            if (channel < 0 || !device)
                continue;
            // a head that does not answer keeps its last value
            if (auto value = QueryHeadTemperature(*device, channel, kReplyTimeoutMs, &TempStopFlag, replies_))
                table[static_cast<std::size_t>(channel)] = *value;
        }
    }
    return true;
}

void HeadTempReader::Pause() {
    // The last sleep is cut to the remainder: a pause of 120 ms sleeps 50, 50 and 20. Zero or less
    // does not sleep at all.
    for (int waited = 0; waited < pauseMs_ && !Stopping(); waited += kPauseStepMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kPauseStepMs, pauseMs_ - waited)));
}

std::optional<Readouts> TempTimerProc(const PrintParam& settings, machine::MachineGate& gate,
                                      device::CZorVanDeviceInterface* device,
                                      const std::function<bool(platform::AutoResetEvent&, int)>& wait,
                                      device::SharedBoardReplies* replies) {
    // The gate is asked before the device is checked, and a refusal sends nothing.
    if (!gate.RequestOperation(machine::op::kNeedsReady) || !device)
        return std::nullopt;
    machine::CommandTransaction transaction;
    transaction.send = [device] { return device->SendCommand(kLegacyTempCommand, -1, -1, -1, -1, 0); };
    transaction.timeoutMs = kLegacyReplyTimeoutMs;
    transaction.wait = wait;
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied)
        return std::nullopt;
    // The table comes from the latest delivered state, not from the acknowledgement itself, which
    // only tells that the command was answered.
    return ComposeReadouts(settings, TableOf(RepliesOf(replies).Latest()), true);
}

} // namespace settings
