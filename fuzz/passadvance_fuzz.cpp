// The pass advance and the media feed from settings, task and engine values of any value: hole modes and
// counts, white set-ups, copies and their gap lists, step tables and their indices, pulse sizes, margin
// windows, and the step, line and pitch counts of each pass.

#include "fuzz/fuzzinput.h"
#include "headdata/datatransfer.h"
#include "headdata/loaddata.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/stub_packer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Writes one byte into every row it is asked to fill, within the rows and the gap and flag tables.
class TouchLoader : public CLoadData {
public:
    using CLoadData::CLoadData;
    // The read and skip calls return 0 and supply no data, so this loader changes row bytes only
    // through Touch.
    int32_t ReadLines(int32_t) override { return 0; }
    int32_t ReadStreamLines(int32_t) override { return 0; }
    int32_t ReadPassLines(int32_t, int32_t) override { return 0; }
    int32_t SkipPassLines(int32_t, int32_t) override { return 0; }
    int32_t FillPassRowsTypeset(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn,
                                int32_t, int32_t copies, std::span<const int32_t> gaps,
                                std::span<const int32_t> enabled, int32_t, int32_t, int32_t,
                                int32_t) override {
        // Traps when the copy count outruns the gap list or when the gap and enabled lists differ
        // in length. Three copies pass with three gaps and three flags; four copies trap. The
        // negative test comes first because the cast would turn -1 into a huge unsigned count.
        if (copies < 0 || static_cast<size_t>(copies) > gaps.size() || gaps.size() != enabled.size())
            __builtin_trap();
        return Touch(rows, firstRow, lineCount, byteColumn);
    }
    int32_t FillPassRowsAlt(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn, int32_t,
                            int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        return Touch(rows, firstRow, lineCount, byteColumn);
    }
    int32_t FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn, int32_t,
                         int32_t, int32_t, int32_t, int32_t) override {
        return Touch(rows, firstRow, lineCount, byteColumn);
    }
    void Close() override {}
    engine::CRipStreamBuffer* GetStreamBuffer() override { return nullptr; }
    RipFileHeader ReadHeader(const std::string&, int32_t, int32_t) override { return {}; }

private:
    // Flips the low bit at byteColumn in the rows of the range that exist, skipping rows and
    // columns outside the buffers. With firstRow -2, lineCount 5 and at least three rows, it
    // visits rows -2 to 2 and writes to 0, 1 and 2. The sum is 64-bit so that firstRow plus
    // lineCount cannot overflow.
    static int32_t Touch(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t byteColumn) {
        for (int64_t r = firstRow; r < int64_t{firstRow} + lineCount && r < static_cast<int64_t>(rows.size());
             ++r)
            if (r >= 0 && byteColumn >= 0 &&
                byteColumn < static_cast<int64_t>(rows[static_cast<size_t>(r)].size()))
                rows[static_cast<size_t>(r)][static_cast<size_t>(byteColumn)] ^= 1;
        return 0;
    }
};

struct Input : fuzzing::Input {
    IntList List() {
        IntList list;
        // The mask yields 0 to 7 entries whatever the sign of the draw.
        for (int n = Small() & 7; n > 0; --n)
            list.push_back(Int());
        return list;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    PrintParam p;
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    // The layout is fixed at two rows by two groups. The loops below add four entries to each head
    // list, one for each row and group pair, so the lists agree with ColorNo times GroupNo.
    h.ColorNo = 2;
    h.GroupNo = 2;
    h.HeadHoleNo = 8;
    for (int row = 0; row < 2; ++row)
        for (int group = 0; group < 2; ++group) {
            h.HeadArrayOrder.push_back(std::to_string(row) + "," + std::to_string(group));
            h.HeadPrintInkOrder.push_back(group);
            h.HeadHoriPosList.push_back(0);
            h.HeadLevelList.push_back(0);
            h.IsPrinted.push_back(1);
        }
    m.PrinterResolution = 360;
    m.CaliResolutionY = 720;
    m.MmPerPulseX = 0.01;
    p.PrintModeLists.HoriPrintResolutionList = {"720"};

    h.WhiteColorNo = in.Small();
    h.IfPrintWhite = in.Small() & 1;
    h.WhiteHeadPrintStyle = in.Small();
    h.AdjustHoleMode = in.Small();
    h.AdjustHoleNo = in.Small();
    m.RealPrinterResolution = in.Medium();
    // Dividing by a double keeps the fraction: a draw of 5 becomes 0.005, and 0 stays 0.
    m.MmPerPulseY = in.Medium() / 1000.0;
    m.MmPerPulseZ = in.Medium() / 1000.0;
    m.MmPerPulseS = in.Medium() / 1000.0;
    m.AjustForMmPerPulseY = in.Medium();
    m.Strip = in.Small() & 1;
    m.StripHeight = in.Small();
    m.UVLampCtrl = in.Small();
    m.IgnoreBlank = in.Small() & 1;
    m.Origin = in.Small() & 1;
    m.OriginPrintStyle = in.Small() & 1;
    m.IfTypeset = in.Small() & 1;
    m.TypesetStyle = in.Small() & 1;
    // Each list draws its own length, so the three may differ in length and any of them may be
    // empty.
    m.PaperWidthList = in.List();
    m.MultiTaskGapHoriList = in.List();
    m.TaskGapHoriList = in.List();
    m.RollerFlatIfInstall = in.Small() & 1;
    m.RollerFlatMode = in.Small() & 1;
    m.ImproveMaskRev = in.Small() & 1;
    auto& c = m.Calibration;
    c.WhiteStepCheckType = in.Small();
    // The index is not tied to the lengths of the step lists drawn after it, so it may point
    // outside them.
    c.StepFeatherIndex = in.Int();
    c.StepPass = in.List();
    c.StepPassMicro = in.List();
    c.StepPassRoller = in.List();
    c.StepPass_CWC = in.List();
    for (int n = in.Small() & 7; n > 0; --n)
        p.PrintModeLists.ToTalPassList.push_back(std::to_string(in.Int()));

    TaskRecord task;
    task.PrintXResolution = 720;
    task.PrintYResolution = 720;
    task.BytesPerLine = in.Medium();
    task.PassCount = in.Small();
    task.HorizontalCopies = in.Int();
    task.GreyBits = 1;
    task.MirrorIndex = in.Small();
    task.DirectionIndex = in.Small();
    // Any integer is possible here, while ToTalPassList holds at most seven entries, so the index
    // may be negative or past the end.
    task.TotalPassIndex = in.Int();
    task.InterpolationIndex = in.Small();

    TouchLoader loader(p);
    // The mask caps LineBytes at 63, which the 64-byte line buffer handed to MeasureBlankMargins
    // can hold. Raise both together.
    loader.LineBytes = in.Small() & 0x3F;
    loader.SkipWhite = 1;
    loader.WindowReads = in.Small() & 3;
    loader.WindowEntries = in.Small() & 7;
    // The packer is given pointers to the settings, task and loader. They are declared before it
    // and so are destroyed after it.
    PackerJob job;
    job.Param = &p;
    testsupport::StubPacker packer;
    packer.RowSetLimitBytes = 16 << 20;
    // A set-up that Init refuses is a valid outcome and ends the input.
    if (!packer.Init(job, &task, &loader, in.Small() & 1, 0, 0))
        return 0;

    std::vector<std::uint8_t> line(64, 0);
    // Loader and packer are kept between rounds, so each pass meets the state left by earlier
    // ones. The remaining size is tested only between rounds, so input can run out midway through
    // one.
    while (in.size > 0) {
        for (auto& b : line)
            b = static_cast<std::uint8_t>(in.Small());
        loader.MeasureBlankMargins(line.data(), loader.LineBytes, false, in.Small(), in.Small());
        packer.Forward = static_cast<std::uint8_t>(in.Small() & 1);
        packer.LoadNextPass(in.Medium(), in.Medium(), in.Small());
        packer.SetFeedOffsetMm(in.Medium() / 10.0);
        packer.GetFeedPulses(in.Medium());
        // The fixed -1 tries a negative argument in every round, whatever the input holds.
        packer.GetFeedPulses(-1);
        packer.MmToZPulses(in.Medium() / 10.0);
        packer.GetPassTravelPulses();
        packer.GetPassStartColumn();
    }
    return 0;
}
