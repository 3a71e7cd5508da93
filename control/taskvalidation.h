#pragma once

// The checks a task passes before it is printed: the settings rules, the colour count, and the media
// width and length, which may measure the media through the boards. They run on the user-interface
// thread; ValidateTask and ValidateTaskMultiOrigin show their refusal through the message-box callback,
// the width and length checks show nothing and only answer.

#include "machine/command.h"

#include <cstdint>
#include <functional>
#include <string>

struct PrintParam;
struct TaskRecord;

namespace device {
class CZorVanDeviceInterface;
struct BoardReplyState;
} // namespace device

namespace control {

// The job length in lines: the lines of `fraction` of the image, and with two or more vertical copies
// those of every copy and the task gaps between them (`ratio` and `realResolution` turn the gap into
// lines). Held to the int range.
int JobLines(const TaskRecord& task, double fraction, int ratio, double realResolution, int gap);
// int(Y resolution / PrinterResolution + 0.5); 0 without a printer resolution.
int ResolutionRatio(const PrintParam& param, int yResolution);

struct ValidationHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // The wait on the reply event; empty: the event's own wait.
    machine::ReplyWait wait{};
    // The boards' last reply data; empty: the shared record of the feedback thread.
    std::function<device::BoardReplyState()> replies{};
    // The X travel (pulses) that the answer to 3515 left; empty or 0: the boards report none.
    std::function<std::int32_t(const device::BoardReplyState&)> xTravel{};
    // Whether the task file exists; empty: the file system.
    std::function<bool(const std::string&)> fileExists{};
    // Whether the UV lamps' travel covers the job; empty: the settings' own answer.
    std::function<bool()> uvLampRangeCovered{};
    // Sets the machine state with its status text.
    std::function<void(std::uint8_t state, std::uint16_t text)> setState{};
    // Clears the feed-correction state before a job.
    std::function<void()> resetFeedCorrection{};
    // Keeps the job's start on the feed axis (mm) for the feed correction of its passes.
    std::function<void(double startMm)> jobStart{};
};

class TaskValidator {
public:
    // Every board measurement waits this long for its reply, then refuses the check.
    static constexpr int kMeasureTimeoutMs = 2000;

    // `param` is the user-interface thread's record: the validation writes its ReversePrintFlag.
    TaskValidator(PrintParam& param, ValidationHooks hooks);

    // All checks of a task of `width` width units (bytes per line / bits per pixel); false after the
    // refusal was shown.
    bool ValidateTask(const TaskRecord& task, int width);
    bool ValidateTaskMultiOrigin(const TaskRecord& task, int width);

    bool CheckPrintWidth(int width, const TaskRecord& task);
    bool CheckPrintWidthUsb(int width, const TaskRecord& task);
    bool CheckPrintWidthMultiOrigin(int width, const TaskRecord& task);
    bool CheckPrintLength(int lines, const TaskRecord& task);
    bool CheckPrintLengthMultiOrigin(int lines, const TaskRecord& task);

    // X pulses of the last media measurement; -1 before the first.
    std::int32_t MeasuredMediaStart = -1;
    // The job's start on the feed axis in millimetres, as the length checks leave it.
    double JobStartMm = 0;
    // What made the last width or length check refuse: the limit and the values, for the operator.
    std::string BoundsDetail;
    // The locating pins of the first and second origin are up (the feedback monitor's flags).
    bool Origin1PinsUp = false;
    bool Origin2PinsUp = false;

private:
    // Sends `command` and waits for its reply; the reply data, or false when none came in time.
    bool Query(int command, device::BoardReplyState& reply);
    // The start edge of the media (mm) as measured by 3011; false without a reply.
    bool MeasureMediaEdge(double& edgeMm, std::int32_t& pulses);
    // The media-width rule of OriginPrintStyle 1 (or 0 with a given edge) from edge `e` and end `r`.
    bool WithinMachine(double e, double r) const;
    bool WithinStyle1(double e, double r) const;
    bool NoteStyle1(double e, double r);
    bool WidthStyle1(double widthMm);
    // The feed per pass in mm; false when the pass count or the resolution is zero.
    bool FeedPerPass(const TaskRecord& task, double& feed);
    bool LinesToMm(int lines, const TaskRecord& task, double& mm);
    int ResolutionRatio(const TaskRecord& task) const;
    bool ColourCountMatches(const TaskRecord& task, bool shortForm) const;
    bool Refuse(int stringId) const;
    // Keeps `detail` as the reason of the refusal that follows; false.
    bool Note(std::string detail);
    bool NoteMachine(double e, double r);
    // The rules both forms share: the task file, the copies, cover printing with skip-blank.
    bool FileCopiesAndCover(const TaskRecord& task) const;
    // A length refusal: the box, and the machine back to ready.
    bool RefuseLength() const;

    PrintParam& param_;
    ValidationHooks hooks_;
};

} // namespace control
