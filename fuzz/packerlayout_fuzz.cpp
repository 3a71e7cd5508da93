// The pass-row layout of a colour from settings and task values as files and the operator give them:
// head counts, head order, positions, levels, ink orders, calibration errors, strips, copies, cuts and
// resolutions, feather modes and line counts of any value; then drawing, strips and window changes on
// whatever layout was accepted; a pass of it placed into a channel table and packed into head words.

#include "fuzz/fuzzinput.h"
#include "headdata/datatransfer.h"
#include "headdata/konicatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The 7 in the remainder that picks a name must follow the length of this table; a larger one
// would read past its end.
const char* const kHeadTypes[] = {"KM512i",     "KM1024i",    "KM1024a",  "Kyocera-KJ4A",
                                  "Ricoh Gen5", "Polaris512", "SG1024-2C"};

} // namespace

// Offers one layout to the packer and, if it is accepted, draws on it, changes its window and
// packs a pass. The results are not compared, so faults show as crashes or sanitizer reports.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in{data, size};
    PrintParam p;
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    h.ColorNo = in.Small() & 0xF;
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small();
    h.HeadHoleNo = in.Medium() & 0x3FF;
    // The lists get 0 to 63 entries whatever the colour and group counts say, so Init also meets
    // layouts with heads that have no entry.
    const int heads = in.Small() & 0x3F;
    for (int i = 0; i < heads; ++i) {
        h.HeadArrayOrder.push_back(std::to_string(in.Small()) + "," + std::to_string(in.Small()));
        h.HeadPrintInkOrder.push_back(in.Small());
        h.HeadHoriPosList.push_back(in.Medium() / 10.0);
        h.HeadLevelList.push_back(in.Small());
        h.MergeBit.push_back(in.Small());
        h.MergeBit.push_back(in.Small());
        m.Calibration.HoriPositiveErr[0].push_back(in.Medium());
        m.Calibration.HoriNagetiveErr[0].push_back(in.Medium());
        m.Calibration.VerOffset.push_back(in.Small());
        m.Calibration.VerErr.push_back(in.Small());
    }
    h.IfPrintWhite = in.Small();
    h.WhiteHeadPrintStyle = in.Small();
    h.WhiteHeadVerPos = in.Medium();
    h.PrintHeadRowCWCMode = in.Small();
    h.PrintHeadRowWCVMode = in.Small();
    h.PrintHead2RowCW1RowVXMode = in.Small();
    // The unsigned cast keeps the index in range for negative numbers: 9 leaves 2 and picks
    // "KM1024a", and -1 becomes 4294967295, which leaves 3.
    m.CurrentPrinter.HeadManufacturer = kHeadTypes[static_cast<unsigned>(in.Int()) % 7];
    m.PrinterResolution = in.Medium();
    m.RealPrinterResolution = in.Medium();
    m.CaliResolutionY = in.Medium();
    m.MmPerPulseX = in.Medium() / 100.0;
    m.Strip = in.Small();
    m.StripPos = in.Small();
    m.StripTrueWidth = in.Small();
    m.StripWidth = in.Small();
    m.StripHeight = in.Small();
    m.StripThickness = in.Small();
    m.PrintVer = in.Small();
    m.Origin = in.Small();
    m.OriginPrintStyle = in.Small();
    m.TaskGapHoriList = {in.Medium(), in.Medium()};
    m.PaperWidthList = {in.Medium(), in.Medium()};
    m.MultiTaskGapHoriList = {in.Medium(), in.Medium()};
    m.RicohInternalShift = in.Small();
    p.PrintModeLists.HoriPrintResolutionList = {std::to_string(in.Medium())};

    TaskRecord task;
    task.PrintXResolution = in.Medium();
    task.PrintYResolution = in.Medium();
    task.BytesPerLine = in.Medium();
    task.PassCount = in.Small();
    // Copies, the speed index and the cut ends are full integers here, so sums and products made
    // from them can reach the limits of an int.
    task.HorizontalCopies = in.Int();
    task.GreyBits = in.Small();
    task.SpeedIndex = in.Int();
    task.InterpolationIndex = in.Small();
    task.CutEnabled = in.Small() & 1;
    task.CutFirstByte = in.Int();
    task.CutLastByte = in.Int();
    task.ColorOffsetFlag = in.Small() & 1;
    task.IsGroup = in.Small() & 1;

    static int loaderStand;
    // The pointer only tells null from not null. It holds the address of an int, so nothing on the
    // paths run here may read a CLoadData through it.
    CLoadData* loader = in.Small() & 1 ? reinterpret_cast<CLoadData*>(&loaderStand) : nullptr;
    h.WhiteHalfEnhance = in.Small();
    h.OilHeadIndexList = {in.Small()};
    m.WhiteForwardFlag = in.Small() & 1;
    FeatherSetting feather;
    feather.FeatherMode = in.Small();
    feather.FeatherLinesList = {in.Int(), in.Int(), in.Int(), in.Int()};
    // The job's masks are not set here and keep their defaults; the feather setting and the line
    // count are the only feather input.
    PackerJob job;
    job.Param = &p;
    job.Feather = &feather;
    job.FeatherlessLines = in.Int();
    CKonicaTransfer packer;
    // The limit is 64 * 1048576 = 67108864 bytes. It has to be set before Init, where unrestricted
    // widths and copies could otherwise ask for far more memory than a fuzz run may use.
    packer.RowSetLimitBytes = 64 << 20;
    // A refused layout is a normal outcome and ends the run; none of the calls below may be made
    // on a packer whose Init failed.
    if (!packer.Init(job, &task, loader, in.Small(), 0, in.Small() / 4.0))
        return 0;

    // Each variable's initialiser is finished before the next one starts, so the four reads keep
    // their order. The values are then shared by several drawing calls, which meet the same group,
    // column and range.
    const int g = in.Small(), x = in.Medium(), a = in.Medium(), b = in.Medium();
    packer.SetNozzleDots(g, x, a, b);
    packer.SetRowDots(x, a, b);
    packer.SetNozzleDotsLevel(g, x, a, b, in.Small());
    packer.DrawNozzleLine(g, in.Medium(), a, b);
    packer.DrawRowLine(in.Medium(), a, b);
    packer.DrawNozzleDashedLine(g, in.Medium(), a, b, in.Small(), in.Small());
    // Only the first byte is set, to the bits 10100101; the other 63 are zero.
    const std::uint8_t bitmap[64] = {0xA5};
    // The two masked arguments are 0 to 7 each, so their product is at most 49 and the 64 bytes
    // would do even at a byte a dot. Zero for either is tried as well.
    packer.CopyBitmapToNozzles(g, x, in.Small(), bitmap, in.Small() & 7, in.Small() & 7, in.Small());
    packer.CopyBitmapToRowGroups(x, in.Medium(), bitmap, in.Small() & 7, in.Small() & 7, in.Small());
    packer.SetStripRowRange(in.Medium(), in.Medium());
    packer.PrepareTestPass();
    packer.DrawStrip(in.Medium(), in.Small(), 0, nullptr);
    packer.DrawStripAlt(in.Medium(), in.Small(), 0);
    // Both start at 0, so they hold a defined value even if no inked row is found.
    std::int32_t first = 0, last = 0;
    packer.FindInkedRowRange(first, last);
    // The row width changes while the rows still hold the drawing, and ClearRows then has to work
    // with the new width.
    packer.SetImageRowBytes(in.Medium());
    packer.ClearRows();
    packer.GetPassStartColumn();
    packer.GetPassTravelPulses();
    packer.GetPrintedTravelPulses();
    packer.IsOilRow(in.Small());

    // One pass placed into a channel table and packed at a width and with blank slots from the settings.
    m.OutputBitWidth = in.Small();
    // These settings change after Init, in the same PrintParam that job.Param points to, so the
    // output width and blank slots need not be those the layout was accepted with.
    m.OutputCardNum = in.Small();
    m.UsbChannelsMode = in.Small();
    h.PreBlankHoleNo = in.Small();
    h.PostBlankHoleNo = in.Small();
    packer.PassWidth = in.Medium();
    packer.Forward = in.Small() & 1;
    // The table is a multiple of 64 bytes from 0 to 32767 * 64 = 2097088. Size 0 gives an empty
    // vector, so the packer must go by the size in the view and not by the pointer.
    const std::int64_t tableBytes = std::int64_t{in.Medium() & 0x7FFF} * 64;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
    PassChannelTable view{table.data(), tableBytes};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(in.Medium() & 0x7FFF) * 64);
    // The pack calls get only a bare pointer, so the packer has to be told the buffer's size
    // before the first of them.
    packer.SetOutputBufferBytes(static_cast<std::int64_t>(out.size()));
    const int pass = in.Small();
    packer.PackPass16(out.data(), pass, &view, 0);
    // Both outputs are the same buffer and both tables the same view, so the packed words mean
    // nothing here; the call exercises only the reads and writes.
    packer.PackPass32Dual(out.data(), out.data(), pass, &view, &view, 0);
    // The last two calls take -1 as the pass instead of the drawn number, so a negative pass is
    // tried in every run that gets this far.
    packer.PackPass24(out.data(), -1, &view, 0);
    packer.PackPass64(out.data(), -1, &view, 0);
    return 0;
}
