#pragma once

// Reading the head temperatures while the temperature page is open. On the current board types a worker
// thread asks every head with a channel by 3543, one at a time, each answer (3544) awaited through the
// reply delivery for up to 500 ms, hands the page its texts, then pauses 3000 ms; on "UV_USB" boards the
// page's timer asks for all temperatures with 3046 every 2000 ms.
//
//   settings::HeadTempReader reader(PrintParamSnapshot(), {.device = ..., .UpdateCurTemp = ...});
//   std::thread worker([&] { reader.CurTempMonProc(); });  // or EightWhiteTempMonProc in that layout
//   ...
//   reader.RequestStop();                                   // ends within one wait step
//
// The reader never touches the page: it hands the texts over through UpdateCurTemp, which returns once the
// page has taken them (or the reading is stopping).

#include "device/boardreplies.h"
#include "platform/events.h"
#include "settings/headtemp.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace machine {
class MachineGate;
}

namespace settings {

inline constexpr int kTempQueryCommand = 3543;
inline constexpr int kTempReply = 3544;
inline constexpr int kLegacyTempCommand = 3046;

// Sends 3543 for `channel` and waits up to `timeoutMs` for its answer, in 50 ms steps that end early when
// `stop` is raised: the channel's temperature as the answer left it; none when nothing was sent or came.
std::optional<std::int32_t> QueryHeadTemperature(device::CZorVanDeviceInterface& device, int channel,
                                                 int timeoutMs, const std::atomic<int>* stop,
                                                 device::SharedBoardReplies* replies = nullptr);

class HeadTempReader {
public:
    struct Hooks {
        // The frame's device object; none skips the queries of the cycle.
        std::function<device::CZorVanDeviceInterface*()> device;
        // The page's "UpdateCurTemp": with 1 (and no texts) it takes its controls into its members, with 0
        // it shows the texts and its members. Returns once the page has done so or the reading stops.
        std::function<void(int take, const Readouts* texts)> UpdateCurTemp;
    };
    static constexpr int kPauseMs = 3000;
    static constexpr int kPauseStepMs = 50;
    static constexpr int kReplyTimeoutMs = 500;

    HeadTempReader(std::shared_ptr<const PrintParam> settings, Hooks hooks, int pauseMs = kPauseMs,
                   device::SharedBoardReplies* replies = nullptr);

    // The workers' bodies: the page's layout, and the eight-white layout.
    void CurTempMonProc();
    void EightWhiteTempMonProc();

    void RequestStop() { TempStopFlag = 1; }
    bool Stopping() const { return TempStopFlag != 0; }

    std::atomic<int> TempStopFlag{0};
    platform::ManualResetEvent TempEndedEvent; // set when the worker has left

private:
    void Run(bool eightWhite);
    // False when the reading was stopped during the queries.
    bool QueryHeads(TempTable& table);
    void Pause();

    std::shared_ptr<const PrintParam> settings_;
    Hooks hooks_;
    int pauseMs_;
    device::SharedBoardReplies* replies_;
};

// One tick of the older boards' timer (user-interface thread): operation 12 must be granted; then 3046 and
// up to 500 ms for an acknowledgement, the event reset first. The readouts from the temperatures reported
// by then, or none when the tick was refused or nothing came.
std::optional<Readouts> TempTimerProc(const PrintParam& settings, machine::MachineGate& gate,
                                      device::CZorVanDeviceInterface* device,
                                      const std::function<bool(platform::AutoResetEvent&, int)>& wait,
                                      device::SharedBoardReplies* replies = nullptr);

} // namespace settings
