/*
 * Turns one fuzz input into a complete packer job, so that a harness only has to construct a
 * PackerJobInput and use its job. The settings and the task are drawn first; the feather setting
 * and the two masks follow from the bytes after them. The reads have a fixed order, so adding or
 * moving one changes what every later byte of a kept input means. The job refers to the other
 * members by plain pointers, so the object must live as long as anything uses the job.
 */
#pragma once

// Settings and task values of a packer taken from a fuzz input: the head layout, the white, oil and
// mask settings and the task, each of any value, kept small enough that the rows stay in memory.

#include "fuzz/fuzzinput.h"
#include "headdata/datatransfer.h"
#include "headdata/feathermask.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <memory>
#include <string>

namespace fuzzing {

// Overwrites the single values but appends to the per-head lists, so p should be freshly made: a
// second call on the same record would lengthen those lists instead of replacing them.
inline void ReadPackerSettings(Input& in, PrintParam& p, TaskRecord& task) {
    static const char* const kHeadTypes[] = {"KM512i",     "KM1024i",    "KM1024a",   "Kyocera-KJ4A",
                                             "Ricoh Gen5", "Polaris512", "SG1024-2C", "Xaar382",
                                             "KM1024",     "KM512",      "N/A",       "Ricoh Gen6"};
    auto& m = p.MachineSettings;
    auto& h = m.HeadArrangement;
    h.ColorNo = in.Small() & 0xF;
    h.WhiteColorNo = in.Small();
    h.GroupNo = in.Small() & 0xF;
    h.HeadHoleNo = in.Medium() & 0x7FF;
    // Between 0 and 63 heads are listed, independent of ColorNo and GroupNo, so the per-head lists
    // may not fit the layout. They agree with each other in length, apart from MergeBit.
    const int heads = in.Small() & 0x3F;
    for (int i = 0; i < heads; ++i) {
        // The row gets a statement of its own because C++ does not fix which operand of + is
        // evaluated first; two reads in one expression could swap row and position between
        // compilers.
        const int row = in.Small();
        h.HeadArrayOrder.push_back(std::to_string(row) + "," + std::to_string(in.Small()));
        h.HeadPrintInkOrder.push_back(in.Small());
        h.HeadHoriPosList.push_back(in.Small());
        h.HeadLevelList.push_back(in.Small());
        // Each head adds two merge bits, so those of head i stand at 2*i and 2*i + 1, and 63 heads
        // give 126 entries.
        h.MergeBit.push_back(in.Small());
        h.MergeBit.push_back(in.Small());
        h.IsPrinted.push_back(in.Small());
    }
    h.PreBlankHoleNo = in.Small();
    h.PostBlankHoleNo = in.Small();
    h.IfPrintWhite = in.Small();
    h.WhiteHeadPrintStyle = in.Small();
    h.NumOfWhiteInUse = in.Small();
    h.WhiteSuperColor = in.Small();
    h.WhiteShrinkLeft = in.Medium() / 16.0;
    h.WhiteShrinkRight = in.Medium() / 16.0;
    h.WhiteHalfEnhance = in.Small();
    h.ForbidHolesNum = in.Medium();
    h.OilInkPrintMode = in.Small();
    h.OilHeadIndexList = {in.Small()};
    h.PrintHeadRowCWCMode = in.Small();
    h.CWCModeStyle = in.Small();
    h.PrintHeadRowWCVMode = in.Small();
    h.PrintHead2RowCW1RowVXMode = in.Small();
    // The cast comes before the remainder because -1 % 12 is -1 and would index in front of the
    // table. As an unsigned number -1 is 4294967295, which leaves 3 and picks "Kyocera-KJ4A". The
    // 12 must follow the length of the table.
    m.CurrentPrinter.HeadManufacturer = kHeadTypes[static_cast<unsigned>(in.Int()) % 12];
    m.OutputBitWidth = in.Small();
    m.OutputCardNum = in.Small();
    m.UsbChannelsMode = in.Small();
    m.PrintVer = in.Small();
    m.SolidColorMode = in.Small();
    m.Mask2WValue = in.Small();
    m.Mask4WValue = in.Small();
    m.MultiOriginIfSupport = in.Small();
    m.MultioriginIfInUse = in.Small();
    m.WhiteForwardFlag = in.Small() & 1;
    m.FeatherSetting.FeatherMode = in.Small();
    m.PrinterResolution = in.Medium();
    m.RealPrinterResolution = in.Medium();
    m.CaliResolutionY = in.Medium();
    m.MmPerPulseX = in.Medium() / 100.0;
    p.SystemSettings.OfflineDebugMode = in.Small();
    p.SystemSettings.IsMakeLog = in.Small();
    p.PrintModeLists.HoriPrintResolutionList = {std::to_string(in.Medium())};

    task.PrintXResolution = in.Medium();
    task.PrintYResolution = in.Medium();
    // At most 1023 bytes a line, which keeps the rows small.
    task.BytesPerLine = in.Medium() & 0x3FF;
    task.PixelWidth = in.Medium();
    task.PassCount = in.Small();
    task.HorizontalCopies = in.Small();
    task.GreyBits = in.Small();
    task.FeatherFlag = in.Small();
    task.MirrorIndex = in.Small();
    task.InterpolationIndex = in.Small();
    task.CutEnabled = in.Small() & 1;
    // The two cut ends are drawn separately, so the first may lie behind the last or either may
    // lie outside the line.
    task.CutFirstByte = in.Medium();
    task.CutLastByte = in.Medium();
}

// The job a packer is handed: the settings and the task, a feather setting and feather masks of any
// shape, the featherless lines.
struct PackerJobInput {
    PrintParam p;
    TaskRecord task;
    FeatherSetting feather;
    std::int32_t maskRowBytes = 0;
    std::unique_ptr<FeatherMaskPlane> maskA, maskB;
    PackerJob job;

    // Copying is deleted because job points at members of this very object; a copied job would
    // still point into the old one. With the copies deleted no move is generated either.
    PackerJobInput(const PackerJobInput&) = delete;
    PackerJobInput& operator=(const PackerJobInput&) = delete;
    explicit PackerJobInput(Input& in) {
        ReadPackerSettings(in, p, task);
        feather.FeatherMode = in.Small();
        feather.FeatherLinesList = {in.Small(), in.Small(), in.Small(), in.Small()};
        maskRowBytes = in.Medium();
        // Both masks share this row count of 0 to 63, but their second sizes are drawn separately
        // and neither has to agree with maskRowBytes.
        const int rows = in.Small() & 0x3F;
        maskA = std::make_unique<FeatherMaskPlane>(rows, in.Small() & 0xFF);
        maskB = std::make_unique<FeatherMaskPlane>(rows, in.Small() & 0xFF);
        job.Param = &p;
        job.Feather = &feather;
        job.FeatherlessLines = in.Small();
        // The job gets the address of maskRowBytes, not its value, so a later change to the member
        // is seen through the job.
        job.Masks.RowBytes = &maskRowBytes;
        job.Masks.MaskA = maskA.get();
        job.Masks.MaskB = maskB.get();
    }
};

} // namespace fuzzing
