// The glyph font files: any bytes as one of a pattern's fonts, read at any cell a pattern or the data can
// ask for, give bitmaps of the cell size and draw only inside the image part, without a crash.

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/testprintbase.h"

#include "fuzz/fuzzsupport.h"

#include <cstdlib>
#include <string>

namespace {

// Splits the input into eight setting bytes and a font body, writes the body under one of five
// font names, then reads glyphs and draws with whatever that file holds. The glyph readers must
// answer with fixed bitmap sizes. The pattern is then laid out without a device, a text and a
// number go into one channel, and that channel's rows are scanned for ink beside the image. The
// settings in Layout() stay the same for the whole process, so only the input changes the outcome.
const char* const kFonts[] = {"ZiMoCH.bin", "DiGiH.bin", "ZiMoWH.bin", "DiGiSS.bin", "ZimoASC4828.bin"};

PrintParam& Layout() {
    static PrintParam param;
    // The static initialiser runs once. Filling on each call would append another eight entries to
    // HeadArrayOrder every run.
    static const bool ready = [] {
        PrintParam& p = param;
        auto& m = p.MachineSettings;
        m.OutputBitWidth = 16;
        m.OutputCardNum = 1;
        m.PrintVer = 3;
        m.PrinterResolution = 360;
        m.RealPrinterResolution = 360;
        m.CaliResolutionX = 720;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        m.CurrentPrinter.HeadManufacturer = "KM512i";
        auto& h = m.HeadArrangement;
        h.ColorNo = 8;
        h.WhiteColorNo = 2;
        h.GroupNo = 1;
        h.HeadHoleNo = 64;
        // MergeBit gets two entries a colour, -1 and then the colour: -1, 0, -1, 1 and so on,
        // sixteen in all.
        for (int c = 0; c < 8; ++c) {
            h.HeadArrayOrder.push_back(std::to_string(c) + ",0");
            h.MergeBit.push_back(-1);
            h.MergeBit.push_back(c);
        }
        return true;
    }();
    (void)ready;
    return param;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const auto folder = fuzzsupport::ProgramFolder() / "fonts";
    std::filesystem::create_directories(folder);
    // The first bytes: which font the rest is, then the cells and places asked for.
    const int which = data[0] % 5;
    const int channel = static_cast<std::int8_t>(data[1]);
    const int number = static_cast<std::int8_t>(data[2]);
    const int magnitude = static_cast<std::int8_t>(data[3]);
    // A signed byte times 8 gives -1024 to 1016, so places left of the image are tried too.
    const int x = static_cast<std::int8_t>(data[4]) * 8;
    const int nozzle = static_cast<std::int8_t>(data[5]);
    const int textSize = data[6] % 4;
    const std::string_view rest = fuzzsupport::Text(data + 8, size - 8);
    // The folder outlives the run, so fonts left by an earlier input would otherwise change this
    // one's result.
    for (int i = 0; i < 5; ++i)
        std::filesystem::remove(folder / kFonts[i]);
    fuzzsupport::WriteFile(folder / kFonts[which], rest);

    TaskRecord task;
    task.PrintXResolution = 720;
    task.PrintYResolution = 360;
    task.PassCount = 1;
    task.ColorCount = 8;
    task.BytesPerLine = 40;
    task.GreyBits = 1;
    testprint::PatternContext context;
    context.task = &task;
    context.param = &Layout();
    context.fontFolder = folder;
    testprint::CTestPrintBase pattern(context);
    // The sizes must hold for negative numbers as well, and with four of the five fonts missing.
    if (pattern.ReadNumberGlyph(data[7] & 1, magnitude).size() != 15u * 20u ||
        pattern.ReadDigitGlyph(number).size() != 2u * 12u ||
        pattern.GetChannelLabelGlyph(channel, number, 2).size() != 30u * 32u ||
        pattern.GetWhiteLabelGlyph(channel, number).size() != 30u * 32u)
        std::abort();
    if (!pattern.PrepareWithoutDevice())
        std::abort();
    // The mask keeps the channel within the eight colours, -1 becoming 7. The text is cut to 16
    // bytes and may be empty.
    pattern.DrawAsciiText(channel & 7, 0, rest.substr(0, 16), x, nozzle, textSize, data[7] & 2);
    pattern.DrawDecimalNumber(channel & 7, 0, number * 1000, x, nozzle);
    // Nothing beside the image part of the rows.
    const CDataTransfer& t = *pattern.Transfer(channel & 7);
    for (const auto& row : t.Rows)
        for (std::size_t b = 0; b < row.size(); ++b)
            if (row[b] != 0 && (b < static_cast<std::size_t>(t.ImageStartByte) ||
                                b >= static_cast<std::size_t>(t.ImageStartByte + t.ImageBytes)))
                std::abort();
    fuzzsupport::TrimLogs();
    return 0;
}
