// The raster-stream link as the outside program drives it: any header in the shared block and any
// sequence of codes and byte counts, messages arriving inside a waiting print included. The kept header
// never carries more than four bits a pixel, and the carriage start takes any settings without faults.

#include "control/ripstreamlink.h"
#include "fuzz/fuzzinput.h"
#include "machine/flags.h"
#include "params/printparam.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kRipHeaderBytes)
        return 0;
    std::array<std::uint8_t, kRipHeaderBytes> header{};
    std::memcpy(header.data(), data, kRipHeaderBytes);
    fuzzing::Input in{data + kRipHeaderBytes, size - kRipHeaderBytes};
    const std::int32_t flags = in.Int();
    control::RipStreamLink* self = nullptr;
    int pumps = 0;
    control::RipLinkHooks hooks;
    hooks.readHeader = [&]() -> std::optional<std::array<std::uint8_t, kRipHeaderBytes>> {
        if (flags & 1)
            return std::nullopt;
        return header;
    };
    hooks.showSetDialog = [] {};
    hooks.dialogResult = [&] { return pumps > 2 ? ((flags >> 1) & 1) : -1; };
    hooks.clearDialogResult = [] {};
    hooks.addRipTask = [&](const RipFileHeader&) { return (flags & 4) != 0; };
    hooks.startPrint = [&] { return (flags & 8) != 0; };
    hooks.jobRegistered = [&] { return (flags & 16) != 0; };
    hooks.openJobLink = [] {};
    hooks.receiveChunk = [](std::int64_t) { return true; };
    hooks.pump = [&](int) {
        // A message of the input arrives while the print waits.
        if (++pumps < 4 && in.size >= 8 && self)
            self->OnRipLinkMessage(in.Int(), in.Int() % 8);
    };
    hooks.dialogWaitMs = 50;
    hooks.jobWaitMs = 50;
    control::RipStreamLink link(hooks);
    self = &link;
    while (in.size >= 8) {
        const std::int64_t count = in.Int();
        const std::int64_t code = in.Int() % 8;
        const std::int64_t answer = link.OnRipLinkMessage(count, code);
        if (answer != 0 && answer != 1)
            std::abort();
        if (static_cast<std::uint32_t>(link.RipStreamHeaderCopy().BitsPerPixel) > 4)
            std::abort();
    }

    PrintParam param;
    auto& m = param.MachineSettings;
    fuzzing::Input values{data, kRipHeaderBytes};
    m.OriginPrintStyle = values.Int() & 1;
    m.Origin = values.Int() & 1;
    m.MmPerPulseX = values.Int() / 1000.0;
    m.MaxPrintWidth = values.Int();
    m.MaxOrigin = values.Int();
    m.IfTypeset = values.Int() & 1;
    m.TypesetStyle = values.Small();
    m.OverWidthPrintStyle = values.Small();
    m.PaperPosList = {values.Medium()};
    m.PaperWidthList = {values.Medium(), values.Medium()};
    m.Strip = flags & 1;
    m.StripPos = values.Small();
    std::int32_t start = 0;
    const auto width = control::RipStreamJobWidth(param, values.Int(), values.Small(), values.Medium());
    control::RipStreamXStart(param, width, values.Medium(), values.Int(), start);
    machine::RipStopFlag = 0;
    return 0;
}
