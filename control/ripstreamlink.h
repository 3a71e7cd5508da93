#pragma once

// The main window's side of the raster stream: the outside raster image processor announces each step
// with a code ("ZORVANMESSAGE"), and the answer is the only thing it learns. The link keeps the stream's
// header, opens the settings dialog, adds the "RIP" task, starts the stream print and passes every chunk
// on to the running job. It reaches the window, the engine and the print start through its hooks.
//
// Runs on the user-interface thread. While a print message waits (for the dialog or for the job), the
// window keeps dispatching messages, so further messages can arrive inside it: data, cancel, pause and
// continue are served, a second header or print is refused (answer 0) until the first print is done.
// While it waits for the dialog the operator's input is dispatched too, so the dialog can be answered
// at once. A print that is cancelled in the dialog or refused is answered 0, and so is every chunk of a
// stream that no job takes (refused or cancelled), so the sender learns that its job is not printed.

#include "tasks/ripfileheader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct PrintParam;

namespace control {

// How long a print message waits for the operator's settings and for the print thread's job are the
// last two members.
struct RipLinkHooks {
    // The first 48 bytes of the shared block; nothing when it cannot be opened or mapped.
    std::function<std::optional<std::array<std::uint8_t, kRipHeaderBytes>>()> readHeader{};
    std::function<void()> cancel{};
    std::function<void()> pause{};
    std::function<void()> resume{};
    // Shows the settings dialog for the kept header.
    std::function<void()> showSetDialog{};
    // The dialog's answer: 1 OK, 0 cancelled, -1 none yet; `clearDialogResult` sets it back to -1.
    std::function<int()> dialogResult{};
    std::function<void()> clearDialogResult{};
    // Adds the "RIP" task with the dialog's choices; false when it could not.
    std::function<bool(const RipFileHeader& header)> addRipTask{};
    // The checks and the start of the stream print: true when the job was accepted and checked (the
    // print thread has been started).
    std::function<bool()> startPrint{};
    // True once the print thread has registered its stream job.
    std::function<bool()> jobRegistered{};
    // Opens the running job's view of the shared block; then passes `bytes` of it to the job.
    std::function<void()> openJobLink{};
    std::function<bool(std::int64_t bytes)> receiveChunk{};
    // Lets the window dispatch its messages for about `ms` milliseconds; the dialog's form dispatches the
    // operator's input as well (the dialog keeps it from the other windows).
    std::function<void(int ms)> pump{};
    std::function<void(int ms)> pumpDialog{};
    int dialogWaitMs = 600000;
    int jobWaitMs = 10000;
};

class RipStreamLink {
public:
    static constexpr int kWaitSliceMs = 10;

    explicit RipStreamLink(RipLinkHooks hooks);

    // The message's handler: wParam the chunk's byte count, lParam the code. 1, or 0 as documented.
    std::int64_t OnRipLinkMessage(std::int64_t wParam, std::int64_t lParam);

    bool IsRipStreamActive() const { return active_; }
    void SetRipStreamActive(bool active) { active_ = active; }
    // The frame's copy of the stream's header (bits per pixel above 4 taken as 1) and the chunk kept.
    const RipFileHeader& RipStreamHeaderCopy() const { return header_; }
    std::int64_t ChunkSize() const { return chunkSize_; }

private:
    std::int64_t OnHeader(std::int64_t bytes);
    std::int64_t OnData(std::int64_t bytes);
    std::int64_t OnPrint();
    // Waits in slices of `pump` until `done`, at most `ms`; false on time-out.
    bool WaitPumping(const std::function<bool()>& done, int ms, const std::function<void(int)>& pump);

    RipLinkHooks hooks_;
    bool active_ = false;
    bool printing_ = false; // a print message is being handled
    bool jobOpen_ = false;  // the running job has the shared block open
    bool refused_ = false;  // the announced job will not print: its chunks have nowhere to go
    RipFileHeader header_{};
    std::int64_t chunkSize_ = 0;
};

// The carriage start (X pulses) of a stream job of `widthUnits` width units at `xResolution`, with the
// media edge last measured (pulses): false when it does not fit the machine's range (the caller refuses
// with string 209). Typeset and over-width styles outside the listed ones start at the first medium.
// `detail`, when given, receives the limit and the values of a refusal.
bool RipStreamXStart(const PrintParam& param, std::int32_t widthUnits, std::int32_t xResolution,
                     std::int32_t measuredMediaStart, std::int32_t& start, std::string* detail = nullptr);
// The job width in width units of a stream task of `bytesPerLine` bytes per line at `bitsPerPixel`.
std::int32_t RipStreamJobWidth(const PrintParam& param, std::int32_t bytesPerLine, std::int32_t bitsPerPixel,
                               std::int32_t xResolution);

} // namespace control
