#include "control/ripstreamlink.h"

#include "control/refusals.h"
#include "machine/flags.h"
#include "machine/messages.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/saturate.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace control {

namespace {

double ListValue(const IntList& list, std::size_t i) {
    return i < list.size() ? static_cast<double>(list[i]) : 0.0;
}

std::int32_t ToPulses(double mm, double mmPerPulse) {
    return mmPerPulse > 0 ? platform::Saturate32(mm / mmPerPulse) : 0;
}

} // namespace

RipStreamLink::RipStreamLink(RipLinkHooks hooks) : hooks_(std::move(hooks)) {}

bool RipStreamLink::WaitPumping(const std::function<bool()>& done, int ms,
                                const std::function<void(int)>& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump(kWaitSliceMs);
    }
    return true;
}

std::int64_t RipStreamLink::OnRipLinkMessage(std::int64_t wParam, std::int64_t lParam) {
    switch (lParam) {
    case machine::kRipLinkHeader:
        return OnHeader(wParam);
    case machine::kRipLinkData:
        return OnData(wParam);
    case machine::kRipLinkCancel:
        if (hooks_.cancel)
            hooks_.cancel();
        active_ = false;
        return 1;
    case machine::kRipLinkPause:
        if (hooks_.pause)
            hooks_.pause();
        return 1;
    case machine::kRipLinkContinue:
        if (hooks_.resume)
            hooks_.resume();
        return 1;
    case machine::kRipLinkPrint:
        return OnPrint();
    case machine::kRipLinkEnd:
        active_ = false;
        return 1;
    default:
        return 1;
    }
}

std::int64_t RipStreamLink::OnHeader(std::int64_t bytes) {
    // A header arriving while a print message waits would pull the stream from under it.
    if (printing_) {
        params::WriteLog("command.log", "raster stream: a header was refused: the print of the stream before "
                                        "is still being handled");
        return 0;
    }
    active_ = true;
    machine::RipStopFlag = 0;
    const auto block = hooks_.readHeader ? hooks_.readHeader() : std::nullopt;
    if (!block) {
        // No stream follows a header that could not be read: a later task print must not take it.
        active_ = false;
        params::WriteLog("command.log", "raster stream: the shared block could not be opened");
        return 0;
    }
    header_ = RipFileHeader::Parse(*block);
    if (static_cast<std::uint32_t>(header_.BitsPerPixel) > 4)
        header_.BitsPerPixel = 1;
    chunkSize_ = bytes;
    jobOpen_ = false;
    refused_ = false;
    return 1;
}

// A chunk before the print message is kept for the job; after it, one that no job takes is refused.
std::int64_t RipStreamLink::OnData(std::int64_t bytes) {
    if (machine::RipStopFlag == 1 || refused_)
        return 0;
    chunkSize_ = bytes;
    if (!jobOpen_)
        return 1;
    const bool taken =
        hooks_.jobRegistered && hooks_.jobRegistered() && hooks_.receiveChunk && hooks_.receiveChunk(bytes);
    return taken ? 1 : 0;
}

std::int64_t RipStreamLink::OnPrint() {
    if (printing_)
        return 0;
    printing_ = true;
    const auto refuse = [this](const char* why) {
        params::WriteLog("command.log", std::string("raster stream: not printed: ") + why);
        refused_ = true;
        printing_ = false;
        return std::int64_t{0};
    };
    hooks_.showSetDialog();
    const auto& dialogPump = hooks_.pumpDialog ? hooks_.pumpDialog : hooks_.pump;
    if (!WaitPumping([this] { return hooks_.dialogResult() != -1; }, hooks_.dialogWaitMs, dialogPump) ||
        hooks_.dialogResult() != 1) {
        const bool answered = hooks_.dialogResult() != -1;
        hooks_.clearDialogResult();
        active_ = false;
        return refuse(answered ? "the operator cancelled the settings"
                               : "the settings were not answered in time");
    }
    // The job's header comes from the stream (a task print since the header may have cleared the flag).
    active_ = true;
    const bool added = hooks_.addRipTask(header_);
    hooks_.clearDialogResult();
    if (!added || !hooks_.startPrint()) {
        active_ = false;
        return refuse(added ? "the print start was refused" : "no task could be added");
    }
    if (!WaitPumping([this] { return hooks_.jobRegistered(); }, hooks_.jobWaitMs, hooks_.pump))
        return refuse("the print thread registered no job in time");
    hooks_.openJobLink();
    jobOpen_ = true;
    hooks_.receiveChunk(chunkSize_);
    printing_ = false;
    return 1;
}

std::int32_t RipStreamJobWidth(const PrintParam& param, std::int32_t bytesPerLine, std::int32_t bitsPerPixel,
                               std::int32_t xResolution) {
    // The stream's task is a single copy over the whole line.
    double width = bytesPerLine / (bitsPerPixel < 1 ? 1 : bitsPerPixel);
    const auto& m = param.MachineSettings;
    if (m.Strip == 1) {
        const std::int32_t strip = platform::Saturate32(
            (static_cast<double>(m.StripWidth) + m.StripTrueWidth) / 25.4 * xResolution * 0.125);
        width += m.StripPos == 2 ? 2.0 * strip : (m.StripPos == 0 || m.StripPos == 1 ? strip : 0);
    }
    return platform::Saturate32(width);
}

bool RipStreamXStart(const PrintParam& param, std::int32_t widthUnits, std::int32_t xResolution,
                     std::int32_t measuredMediaStart, std::int32_t& start, std::string* detail) {
    const auto& m = param.MachineSettings;
    const double mmPerPulse = m.MmPerPulseX;
    const double base = static_cast<double>(m.HeadToSensorDist) + m.MaxAccDist;
    const std::int32_t measured =
        ToPulses(static_cast<double>(m.SensorToUvDist) - m.HeadToSensorDist - m.MaxAccDist, mmPerPulse) +
        measuredMediaStart;
    if (m.OriginPrintStyle != 1) {
        start =
            m.Origin == 1 ? ToPulses(m.OriginPos - m.MaxAccDist - m.HeadToSensorDist, mmPerPulse) : measured;
        return true;
    }
    if (xResolution <= 0) {
        if (detail)
            *detail = "The job has no X resolution.";
        return false;
    }
    const std::int32_t f = platform::Saturate32(widthUnits * 8.0 / xResolution * 25.4);
    double s = 0;
    for (std::size_t i = 0; i < 6; ++i)
        s += ListValue(m.MultiTaskGapHoriList, i) + ListValue(m.PaperWidthList, i);
    const std::int32_t d = platform::Saturate32(static_cast<double>(f) - platform::Saturate32(s));
    const double pos0 = ListValue(m.PaperPosList, 0);
    if (m.Origin != 1) {
        start = measured;
    } else {
        double position = pos0;
        if (d < 1) {
            if (m.IfTypeset == 1 && m.TypesetStyle == -1)
                position = m.CustomRigthMargin + pos0;
            else if (m.IfTypeset == 1 && m.TypesetStyle == 0)
                position = pos0 - d;
            else if (m.IfTypeset == 1 && m.TypesetStyle == 1)
                position = pos0 + static_cast<double>(d / -2);
        } else if (m.OverWidthPrintStyle == 1) {
            position = pos0 + static_cast<double>(d / -2);
        } else if (m.OverWidthPrintStyle == 2) {
            position = pos0 - d;
        }
        start = std::max(ToPulses(position - base, mmPerPulse), 0);
    }
    const std::int64_t a =
        std::int64_t{platform::Saturate32(start * mmPerPulse)} + platform::Saturate32(base);
    if (!(a < m.MaxOrigin || a + f > std::int64_t{m.MaxOrigin} + m.MaxPrintWidth))
        return true;
    if (detail)
        *detail = AcrossDetail(m, static_cast<double>(a), static_cast<double>(a + f));
    return false;
}

} // namespace control
