// The raster-stream engine: its step table, what it refuses before anything starts, and a job streamed
// by the client over the channel whose lines land in the packers' rows exactly as the file holds them.

#include "engine/packerjob.h"
#include "engine/pipeline.h"
#include "engine/ripprint.h"
#include "machine/flags.h"
#include "params/printparam.h"
#include "ripclient/ripclient.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/engine/ripstream_standin.h"
#include "tests/headdata/packer_fixture.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using engine::CRipPrint;

TEST(RipStepTable, FollowsTheStreamRules) {
    struct Case {
        const char* what;
        std::int32_t C, D, J, K, featherMode, groupNo;
        std::vector<std::int32_t> steps;
    };
    const Case cases[] = {
        {"C 4, J a multiple of 4, D 2", 4, 2, 64, 64, 0, 1, {32, 30, 32, 33, 32, 34, 32, 31}},
        {"C 6, J not a multiple, groups of 4", 6, 1, 100, 100, 0, 4, {99, 100, 100, 101, 100, 100}},
        {"C 6, J not a multiple, groups of 3", 6, 1, 100, 100, 0, 3, {98, 98, 99, 102, 102, 101}},
        {"C 3, J a multiple: interleave-last", 3, 1, 30, 30, 0, 1, {29, 29, 32}},
        {"feathered, K a multiple of C", 2, 2, 40, 32, 1, 1, {16, 15, 16, 17}},
        {"feathered, K not a multiple of C", 3, 1, 40, 32, 1, 1, {32, 32, 32}},
        {"no interleave positions", 0, 1, 40, 40, 0, 1, {}},
        {"base height below D", 1, 8, 4, 4, 0, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::BuildRipStepTable(c.C, c.D, c.J, c.K, c.featherMode, c.groupNo), c.steps) << c.what;
}

// Packers that keep colour 0's rows of every packed pass.
class RecordingPackers : public engine::PackerProvider {
public:
    class RowRecorder : public testsupport::StubPacker {
    public:
        RecordingPackers* owner = nullptr;
        bool PackPass16(std::uint8_t*, int pass, PassChannelTable*, std::int32_t) override {
            if (pass >= 0 && Colour == 0)
                owner->passes.push_back(Rows);
            return true;
        }
    };
    bool CreatePackers(engine::CPrint& engine, engine::PackerKind, int count, double arc) override {
        packers.clear();
        for (int c = 0; c < count; ++c) {
            auto p = std::make_unique<RowRecorder>();
            p->owner = this;
            if (!p->Init(engine::PackerJobOf(engine), engine.m_pTask, engine.m_pLoader, c, 0, arc))
                return false;
            packers.push_back(std::move(p));
        }
        return true;
    }
    std::int64_t GetRowWidthBits() override { return packers.empty() ? 0 : packers[0]->GetRowWidthBits(); }
    void ReleasePackers() override { packers.clear(); }
    int PackerCount() const override { return static_cast<int>(packers.size()); }
    CDataTransfer* Packer(int colour) override { return packers[static_cast<std::size_t>(colour)].get(); }

    std::vector<std::unique_ptr<RowRecorder>> packers;
    std::vector<RowSet> passes;
};

class RipPrintTest : public testsupport::PackerTest {
protected:
    RipPrintTest() {
        auto& m = param.MachineSettings;
        m.OutputBitWidth = 16;
        m.PrintVer = 3;
        m.UVLampCtrl = 0;
        param.SystemSettings.OfflineDebugMode = 1;
        task.PrintYResolution = 360; // one line position between two nozzles
        task.PassCount = 1;
        task.ColorCount = 4;
        view.printingTask = &task;
        frame.device = &device;
        frame.gate.FillAllowedOperations(1, 0);
        frame.gate.SetMachineState(10, 198);
        frame.ripStreamActive = true;
        machine::RipStopFlag = 0;
        machine::PrintAbortFlags[0] = 0;
        machine::PrintAbortFlags[1] = 0;
        char name[] = "/tmp/quillon-ripprint-XXXXXX";
        channelFolder = mkdtemp(name);
        options.channel = channelFolder / "ZORVANMESSAGE";
        options.blockName = "/quillon-ripprint-" + std::to_string(getpid());
        options.blockBytes = 4096;
        options.answerTimeoutMs = 20000;
    }
    ~RipPrintTest() override {
        machine::RipStopFlag = 0;
        std::filesystem::remove_all(channelFolder);
    }

    // A pass sender that takes every handed-over pass at once.
    engine::EngineParts Parts() {
        engine::EngineParts parts;
        parts.packers = &packers;
        parts.passSender = [this](engine::CPrint&) {
            while (machine::PrintAbortFlags[machine::kPassLoopFinished] == 0)
                if (engine::PassDataReadyEvent.Wait(5)) {
                    ++handedOver;
                    engine::PassBufferFreeEvent.Set();
                }
            engine::PassSenderDoneEvent.Set();
            return 0;
        };
        return parts;
    }
    std::unique_ptr<CRipPrint> Make() {
        auto e = std::make_unique<CRipPrint>(&frame, &view, 0, 0, 0, param, Parts());
        e->m_bPacingSleeps = false;
        return e;
    }
    // Runs the job on a print thread while the client streams `file`; the job's result.
    bool StreamAndPrint(CRipPrint& job, const std::filesystem::path& file, std::string& error) {
        std::atomic<bool> printed{false};
        std::thread printing;
        testsupport::StreamHandlerStandIn handler(job, options.blockName, [&] {
            printing = std::thread([&] {
                std::int32_t a = 0, b = 0;
                printed = job.Print(a, b);
            });
        });
        if (!handler.Listen(options.channel))
            return false;
        const bool streamed = ripclient::StreamRipFile(file, options, {}, &error);
        if (printing.joinable())
            printing.join();
        return streamed && printed;
    }

    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    testsupport::RecordingDevice device;
    testsupport::MessageBoxRecorder boxes;
    RecordingPackers packers;
    std::atomic<int> handedOver{0};
    std::filesystem::path channelFolder;
    ripclient::Options options;
};

// Plane 3 (the first channel's) of line n carries n in its first two bytes, so a row tells its line.
void LineNumberFiller(int32_t line, int32_t plane, std::span<uint8_t> bytes) {
    std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(0x11 * (plane + 1)));
    if (plane == 3) {
        bytes[0] = static_cast<uint8_t>(line & 0xff);
        bytes[1] = static_cast<uint8_t>(0x80 | (line >> 8));
    }
}

TEST_F(RipPrintTest, StreamedJobPlacesEveryLineOnceAsTheFileHoldsIt) {
    const RipFileHeader header =
        MakeRipHeader({.Colours = 4, .Width = 800, .Lines = 300, .XResolution = 720, .YResolution = 360});
    const auto file = folder / "job.prn";
    ASSERT_TRUE(WriteRipFile(file, header, LineNumberFiller));
    task.LineCount = header.Lines;
    task.BytesPerLine = header.BytesPerLine;
    auto job = Make();
    std::string error;
    ASSERT_TRUE(StreamAndPrint(*job, file, error)) << error;

    ASSERT_GT(job->GetPassCount(), 0);
    EXPECT_EQ(static_cast<int>(packers.passes.size()), job->GetPassCount());
    EXPECT_EQ(handedOver, job->GetPassCount());
    // Every row that carries ink is one whole line of the file, and every line is printed once.
    std::map<int, int> printed;
    const int start = packers.packers[0]->ImageStartByte;
    for (const RowSet& rows : packers.passes)
        for (const auto& row : rows) {
            if (std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0; }))
                continue;
            ASSERT_GE(static_cast<int>(row.size()), start + header.BytesPerLine);
            const int n = row[start] | ((row[start + 1] & 0x7f) << 8);
            ASSERT_LT(n, header.Lines);
            for (int i = 2; i < header.BytesPerLine; ++i)
                ASSERT_EQ(row[start + i], 0x44) << "line " << n << " byte " << i;
            ++printed[n];
        }
    EXPECT_EQ(static_cast<int>(printed.size()), header.Lines);
    for (auto [line, times] : printed)
        EXPECT_EQ(times, 1) << "line " << line;
    EXPECT_EQ(view.StateTexts().back(), "就绪");
}

TEST_F(RipPrintTest, JobsItCannotPrintAreRefusedBeforeAnythingStarts) {
    struct Case {
        const char* what;
        int coverPasses;
        int colours; // of the streamed header; 0 damages it
        bool stopFirst;
        const char* message; // nullptr: none
    };
    const Case cases[] = {
        {"cover passes", 3, 4, false, "不支持当前打印方式"},
        {"damaged header", 1, 0, false, "Rip文件头错误"},
        {"cancelled before the header", 1, 4, true, nullptr},
    };
    for (const Case& c : cases) {
        param.MachineSettings.PassCoverNum = c.coverPasses;
        machine::RipStopFlag = c.stopFirst ? 1 : 0;
        auto job = Make();
        RipFileHeader header = MakeRipHeader({.Colours = 4, .Width = 80, .Lines = 10});
        header.Colours = c.colours;
        const auto bytes = header.Serialise();
        job->Loader().GetStreamBuffer()->Write(bytes.data(), kRipHeaderBytes);
        std::int32_t a = 0, b = 0;
        EXPECT_FALSE(job->Print(a, b)) << c.what;
        EXPECT_TRUE(device.Codes().empty()) << c.what << ": nothing is sent to the boards";
        EXPECT_EQ(handedOver, 0) << c.what;
        const auto shown = boxes.Shown();
        if (c.message) {
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0].text, c.message) << c.what;
        } else {
            EXPECT_TRUE(shown.empty()) << c.what;
        }
        boxes.Clear();
    }
}

TEST_F(RipPrintTest, LampPassesAndTheStopBeforeTheLeadIn) {
    const RipFileHeader header = MakeRipHeader({.Colours = 4, .Width = 800, .Lines = 300});
    task.LineCount = header.Lines;
    auto plan = [&](int lamp) {
        param.MachineSettings.UVLampCtrl = lamp;
        auto job = Make();
        const auto bytes = header.Serialise();
        job->Loader().GetStreamBuffer()->Write(bytes.data(), kRipHeaderBytes);
        job->ReadStreamHeader();
        job->PlanPasses();
        return job;
    };
    EXPECT_EQ(plan(1)->GetPassCount() - plan(0)->GetPassCount(), 2);

    // A stop asked for before the lead-in queues the window but reads nothing.
    auto job = plan(0);
    frame.gate.SetMachineState(13, 198);
    job->PrepareLeadIn();
    EXPECT_EQ(job->Loader().StreamBytesLeft(), std::int64_t{4} * header.BytesPerLine * header.Lines);
    EXPECT_TRUE(view.StateTexts().empty());
}

} // namespace
