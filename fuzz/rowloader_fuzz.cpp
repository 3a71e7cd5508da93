// The row loader on any raster file: whatever the header and the data, opening refuses or accepts the
// file, and every kind of pass read and placement stays within its buffers and rows. The last bytes of
// the input choose the job: copies, gap, cut, reversed line order, rear-side shear, start line, and the
// runs of lines in which a read counts its margins. A file found shorter than its header delivers
// nothing after the read that found it, a plain or reversed read leaves its buffer blank past the lines
// it delivered, and the margins a read of the single file queues are those of its whole pass, counted
// here byte by byte.

#include "headdata/loaddata.h"
#include "params/headlayout.h"
#include "params/printparam.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f =
            std::filesystem::temp_directory_path() / ("quillon-fuzz-loader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// The margins of `planeLines` plane lines of `lineBytes` as a pass read counts them, byte by byte, over
// the columns first to last (the whole line when they do not fit); `strip` on side 0 or 1 counts that
// side alone.
MarginEntry WholePassMargins(const uint8_t* bytes, int64_t planeLines, int32_t lineBytes, int32_t first,
                             int32_t last, int32_t strip, int32_t stripPos) {
    if (first < 0 || last < 0 || first > last || last >= lineBytes) {
        first = 0;
        last = lineBytes - 1;
    }
    const int32_t width = last - first + 1;
    int32_t lead = lineBytes, trail = lineBytes;
    if (strip != 0 && (stripPos == 0 || stripPos == 1)) {
        bool allBlank = true;
        int32_t m = lineBytes;
        for (int64_t p = 0; p < planeLines; ++p) {
            const uint8_t* line = bytes + p * lineBytes;
            int32_t zeros = 0;
            while (zeros < lineBytes && line[stripPos == 1 ? zeros : lineBytes - 1 - zeros] == 0)
                ++zeros;
            allBlank = allBlank && zeros == lineBytes;
            m = std::min(m, zeros);
        }
        lead = stripPos == 1 ? m : (allBlank ? lineBytes : 0);
        trail = stripPos == 0 ? m : (allBlank ? lineBytes : 0);
    } else if (strip != 0) {
        lead = trail = 0;
    } else {
        for (int64_t p = 0; p < planeLines; ++p) {
            const uint8_t* window = bytes + p * lineBytes + first;
            int32_t j = 0, k = 0;
            while (j < width && window[j] == 0)
                ++j;
            while (k < width && window[width - 1 - k] == 0)
                ++k;
            lead = std::min(lead, j);
            trail = std::min(trail, k);
        }
    }
    return {lead, trail, width};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    const uint8_t* o = data + size - 6;
    const auto raster = (Folder() / "job.prn").string();
    {
        std::ofstream out(raster, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size - 6));
    }
    static PrintParam param;
    auto& m = param.MachineSettings;
    m.TaskGap = o[0] & 3;
    m.HeadArrangement.IfPrintWhite = (o[0] >> 2) & 1;
    m.HeadArrangement.WhiteHeadPrintStyle = (o[0] >> 2) & 1;
    m.WhiteForwardFlag = (o[0] >> 3) & 1;
    m.DbPrtRotateLUp_Real = static_cast<int8_t>(o[1]) * 400;
    m.Strip = (o[0] >> 4) & 1;
    m.StripPos = (o[0] >> 5) & 3;
    m.HeadArrangement.ColorNo = 6;
    m.HeadArrangement.WhiteColorNo = 2;
    m.HeadArrangement.WhiteHeadDataSource = (o[0] >> 7) & 1;
    m.HeadArrangement.WhiteInkThickness = o[2] & 7;

    TaskRecord task;
    task.VerticalCopies = o[2] >> 6;
    task.PrintYResolution = 100;
    task.CutEnabled = (o[2] >> 3) & 1;
    task.CutFirstLine = o[3] & 15;
    task.CutLastLine = (o[3] & 15) + (o[3] >> 4);
    task.CutFirstByte = o[4] & 7;
    task.CutLastByte = (o[4] & 7) + (o[4] >> 5);
    const int32_t start = o[5] & 31;
    const int32_t linesPerPass = 1 + ((o[5] >> 5) & 7) * 3;

    // The file alone, as a file set of two, or as both layers of a layered job.
    std::unique_ptr<CLoadFromDefault> made;
    const int mode = (o[1] >> 1) & 3;
    if (mode == 1) {
        made = CLoadFromDefault::CreateForFileSet({raster, raster}, linesPerPass, 1, start, task, param);
    } else if (mode == 2) {
        TaskRecord layer;
        layer.FilePath = raster;
        layer.BytesPerLine = 1 + (o[3] & 15);
        layer.LineCount = o[4] & 31;
        layer.VerticalCopies = 1 + (o[4] >> 6);
        task.ColorCount = 1 + (o[1] >> 5);
        task.BytesPerLine = 1 + (o[3] >> 4);
        task.LineCount = 40;
        task.DirectionIndex = o[1] >> 7;
        made = CLoadFromDefault::CreateForLayers({layer, layer}, linesPerPass, 1, start, task, param);
    } else {
        made = std::make_unique<CLoadFromDefault>(raster, linesPerPass, 1, start, task, param);
    }
    CLoadFromDefault& loader = *made;
    loader.QueueBlankLines(2, 1);
    const int64_t lineBytes = int64_t{loader.Colours} * loader.LineBytes;
    // Margins counted in runs of one to three lines (else in runs of the usual size).
    if (const int runLines = (o[2] >> 4) & 3; runLines != 0)
        loader.MeasuredRunBytes = runLines * lineBytes;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(linesPerPass), std::vector<uint8_t>(64));
    const PassRows set{rows};
    const int32_t gaps[] = {1, 2, 3};
    const int32_t enabled[] = {1, 0, 1};
    for (int pass = 0; pass < 6; ++pass) {
        const LoadFault before = loader.LastFault();
        int32_t got = loader.ReadPassLines(linesPerPass, (o[1] & 1) ? 1 : 0);
        if (got < 0 || got > linesPerPass)
            __builtin_trap();
        // A file found short or unreadable ends the job: nothing more is delivered.
        if ((before == LoadFault::ShortRead || before == LoadFault::ReadFailed) && got != 0)
            __builtin_trap();
        // The margins queued are those of the whole pass as delivered, however its runs came; only a plain
        // read of the single file looks at the cut's columns.
        if (mode == 0 && before == LoadFault::None && loader.LastFault() == LoadFault::None &&
            loader.IsOpen()) {
            const bool window =
                loader.Cut && !loader.LoopCopies && (o[1] & 1) == 0 && ReverseImage(param) != 1;
            const MarginEntry want = WholePassMargins(
                loader.LastReadLine(0), int64_t{linesPerPass} * loader.Colours, loader.LineBytes,
                window ? loader.CutLeft : -1, window ? loader.CutRight : -1, m.Strip, m.StripPos);
            const MarginEntry queued = loader.MarginQueue().back();
            if (queued.Lead != want.Lead || queued.Trail != want.Trail || queued.Width != want.Width)
                __builtin_trap();
        }
        // Past the lines a plain or reversed read delivered its buffer is blank: no line of a read before
        // into the same buffer stays. (A loader that stopped reads nothing and keeps its last buffer.)
        if (mode == 0 && task.VerticalCopies <= 1 && (o[1] & 1) == 0 && before == LoadFault::None &&
            loader.LastFault() == LoadFault::None) {
            for (int32_t line = got + 1; line < loader.BufferLines; ++line)
                if (const uint8_t* bytes = loader.LastReadLine(line))
                    for (int64_t b = 0; b < lineBytes; ++b)
                        if (bytes[b] != 0)
                            __builtin_trap();
        }
        for (int32_t channel = 0; channel < 6; ++channel) {
            loader.FillPassRows(set, 0, linesPerPass, pass, channel, got, pass & 1, pass & 1, pass & 2);
            loader.FillPassRowsTypeset(set, 0, linesPerPass, 1, channel, 4, gaps, enabled, got, 1, 0, 0);
        }
        int32_t lead = 0, trail = 0;
        loader.GetWindowMargins(lead, trail);
        (void)loader.IsWindowBlank();
        (void)loader.IsNextWindowBlank();
    }
    (void)loader.SkipPassLines(2, 0);
    return 0;
}
