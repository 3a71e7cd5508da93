// Task-list jobs printed end to end on the simulated machine: a generated raster file goes through the
// planning, the loader, the packers, the pass sender and the pass monitor, and the heads' dots are
// compared with the file.

#include "device/pciecard.h"
#include "device/vqpcie.h"
#include "engine/lumentaprint.h"
#include "engine/ripprint.h"
#include "engine/taskengine.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "ripclient/ripclient.h"
#include "sim/headwords.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/engine/ripstream_standin.h"
#include "tests/support/feedbackloop.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace st = machine::state;

constexpr int kWidthPixels = 256;
constexpr int kNozzles = 64;
constexpr int kWordBits = 16;

// Line `line` of plane `plane`: unique per line and plane, never blank.
void FillLine(int32_t line, int32_t plane, std::span<uint8_t> bytes) {
    bytes[0] = static_cast<uint8_t>(line & 0xFF);
    bytes[1] = static_cast<uint8_t>(0x08 | (line >> 8) << 5 | plane);
    for (std::size_t x = 2; x < bytes.size(); ++x)
        bytes[x] = static_cast<uint8_t>(line * 7 + plane * 13 + x * 3);
}

std::vector<uint8_t> RasterDots(int32_t line, int32_t plane) {
    std::vector<uint8_t> bytes(kWidthPixels / 8);
    FillLine(line, plane, bytes);
    std::vector<uint8_t> dots(kWidthPixels);
    for (int x = 0; x < kWidthPixels; ++x)
        dots[static_cast<std::size_t>(x)] = (bytes[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    return dots;
}

struct Layout {
    int colours = 1;
    int groups = 1;
};

class TaskPrintOnSimulatedMachine : public testsupport::ParamTest {
protected:
    void StartMachine(const Layout& layout) {
        WriteSystemFile({BasicPrinter("P1")});
        Load();
        const std::int64_t slots = kNozzles;
        auto config = testsupport::FastMachine();
        config.boards.bytesPerColumn = static_cast<std::uint32_t>(slots * kWordBits / 8);
        config.boards.keepHeadData = true;
        config.boards.passDataWaitMs = 60'000;
        machine = std::make_unique<testsupport::SimulatedMachine>(config);
        list = std::make_unique<device::CPcieDeviceList>();
        device::DeviceWaits waits;
        waits.restartRouterSettle = 0ms;
        waits.restartBoardSettle = 0ms;
        waits.secondCardRead = 0ms;
        device = std::make_unique<device::CVqPCIE>(*list, waits);
        ASSERT_EQ(device->ReconnectDevice(), 1);
        frame.device = device.get();
        loop = std::make_unique<testsupport::FeedbackLoop>(*device, frame.gate);
        machine->Boards().PowerOn();
        ASSERT_TRUE(loop->AwaitReply(4011, 5000));
        frame.gate.SetMachineState(st::kPrinting);

        const PrintParam& loaded = *GetPrintParam();
        jobParam.SystemSettings = loaded.SystemSettings;
        jobParam.PrintModeLists = loaded.PrintModeLists;
        jobParam.MachineSettings = loaded.MachineSettings;
        jobParam.PrintModeLists.ToTalPassList = {"1"};
        auto& m = jobParam.MachineSettings;
        m.OutputBitWidth = kWordBits;
        m.OutputCardNum = 1;
        m.PrinterResolution = 360;
        m.RealPrinterResolution = 360;
        m.CaliResolutionX = 720;
        m.CaliResolutionY = 360;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        m.DataTimeoutBidi = 5000;
        m.DataTimeoutUnbidi = 5000;
        m.IgnoreBlank = 0;
        m.TaskGap = 0;
        m.CurrentPrinter.HeadManufacturer = "KM512i";
        auto& h = m.HeadArrangement;
        h = HeadArrangementRecord{};
        h.ColorNo = layout.colours;
        h.GroupNo = layout.groups;
        h.HeadHoleNo = kNozzles;
        for (int c = 0; c < layout.colours; ++c)
            for (int g = 0; g < layout.groups; ++g) {
                h.HeadArrayOrder.push_back(std::to_string(c) + "," + std::to_string(g));
                h.HeadPrintInkOrder.push_back(g);
                h.HeadHoriPosList.push_back(0);
                h.HeadLevelList.push_back(0);
                h.MergeBit.push_back(-1);
                h.MergeBit.push_back(c * layout.groups + g);
                h.IsPrinted.push_back(1);
            }
        colours = layout.colours;
        groups = layout.groups;
        machine::PrintAbortFlags[0] = 0;
    }

    void WriteJob(int lines) {
        RipRasterGeometry g;
        g.Colours = 4; // CMYK planes; colour c is plane 3 - c

        g.Width = kWidthPixels;
        g.Lines = lines;
        g.XResolution = 720;
        g.YResolution = 360;
        const auto path = folder / "job.prn";
        ASSERT_TRUE(WriteRipFile(path, MakeRipHeader(g), FillLine));
        task.FilePath = path.string();
        task.ColorCount = colours;
        task.LineCount = lines;
        task.BytesPerLine = kWidthPixels / 8;
        task.PixelWidth = kWidthPixels;
        task.PrintXResolution = 720;
        task.PrintYResolution = 360;
        task.FileXResolution = 720;
        task.FileYResolution = 360;
        task.PassCount = 1;
        task.TotalPassIndex = 0;
        task.DirectionIndex = 1;
        task.VerticalCopies = 1;
        task.HorizontalCopies = 1;
        task.GreyBits = 1;
        view.printingTask = &task;
    }

    void TearDown() override {
        loop.reset();
        device.reset();
        list.reset();
        machine.reset();
        ParamTest::TearDown();
    }

    // Prints the task; the engine's pass count and the result.
    bool Print(int& passCount, bool pacing = false, std::int32_t* resume = nullptr) {
        auto engine = engine::CreateTaskEngine(&frame, &view, 0, 0, 0, 0, jobParam);
        static_cast<engine::CLumentaPrint&>(*engine).m_bPacingSleeps = pacing;
        std::int32_t a = -1, b = 0;
        const bool result = engine->Print(a, b);
        if (resume)
            *resume = a;
        passCount = engine->GetPassCount();
        params::FlushLog();
        if (!result && !resume)
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
                if (e.path().extension() == ".log")
                    ADD_FAILURE() << e.path() << "\n" << testsupport::ReadFile(e.path());
        return result;
    }

    // Every inked nozzle row the heads printed, per colour, with its pass.
    struct Printed {
        int pass;
        std::vector<uint8_t> dots;
    };
    std::map<int, std::vector<Printed>> PrintedRows() {
        std::map<int, std::vector<Printed>> rows;
        const auto passes = machine->Boards().HeadPasses();
        for (std::size_t p = 0; p < passes.size(); ++p) {
            const sim::UnpackedPass pass = sim::UnpackHeadWords({kWordBits, kNozzles, true}, passes[p].bytes);
            EXPECT_EQ(pass.Columns(), passes[p].columns);
            for (int c = 0; c < colours; ++c)
                for (int g = 0; g < groups; ++g)
                    for (auto& nozzle : sim::HeadNozzleDots(pass, {c * groups + g, 0, kNozzles}))
                        if (std::count(nozzle.begin(), nozzle.end(), 1) > 0)
                            rows[c].push_back({static_cast<int>(p), std::move(nozzle)});
        }
        return rows;
    }

    // Every raster line of every plane was printed exactly once, at one column offset for the job.
    void ExpectDotsEqualRaster(int lines) {
        const auto printed = PrintedRows();
        std::optional<std::size_t> offset;
        for (int c = 0; c < colours; ++c) {
            SCOPED_TRACE("colour " + std::to_string(c));
            std::map<std::vector<uint8_t>, int> wanted;
            for (int line = 0; line < lines; ++line)
                wanted[RasterDots(line, 3 - c)] = line;
            std::set<int> seen;
            auto it = printed.find(c);
            ASSERT_NE(it, printed.end());
            for (const auto& row : it->second) {
                if (!offset)
                    for (std::size_t o = 0; o + kWidthPixels <= row.dots.size() && !offset; ++o)
                        if (wanted.count({row.dots.begin() + static_cast<long>(o),
                                          row.dots.begin() + static_cast<long>(o) + kWidthPixels}))
                            offset = o;
                ASSERT_TRUE(offset.has_value());
                ASSERT_LE(*offset + kWidthPixels, row.dots.size());
                const std::vector<uint8_t> dots(row.dots.begin() + static_cast<long>(*offset),
                                                row.dots.begin() + static_cast<long>(*offset) + kWidthPixels);
                // Nothing is printed beside the image.
                EXPECT_EQ(std::count(row.dots.begin(), row.dots.end(), 1),
                          std::count(dots.begin(), dots.end(), 1));
                auto line = wanted.find(dots);
                ASSERT_NE(line, wanted.end())
                    << "pass " << row.pass << " printed a row that is no line of the file";
                EXPECT_TRUE(seen.insert(line->second).second) << "line " << line->second << " printed twice";
            }
            EXPECT_EQ(static_cast<int>(seen.size()), lines);
        }
    }

    std::unique_ptr<testsupport::SimulatedMachine> machine;
    std::unique_ptr<device::CPcieDeviceList> list;
    std::unique_ptr<device::CVqPCIE> device;
    std::unique_ptr<testsupport::FeedbackLoop> loop;
    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    PrintParam jobParam;
    TaskRecord task;
    int colours = 1;
    int groups = 1;
};

TEST_F(TaskPrintOnSimulatedMachine, ASingleHeadPrintsTheRasterPassByPass) {
    StartMachine({1, 1});
    WriteJob(200);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    const auto kept = machine->Boards().HeadPasses();
    EXPECT_EQ(static_cast<int>(kept.size()), passes);
    // Each pass carries one word per nozzle slot and column.
    for (const auto& pass : kept)
        EXPECT_EQ(pass.bytes.size(), std::size_t{pass.columns} * kNozzles * kWordBits / 8);
    ExpectDotsEqualRaster(200);
}

TEST_F(TaskPrintOnSimulatedMachine, SeveralColoursAndHeadsWithoutFeatheringPrintTheRaster) {
    StartMachine({4, 2});
    WriteJob(300);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    ExpectDotsEqualRaster(300);
}

// Each planned pass printed twice without feeding: the repeat leaves the colour channels empty.
TEST_F(TaskPrintOnSimulatedMachine, CoverPassesRepeatEachPassWithTheColourChannelsEmptied) {
    StartMachine({1, 1});
    jobParam.MachineSettings.PassCoverNum = 2;
    jobParam.MachineSettings.PassCoverNumForColor = 1;
    WriteJob(150);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    const auto kept = machine->Boards().HeadPasses();
    ASSERT_EQ(static_cast<int>(kept.size()), 2 * passes);
    for (std::size_t p = 1; p < kept.size(); p += 2)
        EXPECT_EQ(std::count(kept[p].bytes.begin(), kept[p].bytes.end(), 0),
                  static_cast<long>(kept[p].bytes.size()))
            << "repeat " << p;
    ExpectDotsEqualRaster(150);
}

// A cancel between passes stops the job: the card stops, the resume point and the history line record
// the passes reached, and the task shows it held.
TEST_F(TaskPrintOnSimulatedMachine, ACancelBetweenPassesStopsWithResumePointAndHistoryLine) {
    StartMachine({1, 1});
    WriteJob(1500);
    std::thread canceller([this] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (machine->Boards().HeadPasses().size() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        frame.gate.SetMachineState(st::kCancelRequested);
    });
    int passes = 0;
    std::int32_t resume = -1;
    const bool result = Print(passes, true, &resume);
    canceller.join();
    EXPECT_FALSE(result);
    const int printed = static_cast<int>(machine->Boards().HeadPasses().size());
    EXPECT_LT(printed, passes);
    // One position and one pass: 283 lines back from the lines fed, not below 0.
    EXPECT_GE(resume, 0);
    EXPECT_LT(resume, printed * kNozzles);
    EXPECT_EQ(view.StateTexts().back(), "挂起");
    std::string history;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "History"))
        history += testsupport::ReadFile(entry.path());
    ASSERT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_EQ(history.substr(history.size() - 3), "\r\r\n");
    EXPECT_EQ(history.find(">100.0>"), std::string::npos) << history;
}

// The same job streamed by the raster image processor client over the channel and the shared block:
// the stream engine prints it on the simulated machine with the heads' dots equal to the file.
TEST_F(TaskPrintOnSimulatedMachine, AStreamedJobPrintsTheSameDotsAsItsFile) {
    StartMachine({4, 2});
    WriteJob(300);
    frame.ripStreamActive = true;
    char name[] = "/tmp/quillon-stream-XXXXXX";
    const std::filesystem::path channel = mkdtemp(name);
    ripclient::Options options;
    options.channel = channel / "ZORVANMESSAGE";
    options.blockName = "/quillon-stream-" + std::to_string(getpid());
    options.blockBytes = 2000; // many chunks, none a whole number of lines
    options.answerTimeoutMs = 30000;

    auto job = engine::CreateRipEngine(&frame, &view, 0, jobParam);
    static_cast<engine::CRipPrint&>(*job).m_bPacingSleeps = false;
    bool printed = false;
    std::thread printing;
    testsupport::StreamHandlerStandIn handler(*job, options.blockName, [&] {
        printing = std::thread([&] {
            std::int32_t a = 0, b = 0;
            printed = job->Print(a, b);
        });
    });
    ASSERT_TRUE(handler.Listen(options.channel));
    std::string error;
    EXPECT_TRUE(ripclient::StreamRipFile(task.FilePath, options, {}, &error)) << error;
    if (printing.joinable())
        printing.join();
    handler.Stop();
    std::filesystem::remove_all(channel);
    ASSERT_TRUE(printed);
    EXPECT_EQ(static_cast<int>(machine->Boards().HeadPasses().size()), job->GetPassCount());
    ExpectDotsEqualRaster(300);
}

} // namespace
