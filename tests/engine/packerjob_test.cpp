/*
 * Checks the view of an engine that the packers work from. PackerJobOf collects the settings,
 * feather data and mask tables of an engine in a PackerJob, which points into the engine and the
 * caller's settings, so both must outlive it. Whether a mask table counts as present is settled
 * when the job is made, while pass masks are looked up in the engine at each call. The tests set
 * engine internals through CPrintTestPeer and compare what the job shows.
 */
#include "engine/packerjob.h"
#include "engine/print.h"
#include "tasks/taskrecord.h"
#include "tests/support/idle_engine.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/print_peer.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

TEST(PackerJobTest, PackersSeeTheJobsSettingsFeatherAndMasks) {
    testsupport::ProgramFolder folder;
    PrintParam param;
    param.MachineSettings.HeadArrangement.HeadHoleNo = 64;
    param.MachineSettings.HeadArrangement.GroupNo = 1;
    param.MachineSettings.HeadArrangement.ColorNo = 1;
    param.MachineSettings.PrinterResolution = 360;
    param.MachineSettings.OutputBitWidth = 16;
    TaskRecord task;
    task.PassCount = 2;
    task.PrintXResolution = 360;
    task.PrintYResolution = 360;
    testsupport::FrameServicesRecorder frame;
    testsupport::RecordingDevice device;
    frame.device = &device;
    testsupport::IdleEngine print(&frame, nullptr, &task, 0, 0, 1, param);
    engine::CPrintTestPeer::FeatherlessLines(print) = 17;
    // Filled before PackerJobOf runs, because a table that is still empty at that moment is handed
    // over as null. Only its being non-empty matters here, not its contents.
    engine::CPrintTestPeer::FeatherMasks(print).CwcMask2.assign(2, std::vector<std::uint8_t>(3));

    const PackerJob job = engine::PackerJobOf(print);
    // Addresses are compared, not contents: the packers must see the caller's own settings and the
    // engine's own feather data.
    EXPECT_EQ(job.Param, &param);
    EXPECT_EQ(job.Feather, &print.Feather());
    EXPECT_EQ(job.FeatherlessLines, 17);
    EXPECT_EQ(job.Masks.CwcMask[0], nullptr); // empty tables count as missing
    EXPECT_EQ(job.Masks.CwcMask[1], &print.FeatherMasks().CwcMask2);
    EXPECT_EQ(job.Masks.HalfMaskA, nullptr);
}

TEST(PackerJobTest, PackersReadThePassMaskPlaneOfTheCurrentPass) {
    testsupport::ProgramFolder folder;
    PrintParam param;
    param.MachineSettings.OutputBitWidth = 16;
    TaskRecord task;
    task.PassCount = 2;
    testsupport::FrameServicesRecorder frame;
    testsupport::RecordingDevice device;
    frame.device = &device;
    testsupport::IdleEngine print(&frame, nullptr, &task, 0, 0, 1, param);
    const PackerJob job = engine::PackerJobOf(print);
    EXPECT_EQ(job.Masks.RowBytes, &print.FeatherMasks().ZoneRowBytes);

    // One plane for each of the task's two passes; the writes to plane 1 below depend on it.
    ASSERT_EQ(print.MaskPlaneCount(), 2);
    engine::CPrintTestPeer::RandomMasks(print) = 0;
    EXPECT_EQ(job.PassMasks.GetPassMaskByte(0, 0, 0), 0xFF); // no random masks: every dot stays
    engine::CPrintTestPeer::RandomMasks(print) = 1;
    // Set after the packers got their view: they follow the engine pass by pass.
    print.SelectMaskPlane(1);
    // A plane repeats after 3200 rows: pass row 6 plus 3199 is 3205, which wraps to row 5.
    engine::CPrintTestPeer::MaskRowOffset(print) = 3199;
    constexpr int kRowBytes = engine::CPrint::kMaskPlaneRowBytes;
    print.MaskPlaneA(1)[5 * kRowBytes + 7] = 0x5A; // pass row 6 wraps to plane row 5
    print.MaskPlaneB(1)[5 * kRowBytes + 7] = 0xA5;
    EXPECT_EQ(job.PassMasks.GetPassMaskByte(6, 7, 0), 0x5A);
    // Bytes across wrap as well: two whole plane rows further on, the same byte 7 is read.
    EXPECT_EQ(job.PassMasks.GetPassMaskByte(6, 7 + 2 * kRowBytes, 0), 0x5A);
    // Kind 1 reads plane B. The two planes hold different values at the same place, so a mix-up
    // would show.
    EXPECT_EQ(job.PassMasks.GetPassMaskByte(6, 7, 1), 0xA5);
    EXPECT_EQ(print.GetPassMaskByte(6, 7, 1), 0xA5);
    EXPECT_EQ(print.GetPassMaskByte(6, 7, 2), 0x5A); // any other kind reads the colour plane
}
