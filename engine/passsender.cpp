#include "engine/passsender.h"

#include "device/deviceinterface.h"
#include "device/pciedevice.h"
#include "engine/pipeline.h"
#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/slicedwait.h"
#include "params/logwriter.h"
#include "platform/programfolder.h"
#include "platform/saturate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>
#include <thread>

namespace engine {

namespace {

using namespace std::chrono_literals;
using machine::PrintAbortFlags;

constexpr std::uint32_t kCapacityRegister = 0x14;
constexpr std::uint32_t kSmallCapacity = 419'430'400;
constexpr int kSliceMs = 100;
constexpr auto kRetryPause = 200ms;
constexpr auto kPartPause = 50ms;

// Waits for the next pass handed over: none once the pass loop has finished and no pass waits any
// more. A pass handed over just before the loop finished is still taken.
PassItemPtr NextPass() {
    PassItemPtr item;
    const auto slice = [&item](int ms) {
        const bool finished = PrintAbortFlags[machine::kPassLoopFinished] != 0;
        if ((item = PassRecordQueue.Take()))
            return true;
        if (PassDataReadyEvent.Wait(finished ? 0 : ms))
            return false;
        if (finished)
            item = PassRecordQueue.Take();
        return finished;
    };
    machine::WaitSliced(slice,
                        {.limit = platform::kNoWaitLimit, .slice = std::chrono::milliseconds(kSliceMs)});
    return item;
}

bool Aborted() {
    return PrintAbortFlags[machine::kAbortJob] != 0;
}

bool TakingNoMorePasses() {
    return PrintAbortFlags[machine::kPassLoopFinished] != 0 || machine::PrintGoFlag == machine::kPrintGoStop;
}

bool MachineLost(const PassThreadJob& job) {
    return job.frame && job.frame->Gate().MachineState() <= machine::state::kConnecting;
}

void StopTransfer(device::CZorVanDeviceInterface* device) {
    if (device)
        device->StopSendingPrintData();
}

// The data of the pass the sender sends now: the first card's and, with two cards on 32- or 64-bit
// words, the second card's of the same index, as the pass item holds them.
struct PassData {
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
};

class PassSender {
public:
    PassSender(CPrint& engine, std::int64_t partLimit)
        : engine_(engine), job_(engine.ThreadJob()), device_(job_.frame ? job_.frame->Device() : nullptr),
          settings_(*job_.param), limit_(partLimit) {}

    int Run();

private:
    enum class Outcome { Complete, Stopped, Aborted };

    void DumpWhenAsked(const PassData& data);
    // A pass without head data: queued (and the buffer freed) only when it carries a feed or starts a
    // blank run. True when the record had no head data.
    bool HandleBlankPass(const PassItemPtr& item);
    // Takes the next pass with head data (its record and data, dumped when asked); false once no pass
    // waits after the pass loop's end, on an abort, or when the rear-side wait (given `abortExit`)
    // ended on one.
    PassItemPtr NextDataPass(bool* abortExit);
    bool WaitForBoardsOfRearSide(bool& abortExit);
    Outcome SendRetrying(const PassItem& item, PassData data);
    Outcome SendInParts(const PassItemPtr& item, std::int64_t limit);
    void NormalLoop(std::int64_t limit, bool& abortExit);
    void OfflineLoop();
    int End(bool abortExit);

    // The engine's operations that its threads share (stop); everything the sender reads of the job is
    // in job_ and the pass items.
    CPrint& engine_;
    const PassThreadJob job_;
    device::CZorVanDeviceInterface* device_;
    const PrintParam& settings_;
    std::int64_t limit_;
    int dumps_ = 0;
};

int PassSender::Run() {
    machine::DataReceivedEvent.Set();
    BoardReadyForPassEvent.Set();
    PassMonitorDoneEvent.Reset();
    machine::AllPassesSentFlag = 0;
    PassRecordQueue.Clear();

    // Any mode but 0 is the offline one; a mode that started neither loop would leave the job hanging.
    const bool offline = job_.offline;
    std::thread monitor([this, offline] {
        if (offline)
            OfflinePassMonitorProc(engine_);
        else
            PassMonitorProc(engine_);
    });
    bool abortExit = false;
    if (offline)
        OfflineLoop();
    else
        NormalLoop(limit_, abortExit);
    const int result = End(abortExit);
    monitor.join();
    PassSenderDoneEvent.Set();
    return result;
}

int PassSender::End(bool abortExit) {
    if (abortExit)
        PassBufferFreeEvent.Set();
    machine::AllPassesSentFlag = 1;
    PassRecordQueue.Wake();
    // The monitor's waits are bounded and watch the abort flag: past the job's end limit it is raised.
    if (machine::WaitForEvent(PassMonitorDoneEvent, {.limit = kJobEndLimit, .slice = 100ms}) !=
        machine::WaitEnd::Done) {
        engine_.StopJob("the pass monitor did not end");
        while (machine::WaitForEvent(PassMonitorDoneEvent, {.limit = kBoardReplyLimit}) !=
               machine::WaitEnd::Done)
            params::WriteLog(params::kCommandLog, "Pass sender: still waiting for the pass monitor to end");
    }
    if (!abortExit && job_.taskView)
        job_.taskView->SetRemainingTimeText("");
    PassRecordQueue.Clear();
    return abortExit ? 1 : 0;
}

void PassSender::DumpWhenAsked(const PassData& data) {
    const auto& list = settings_.PrintModeLists.TestDexDataList;
    if (list.empty() || list.front() != 1 || settings_.PrintModeLists.IfDumpDexData != 1)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "PassData%.2d.dat", dumps_++);
    std::ofstream out(platform::ProgramFolder() / "GRF" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.first.data()),
              static_cast<std::streamsize>(data.first.size()));
}

bool PassSender::HandleBlankPass(const PassItemPtr& item) {
    const device::PassCommandRecord& record = item->record;
    if (record.TravelPulses != 0)
        return false;
    if (record.HasSkippedFeed || record.BlankRunStart) {
        PassRecordQueue.Append(item);
        PassBufferFreeEvent.Set();
    }
    return true;
}

PassItemPtr PassSender::NextDataPass(bool* abortExit) {
    while (PassItemPtr item = NextPass()) {
        if (Aborted())
            break;
        if (abortExit && job_.rearSide && !WaitForBoardsOfRearSide(*abortExit)) {
            StopTransfer(device_);
            return nullptr;
        }
        if (HandleBlankPass(item))
            continue;
        DumpWhenAsked({item->first, item->second});
        return item;
    }
    return nullptr;
}

// False when the wait ended without the boards' go; `abortExit` tells an abort from a stop.
bool PassSender::WaitForBoardsOfRearSide(bool& abortExit) {
    const machine::WaitEnd end = machine::WaitForEvent(
        BoardReadyForPassEvent,
        {.limit = kJobEndLimit,
         .slice = 100ms,
         .stop = [] { return Aborted() || TakingNoMorePasses(); },
         .gate = job_.frame ? &job_.frame->Gate() : nullptr});
    if (end == machine::WaitEnd::Done || (end == machine::WaitEnd::Stopped && !Aborted()))
        return true;
    if (end == machine::WaitEnd::TimedOut)
        engine_.StopJob("the boards did not ask for the next pass of the rear side");
    else if (end == machine::WaitEnd::MachineLost)
        engine_.StopJob("the machine was lost while waiting to send a pass", false);
    abortExit = true;
    return false;
}

// Sends the data until all of it went out, retrying the unsent rest of a short write. A cancel stops
// retrying. The pass loop's end does not: it comes right after the last pass was handed over, whose data
// would be lost. A lost machine, or a card that takes nothing for longer than the boards wait for data
// (at least the boards' reply limit), gives the job up.
PassSender::Outcome PassSender::SendRetrying(const PassItem& item, PassData data) {
    const auto& m = settings_.MachineSettings;
    const bool oneWay = item.job.Unidirectional == 1;
    const auto limit =
        std::max(std::chrono::milliseconds(std::max(oneWay ? m.DataTimeoutUnbidi : m.DataTimeoutBidi, 0)),
                 job_.replyLimit);
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        const auto begin = PassStageClock::Clock::now();
        const int n = device_ ? device_->SendPassData(data.first, data.second) : 0;
        engine_.StageClock().Add(PassStage::HandOver, PassStageClock::Clock::now() - begin);
        const auto sent = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, data.first.size()));
        data.first = data.first.subspan(sent);
        if (!data.second.empty())
            data.second = data.second.subspan(std::min(sent, data.second.size()));
        if (data.first.empty())
            return Aborted() ? Outcome::Aborted : Outcome::Complete;
        if (sent > 0)
            lastProgress = std::chrono::steady_clock::now();
        params::WriteLog(params::kCommandLog, "Pass data short by " + std::to_string(data.first.size()) +
                                                  " bytes, sending the rest again");
        std::this_thread::sleep_for(kRetryPause);
        if (MachineLost(job_))
            engine_.StopJob("the machine was lost while sending pass data", false);
        else if (std::chrono::steady_clock::now() - lastProgress > limit)
            engine_.StopJob("the card did not take the pass data");
        if (Aborted())
            return Outcome::Aborted;
        if (machine::PrintGoFlag == machine::kPrintGoStop)
            return Outcome::Stopped;
    }
}

PassSender::Outcome PassSender::SendInParts(const PassItemPtr& item, std::int64_t limit) {
    const PassData data{item->first, item->second};
    const PassParts parts = SplitPass(static_cast<std::int64_t>(data.first.size()), limit);
    if (settings_.SystemSettings.IsDebug) {
        auto asInt = [](std::int64_t v) { return platform::SaturateCast<int>(v); };
        char line[160];
        std::snprintf(line, sizeof line,
                      "SendNum:%d  OutputBufLen:%d  DataLenForOneTime:%d  DataLenForLastTime:%d",
                      asInt(parts.count), asInt(static_cast<std::int64_t>(data.first.size())), asInt(limit),
                      asInt(parts.lastBytes));
        params::WriteLog(params::kCommandLog, line);
    }
    for (std::int64_t k = 0; k < parts.count; ++k) {
        const auto offset = static_cast<std::size_t>(k * limit);
        const auto size = static_cast<std::size_t>(k + 1 == parts.count ? parts.lastBytes : limit);
        PassData part{data.first.subspan(offset, size), {}};
        if (!data.second.empty())
            part.second = data.second.subspan(offset, size);
        const Outcome outcome = SendRetrying(*item, part);
        if (outcome == Outcome::Aborted)
            return outcome;
        std::this_thread::sleep_for(kPartPause);
        if (k == 0)
            PassRecordQueue.Append(item);
        if (outcome == Outcome::Stopped || machine::PrintGoFlag == machine::kPrintGoStop)
            return Outcome::Stopped;
    }
    return Outcome::Complete;
}

void PassSender::NormalLoop(std::int64_t limit, bool& abortExit) {
    while (PassItemPtr item = NextDataPass(&abortExit)) {
        Outcome outcome;
        if (static_cast<std::int64_t>(item->first.size()) > limit) {
            outcome = SendInParts(item, limit);
        } else {
            outcome = SendRetrying(*item, {item->first, item->second});
            if (outcome != Outcome::Aborted)
                PassRecordQueue.Append(item);
        }
        if (outcome != Outcome::Complete)
            StopTransfer(device_);
        if (outcome == Outcome::Aborted)
            return;
        PassBufferFreeEvent.Set();
    }
}

void PassSender::OfflineLoop() {
    while (PassItemPtr item = NextDataPass(nullptr)) {
        if (device_)
            device_->SendPassData(item->first, item->second);
        if (settings_.SystemSettings.IsDebug) {
            char line[48];
            std::snprintf(line, sizeof line, "OutputBufLen:%d", static_cast<int>(item->first.size()));
            params::WriteLog(params::kCommandLog, line);
        }
        std::this_thread::sleep_for(job_.monitorWaits.offlinePassPause);
        PassRecordQueue.Append(item);
        PassBufferFreeEvent.Set();
    }
}

} // namespace

std::int64_t PartLimitForCapacity(std::optional<std::uint32_t> capacity) {
    if (!capacity)
        return kSmallPartLimit;
    std::uint32_t value = *capacity;
    if (value < kSmallCapacity)
        value *= 4u;
    return value > static_cast<std::uint32_t>(kLargePartLimit) ? kLargePartLimit : kSmallPartLimit;
}

std::int64_t ReadPartLimit(device::CZorVanDeviceInterface* device) {
    auto* pcie = dynamic_cast<device::CDevicePCIE*>(device);
    device::CPcieCard* card = pcie ? pcie->PrimaryCard() : nullptr;
    if (!card)
        return PartLimitForCapacity(std::nullopt);
    std::uint32_t value = 0;
    if (!card->ReadRegister(kCapacityRegister, value, platform::kFpgaRegisterSpace))
        value = 0;
    return PartLimitForCapacity(value);
}

PassParts SplitPass(std::int64_t bytes, std::int64_t limit) {
    if (limit <= 0 || bytes <= limit)
        return {1, bytes};
    const std::int64_t count = (bytes + limit - 1) / limit;
    return {count, bytes - (count - 1) * limit};
}

std::int64_t PassByteCount(std::int64_t words, int outputBitWidth, std::string_view headType) {
    switch (outputBitWidth) {
    case 16:
        return words * 2;
    case 24:
        return words * 3;
    case 32:
        return words * (headType == "Kyocera-KJ4A" ? 2 : 4);
    case 48:
        return words * 6;
    case 64:
        return words * 8;
    default:
        return 0;
    }
}

int PassSenderProc(CPrint& engine) {
    machine::FrameServices* frame = engine.JobFrame();
    return RunPassSender(engine, ReadPartLimit(frame ? frame->Device() : nullptr));
}

int RunPassSender(CPrint& engine, std::int64_t partLimit) {
    return PassSender(engine, partLimit).Run();
}

} // namespace engine
