#pragma once

// A packer on a small head layout built in code: four colours of four heads each (ink orders 0 to 3),
// one level, no calibration errors, a task at 720 x 720 dpi on 360-dpi heads.

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "tests/support/programfolder_fixture.h"

#include <memory>
#include <string>

namespace testsupport {

class TestPacker : public CDataTransfer {
public:
    bool PackPass16(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass32(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass24(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass48(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass64(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass32Dual(std::uint8_t*, std::uint8_t*, int, PassChannelTable*, PassChannelTable*,
                        std::int32_t) override {
        return true;
    }
    bool PackPass64Dual(std::uint8_t*, std::uint8_t*, int, PassChannelTable*, PassChannelTable*,
                        std::int32_t) override {
        return true;
    }
};

class PackerTest : public ProgramFolderTest {
protected:
    PackerTest() { Basic(param, task); }

    static void Basic(PrintParam& param, TaskRecord& task) {
        auto& m = param.MachineSettings;
        auto& h = m.HeadArrangement;
        h.ColorNo = 4;
        h.GroupNo = 4;
        h.HeadHoleNo = 8;
        for (int row = 0; row < 4; ++row)
            for (int group = 0; group < 4; ++group) {
                h.HeadArrayOrder.push_back(std::to_string(row) + "," + std::to_string(group));
                h.HeadPrintInkOrder.push_back(group);
                h.HeadHoriPosList.push_back(0);
                h.HeadLevelList.push_back(0);
                h.MergeBit.push_back(-1);
                h.MergeBit.push_back(group);
                h.IsPrinted.push_back(1);
            }
        m.PrinterResolution = 360;
        m.RealPrinterResolution = 360;
        m.CaliResolutionX = 720;
        m.CaliResolutionY = 720;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        m.CurrentPrinter.HeadManufacturer = "KM512i";
        param.PrintModeLists.HoriPrintResolutionList = {"720"};

        task.PrintXResolution = 720;
        task.PrintYResolution = 720;
        task.BytesPerLine = 100;
        task.PixelWidth = 800;
        task.PassCount = 4;
        task.HorizontalCopies = 1;
        task.GreyBits = 1;
    }

    // A fresh packer of `colour`, initialised; `loader` stands for a job that reads a file.
    std::unique_ptr<TestPacker> Make(int colour = 0, bool loader = false, double extraMm = 0) {
        auto packer = std::make_unique<TestPacker>();
        initResult = packer->Init(Job(), &task, loader ? FakeLoader() : nullptr, colour, 0, extraMm);
        return packer;
    }
    PackerJob Job() {
        PackerJob job;
        job.Param = &param;
        job.FeatherlessLines = featherlessLines;
        return job;
    }
    // The packer never reads its loader's contents; a non-null handle is all a test needs.
    static CLoadData* FakeLoader() {
        static int stand;
        return reinterpret_cast<CLoadData*>(&stand);
    }
    // Bit column x of the image in row r.
    static bool Dot(const CDataTransfer& t, int r, int x) {
        const int column = x + 8 * t.ImageStartByte;
        return (t.Rows[r][column / 8] & t.BitMask[column % 8]) != 0;
    }
    static int InkedBits(const CDataTransfer& t) {
        int bits = 0;
        for (const auto& row : t.Rows)
            for (auto b : row)
                bits += __builtin_popcount(b);
        return bits;
    }

    PrintParam param;
    TaskRecord task;
    std::int32_t featherlessLines = 0;
    bool initResult = false;
};

} // namespace testsupport
