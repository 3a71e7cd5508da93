// Whole jobs printed from the main window on the simulated machine while something goes wrong: the
// card's transfers fail once, for ever or short, a board falls silent or raises an alarm, the card is
// taken out and put back, the operator cancels or resets mid-pass, the job's file is cut, short of the
// lines its header gives, or deleted.
// Every job ends within 30 s, what ended it is shown and logged, and the next job prints, after a Reset
// where the machine needs one.

#include "device/boardpacket.h"
#include "device/devicewaits.h"
#include "device/pciedevice.h"
#include "params/logwriter.h"
#include "platform/cardregisters.h"
#include "sim/simdriver.h"
#include "tests/app/printjob_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using testsupport::kSlowMotion;
using testsupport::PrintFromMainWindow;
namespace st = machine::state;

constexpr int kJobLines = 640; // ten passes
// The jobs give a silent board up after this, not after the machine's limit, and the machine's other
// limits a fault waits out shrink in the same proportion: the card's high water, and the boards' data
// timeout (at most the reply limit, as on the raster machine).
constexpr std::chrono::milliseconds kReplyLimit{3000};
constexpr auto kHighWaterLimit =
    device::DeviceWaits{}.highWaterLimit * kReplyLimit.count() / engine::kBoardReplyLimit.count();
constexpr auto kDataTimeout = kReplyLimit / 2;
// On the machine a job that waits out one reply limit ends within the half minute, and one that waits out
// two misses it. Here the job gets the machine's time left after one limit, but never as much as a
// second limit: a job that waited out two would still miss the bound.
constexpr std::chrono::milliseconds kHalfMinute{30000};
constexpr auto kJobBound = kReplyLimit + std::min(kHalfMinute - engine::kBoardReplyLimit, kReplyLimit);

class FaultMatrix;

struct FaultCase {
    const char* name;
    // Before the Print command, and once the heads have printed the first pass.
    std::function<void(FaultMatrix&)> before{};
    std::function<void(FaultMatrix&)> midJob{};
    // What the operator or the service engineer puts right before the next job.
    std::function<void(FaultMatrix&)> repair{};
    // Shown to the operator (a part of a box's text) and written to "command.log"; empty: nothing.
    std::string shown{};
    std::string logged{};
    // A question the next job asks because of what happened (a part of its text); empty: none.
    std::string nextJobAsks{};
    // The job itself prints to its end (the fault is ridden out).
    bool printsToTheEnd = false;
    // The machine stays short of Ready after the repair until the operator's Reset.
    bool resetAfterRepair = false;
    // The job's file holds only its first bytes, whatever its header says; 0: all of it.
    std::uintmax_t fileBytes = 0;
};

class FaultMatrix : public PrintFromMainWindow, public ::testing::WithParamInterface<FaultCase> {
public:
    FaultMatrix() {
        boardReplyLimit_ = kReplyLimit;
        frameWaits_.device.highWaterLimit = kHighWaterLimit;
    }
    sim::SimPcieDriver& Driver() { return machine_->Driver(); }
    sim::SimBoards& Boards() { return machine_->Boards(); }
    void Command(int id) { frame_->RunCommand(id); }
    void CutFile(std::uintmax_t bytes) { std::filesystem::resize_file(folder / "job.prn", bytes); }
    void DeleteFile() { std::filesystem::remove(folder / "job.prn"); }
    // The card's high-water mark: set to a byte, the buffer never drains below it.
    void SetHighWater(std::uint32_t bytes) {
        auto* pcie = dynamic_cast<device::CDevicePCIE*>(frame_->Device());
        ASSERT_TRUE(pcie && pcie->PrimaryCard());
        using platform::cardreg::HW_MARK;
        if (highWater_ == 0) {
            ASSERT_TRUE(pcie->PrimaryCard()->ReadRegister(HW_MARK, highWater_));
        }
        ASSERT_TRUE(pcie->PrimaryCard()->WriteRegister(HW_MARK, bytes == 0 ? highWater_ : bytes));
    }

    std::string CommandLog() {
        params::FlushLog();
        std::string text;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
            if (e.path().filename().string().ends_with("command.log"))
                text += testsupport::ReadFile(e.path());
        return text;
    }
    bool Shown(const std::string& part) {
        for (const auto& box : boxes.Shown())
            if (box.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    app::CMainFrame* frame_ = nullptr;
    std::uint32_t highWater_ = 0;
};

const FaultCase kCases[] = {
    {.name = "DmaFailsOnce",
     .before =
         [](FaultMatrix& t) { t.Driver().InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .count = 1}); },
     .logged = "DMA ERROR!",
     .printsToTheEnd = true},
    {.name = "DmaFailsForEver",
     .midJob =
         [](FaultMatrix& t) {
             t.Driver().InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .count = sim::Fault::kForever});
         },
     .repair = [](FaultMatrix& t) { t.Driver().ClearFaults(); },
     .shown = "did not",
     .logged = "DMA ERROR!"},
    {.name = "ShortDma",
     .before =
         [](FaultMatrix& t) {
             // cut at a whole number of the card's transfer units, as a card cuts them
             t.Driver().InjectFault(0, {.kind = sim::FaultKind::DmaWrite, .count = 3, .shortLength = 4096});
         },
     .logged = "DMA took 4096 of",
     .printsToTheEnd = true},
    {.name = "CardBufferDoesNotDrain",
     .midJob = [](FaultMatrix& t) { t.SetHighWater(1); },
     .repair = [](FaultMatrix& t) { t.SetHighWater(0); },
     .shown = "the card did not take the pass data",
     .logged = "stayed above its high water"},
    {.name = "SilentMotionBoard",
     .midJob =
         [](FaultMatrix& t) { t.Boards().AddFault(0, device::MCB, {.kind = sim::BoardFaultKind::Silent}); },
     .repair = [](FaultMatrix& t) { t.Boards().ClearFaults(); },
     .shown = "did not report",
     .logged = "Print job stopped: ",
     .resetAfterRepair = true},
    {.name = "SilentFiringBoard",
     .midJob =
         [](FaultMatrix& t) {
             t.Boards().AddFault(0, device::MB_FIRE, {.kind = sim::BoardFaultKind::Silent});
         },
     .repair = [](FaultMatrix& t) { t.Boards().ClearFaults(); },
     .printsToTheEnd = true},
    {.name = "CollisionAlarm",
     .midJob = [](FaultMatrix& t) { t.Boards().RaiseAlarm(2, 1); },
     .shown = "X防撞信号有效",
     .logged = "Print job stopped",
     .nextJobAsks = "上一次打印时防撞启动"},
    {.name = "DoorOpenedAndTheJobCancelled",
     .midJob =
         [](FaultMatrix& t) {
             t.Boards().RaiseAlarm(2, 5);
             ASSERT_TRUE(ui::WaitPumpingUntil(
                 [&t] {
                     return t.frame_->MachineState() == st::kBoardPaused ||
                            t.frame_->MachineState() == st::kPauseRequested;
                 },
                 10000));
             t.Command(32779);
         },
     .shown = "是否取消当前打印任务",
     .logged = "Print job stopped"},
    {.name = "CardTakenOutAndPutBack",
     .midJob =
         [](FaultMatrix& t) {
             ASSERT_TRUE(t.Driver().RemoveCard(0));
             // The operator sees the machine go offline.
             ASSERT_TRUE(
                 ui::WaitPumpingUntil([&t] { return t.frame_->MachineState() <= st::kConnecting; }, 10000));
             ASSERT_TRUE(t.Driver().AddCard(sim::SimCardConfig{}));
         },
     .shown = "The PCIe card no longer answers",
     .logged = "The PCIe card \\\\.\\ZorVanPCIe_00 no longer answers"},
    {.name = "CancelMidPass",
     .midJob = [](FaultMatrix& t) { t.Command(32779); },
     .shown = "是否取消当前打印任务",
     .logged = "Print job stopped"},
    {.name = "ResetMidPass",
     .midJob = [](FaultMatrix& t) { t.Command(32784); },
     .shown = "是否确定复位",
     .logged = "Print job stopped"},
    {.name = "FileCutWhilePrinting",
     .midJob = [](FaultMatrix& t) { t.CutFile(kRipHeaderBytes + 100); },
     .shown = "文件长度错误",
     .logged = "the file is shorter than when it was opened"},
    {.name = "FileShortOfItsHeader",
     .shown = "文件长度错误",
     .logged = "the file holds fewer lines than its header says: line 256 cannot be read",
     .fileBytes = kRipHeaderBytes + 256 * 4 * 256 / 8},
    {.name = "FileDeletedWhilePrinting",
     .midJob = [](FaultMatrix& t) { t.DeleteFile(); },
     .printsToTheEnd = true},
};

TEST_P(FaultMatrix, TheJobEndsWithinHalfAMinuteSaysWhyAndTheNextJobPrints) {
    const FaultCase& c = GetParam();
    frame_ = Start(kSlowMotion, true);
    ASSERT_NE(frame_, nullptr);
    auto& machineSettings = frame_->Params()->MachineSettings;
    machineSettings.DataTimeoutUnbidi = machineSettings.DataTimeoutBidi =
        static_cast<int>(kDataTimeout.count());
    ASSERT_NE(OpenRasterFile(frame_, kJobLines, c.fileBytes), nullptr);
    if (c.before)
        c.before(*this);

    const auto start = std::chrono::steady_clock::now();
    Command(32778);
    ASSERT_TRUE(ui::WaitPumpingUntil([this] { return !Boards().HeadPasses().empty(); }, 20000));
    if (c.midJob)
        c.midJob(*this);
    ASSERT_TRUE(frame_->WaitPrintThreadEnded(40000)) << "the job still runs";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kJobBound);
    EXPECT_NE(frame_->MachineState(), st::kPrinting);
    if (c.printsToTheEnd) {
        ExpectDotsEqualRaster(kJobLines);
    } else {
        EXPECT_LT(Boards().HeadPasses().size(), 10u);
    }
    if (!c.shown.empty()) {
        EXPECT_TRUE(Shown(c.shown)) << "nothing told the operator: " << c.shown;
    }
    if (!c.logged.empty()) {
        EXPECT_NE(CommandLog().find(c.logged), std::string::npos) << c.logged;
    }

    // The next job, once the fault is put right: a Reset where the machine is not ready by itself.
    if (c.repair)
        c.repair(*this);
    if (c.resetAfterRepair || !WaitForState(frame_, st::kReady, 10000)) {
        Command(32784);
        ASSERT_TRUE(WaitForState(frame_, st::kReady, 15000)) << int(frame_->MachineState());
    }
    // The next job need not be under way for long: no pacing pauses, moves that end at once.
    pacing_ = false;
    Boards().SetMotionTimeScale(0);
    const std::size_t before = boxes.Shown().size();
    Boards().ClearTrace();
    ASSERT_NE(OpenRasterFile(frame_, kJobLines), nullptr);
    const auto states = PrintAndWait(frame_);
    EXPECT_EQ(states.back(), st::kReady);
    const auto shown = boxes.Shown();
    for (std::size_t i = before; i < shown.size(); ++i)
        if (c.nextJobAsks.empty() || shown[i].text.find(c.nextJobAsks) == std::string::npos)
            ADD_FAILURE() << "shown during the next job: " << shown[i].text;
    ExpectDotsEqualRaster(kJobLines);
}

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(WholeJobs, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
