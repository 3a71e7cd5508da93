// The stream loader with a stream of any content: a header of any values, cut short or whole, lines of
// any length, then reads and placements of any counts and channels. A refused header leaves nothing to
// read; an accepted one never delivers more lines than asked or more bytes than it promised. The
// settings dialog's size text is made from the same header.

#include "engine/riploader.h"
#include "enginewin/ripsetrules.h"
#include "fuzzinput.h"
#include "params/printparam.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    static PrintParam param;
    auto& h = param.MachineSettings.HeadArrangement;
    const std::int32_t linesPerPass = in.Medium();
    h.ColorNo = in.Small();
    h.WhiteColorNo = in.Small();
    h.IfPrintWhite = in.Small() & 1;
    h.WhiteHeadDataSource = in.Small() & 1;
    h.WhiteInkThickness = in.Small();
    param.MachineSettings.WhiteForwardFlag = in.Small() & 1;
    param.MachineSettings.SpecialEightColor = in.Small() & 1;
    param.MachineSettings.PrinterResolution = in.Small();
    param.MachineSettings.RealPrinterResolution = in.Small();

    engine::CRipLoadFromDefault loader(param);
    loader.MaxBufferBytes = 16 << 20; // the limit's rule is the same at any size
    engine::CRipStreamBuffer& ring = *loader.GetStreamBuffer();
    // The rest is the stream; once the ring is empty nothing more comes.
    const auto stream = static_cast<std::int32_t>(std::min<std::size_t>(in.size, engine::kRipStreamCapacity));
    ring.Write(in.data, stream);
    loader.StopRequested = [&ring] { return ring.IsEmpty(); };

    const RipFileHeader header = loader.ReadHeader("", linesPerPass, 0);
    (void)enginewin::RipStreamSizeText(header, param);
    if (loader.LastFault() != LoadFault::None) {
        if (loader.ReadStreamLines(1) != 0 || loader.StreamBytesLeft() != 0)
            std::abort();
        return 0;
    }
    const std::int64_t promised = loader.StreamBytesLeft();
    std::int64_t taken = 0;
    const std::int32_t counts[] = {1, loader.BufferLines, loader.BufferLines + 1, 3};
    for (std::int32_t n : counts) {
        const std::int32_t got = loader.ReadStreamLines(n);
        if (got < 0 || got > n || got > loader.BufferLines)
            std::abort();
        taken = promised - loader.StreamBytesLeft();
        if (taken > promised)
            std::abort();
        std::vector<std::vector<std::uint8_t>> rows(8, std::vector<std::uint8_t>(64, 0x5a));
        for (std::int32_t channel = -1; channel < 14; ++channel)
            loader.FillPassRows(rows, -2, got + 2, -3 + channel, channel, got, channel & 1, 0, 0);
        loader.FillPassRowsAlt(rows, 1, got, 5, 0, 3, -1, got / 2, 0, 0, 0);
    }
    return 0;
}
