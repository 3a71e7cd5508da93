#pragma once

// Reading back the voltages the head boards hold. The head voltage dialog polls every head in cycles on a
// worker thread (the V3 board types) or asks the older boards on a timer; the KM1024i dialog asks one
// voltage slot at a time. A request is one command transaction on the reply event of the
// acknowledgements; its answer is the first voltage reply (3547) delivered after it.

#include "device/boardreplies.h"
#include "headdrive/currentvoltage.h"
#include "platform/events.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace device {
class CZorVanDeviceInterface;
}
namespace machine {
class MachineGate;
}

namespace headdrive {

inline constexpr int kVoltageQueryCommand = 3546;
inline constexpr int kVoltageReply = 3547;
inline constexpr int kVoltageReplyTimeoutMs = 500;

// How a request waits: in slices, leaving early when `stop` is raised; `pump` runs between slices (the
// user-interface thread keeps its window alive with it).
struct ReplyWaiting {
    device::SharedBoardReplies* replies = nullptr; // null: the process's reply delivery
    const std::atomic<int>* stop = nullptr;
    std::function<void()> pump;
};

// Sends 3546 for `slot` (p2 to p4 `filler`) and waits up to `timeoutMs` for its answer: the reply record
// as the answer left it; none when nothing was sent or nothing came.
std::optional<device::BoardReplyState> QueryVoltages(device::CZorVanDeviceInterface& device, int slot,
                                                     int filler, int timeoutMs, const ReplyWaiting& waiting);

// How the boards answer a head's voltage query, by head type, as the reply decoder lays the answer out.
enum class VoltageAnswer {
    OneChannel,  // the head's value at its own channel
    TwoChannels, // two-channel types: board head channel / 2 answers for channels 2k and 2k + 1
    RicohGen5,   // one voltage for both channels of a pair, which the boards take and give at the odd one
    RicohGen6,   // one value per channel, at the channel
};
VoltageAnswer VoltageAnswerOf(const PrintParam& param);

// A head the poll asks: the number its query names and the channel it reports for.
struct PolledHead {
    int head;
    int channel;
};
// Every head of the layout with a voltage channel, colours first then groups. The two-channel types
// ask head channel / 2, Ricoh Gen5 heads the odd channel of their pair. Heads the boards cannot answer
// for (past the reply record) are left out.
std::vector<PolledHead> PolledHeads(const PrintParam& param);

// Lays one head's answer into the channel table: both channels of the pair for the two-channel types and
// Ricoh Gen5, else the head's own channel.
void LayVoltageReply(VoltageTable& table, const device::BoardReplyState& reply, PolledHead head,
                     VoltageAnswer answer);

// The poll of the V3 board types. CurVoltMonProc runs on the dialog's worker thread: per cycle it clears
// its table, asks every head (up to 500 ms each), hands the table over, then pauses 2000 ms; each step
// leaves at once when VoltPollStopFlag is raised.
class VoltagePoller {
public:
    struct Hooks {
        // The frame's device object; none skips the cycle.
        std::function<device::CZorVanDeviceInterface*()> device;
        // Shows the table on the user-interface thread; returns once it was shown or the poll is stopping.
        std::function<void(const VoltageTable&)> UpdateCurVolt;
    };
    static constexpr int kPauseMs = 2000;
    static constexpr int kPauseSliceMs = 50;

    VoltagePoller(std::shared_ptr<const PrintParam> settings, Hooks hooks, int pauseMs = kPauseMs,
                  device::SharedBoardReplies* replies = nullptr);

    // The worker's body.
    void CurVoltMonProc();
    void RequestStop() { VoltPollStopFlag = 1; }
    bool Stopping() const { return VoltPollStopFlag != 0; }

    std::atomic<int> VoltPollStopFlag{0};
    platform::ManualResetEvent VoltPollEndedEvent; // set when CurVoltMonProc has left

private:
    void Pause();

    std::shared_ptr<const PrintParam> settings_;
    Hooks hooks_;
    int pauseMs_;
    device::SharedBoardReplies* replies_;
};

// One tick of the older boards' voltage timer (every 3000 ms, user-interface thread): operation 12 must be
// granted; then 3063 and up to 1500 ms for the acknowledgement event, which is not reset first. The
// voltages the boards have reported by then, or none when the tick was refused or nothing came.
std::optional<VoltageTable> CurVoltTimerProc(machine::MachineGate& gate,
                                             device::CZorVanDeviceInterface* device,
                                             const std::function<bool(platform::AutoResetEvent&, int)>& wait,
                                             device::SharedBoardReplies* replies = nullptr);

// The first voltage bank read as 128 consecutive values.
VoltageTable FlatVoltageTable(const device::BoardReplyState& state);

} // namespace headdrive
