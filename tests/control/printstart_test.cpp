// The job width of a print and its carriage start position, with the media checks and the question of
// media-placed jobs.

#include "control/printstart.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using platform::MessageAnswer;

// A two-bit job of 1000 bytes per line at 720 dpi: one copy is 500 units, 141.1 mm.
control::JobShape TwoBitJob(int copies = 1) {
    // One line holds 1000 x 8 / 2 = 4000 dots, which is 5.56 inches at 720 dpi. A width unit is 8
    // dots, so the 4000 dots give the 500 units that the cases below build on.
    control::JobShape job;
    job.BytesPerLine = 1000;
    job.BitsPerPixel = 2;
    job.HorizontalCopies = copies;
    job.XResolution = 720;
    return job;
}

// Holds one set of machine settings in round numbers, so that expected positions can be worked out
// by hand. A test starts from SetUp, adds TwoMedia if it needs media, and then changes single
// fields.
class PrintStartTest : public ::testing::Test {
protected:
    // Builds a fresh PrintParam on each call, so the table tests call it again for each case and
    // no setting of an earlier case carries over. It leaves the message recorder as it is.
    void SetUp() override {
        param = std::make_unique<PrintParam>();
        auto& m = param->MachineSettings;
        // One pulse is 0.01 mm, so 1 mm is 100 pulses: the origin at 100 mm less the base of 50 mm
        // gives a start of 5000.
        m.MmPerPulseX = 0.01;
        m.MaxAccDist = 20;
        m.HeadToSensorDist = 30; // base 50 mm
        m.SensorToUvDist = 80;
        m.OriginPos = 100;
        m.Origin = 1;
        m.MaxOrigin = 0;
        m.MaxPrintWidth = 2000;
    }

    // Several media side by side: two of 150 mm at 200 mm, gaps of 10 mm.
    void TwoMedia() {
        auto& m = param->MachineSettings;
        // Style 1 places the job by the media list instead of the fixed origin; the media test
        // below also tries style 2, which is refused.
        m.OriginPrintStyle = 1;
        m.NumOfPaper = 2;
        // The media cover 200 to 350 mm and 400 to 550 mm. The lists have six places, and
        // NumOfPaper says that the first two are in use.
        m.PaperPosList = {200, 400, 0, 0, 0, 0};
        m.PaperWidthList = {150, 150, 0, 0, 0, 0};
        m.MultiTaskGapHoriList = {0, 10, 10, 10, 10, 10};
    }

    std::unique_ptr<PrintParam> param;
    // Answers message boxes with No unless a case sets another answer, and keeps their texts for
    // the checks.
    testsupport::MessageBoxRecorder boxes{MessageAnswer::No};
};

// Widths are counted in units of 8 dots, and gaps in millimetres are cut down to whole units: at
// 720 dpi 10 mm is 35.4 units and counts 35, 20 mm is 70.9 and counts 70.
TEST_F(PrintStartTest, JobWidthInUnits) {
    struct Case {
        const char* name;
        std::function<void(MachineSettingsRecord&, control::JobShape&)> change;
        std::int32_t units;
        bool media = false; // two media side by side
    };
    // The media cases start from a 150 mm medium plus a 10 mm gap less the 282.2 mm line: -122.2
    // mm, or -433 units. Twice that plus 3 x 35 is -761, to which the copies add 500 units apiece.
    const Case cases[] = {
        {"two-bit one copy", [](auto&, auto&) {}, 500},
        {"bits below 1 count as 1", [](auto&, auto& j) { j.BitsPerPixel = 0; }, 1000},
        {"cut half the width", [](auto&, auto& j) { j.WidthFraction = 0.5; }, 250},
        // task gaps 10 and 20 mm; the fourth copy takes the last gap again: 35 + 70 + 70
        {"copies with task gaps",
         [](auto& m, auto& j) {
             // Two gaps are given for the three spaces between four copies, so the last one has to
             // serve twice.
             m.TaskGapHoriList = {10, 20};
             j.HorizontalCopies = 4;
         },
         175 + 4 * 500},
        // the media gaps subtract the whole line (282.2 mm), not one copy: 2 x -433, then 3 x 35
        {"two copies on media", [](auto&, auto& j) { j.HorizontalCopies = 2; }, -761 + 2 * 500, true},
        {"three copies on media add the same six gaps", [](auto&, auto& j) { j.HorizontalCopies = 3; },
         -761 + 3 * 500, true},
        {"strip on both sides",
         [](auto& m, auto&) {
             // Position 2 stands for both sides. The two 5 mm values together make 10 mm, 35
             // units, on either side of the job.
             m.Strip = 1;
             m.StripWidth = 5;
             m.StripTrueWidth = 5;
             m.StripPos = 2;
         },
         500 + 2 * 35},
        {"strip at an unknown place adds nothing",
         [](auto& m, auto&) {
             m.Strip = 1;
             m.StripWidth = 10;
             m.StripPos = 3;
         },
         500},
    };
    for (const Case& c : cases) {
        // This has to come before TwoMedia and the change of the case, since it replaces the whole
        // PrintParam.
        SetUp();
        if (c.media)
            TwoMedia();
        control::JobShape job = TwoBitJob();
        c.change(param->MachineSettings, job);
        std::int32_t units = 0;
        // A failed call ends the test here, because the units would then say nothing about the
        // case.
        ASSERT_TRUE(control::JobWidthUnits(*param, job, units)) << c.name;
        EXPECT_EQ(units, c.units) << c.name;
    }
    // Without a resolution millimetres cannot be turned into dots, so the width is refused and not
    // reported as 0.
    control::JobShape noResolution = TwoBitJob();
    noResolution.XResolution = 0;
    std::int32_t units = 0;
    EXPECT_FALSE(control::JobWidthUnits(*param, noResolution, units));
}

// The start is the place of the job less the 50 mm base, in pulses. With Origin at 1 the place
// comes from the settings; with 0 it comes from the measured edge.
TEST_F(PrintStartTest, StartAtAFixedOriginOrTheMeasuredEdge) {
    struct Case {
        const char* name;
        std::function<void(PrintParam&)> change;
        control::XStartForm form;
        std::int32_t start;
    };
    using F = control::XStartForm;
    const Case cases[] = {
        {"origin", [](PrintParam&) {}, F::Task, 5000},
        {"RV margin",
         [](PrintParam& p) {
             // The 10 mm margin is 1000 pulses on top of 5000. The next two cases keep these same
             // settings and show that reverse printing or a continuous group leaves the margin
             // out.
             p.MachineSettings.CurrentPrinter.PrinterSeries = "RV";
             p.MachineSettings.RVIfUseMargin = 1;
             p.MachineSettings.RVMarginX = 10;
         },
         F::Task, 6000},
        {"no RV margin in reverse",
         [](PrintParam& p) {
             p.MachineSettings.CurrentPrinter.PrinterSeries = "RV";
             p.MachineSettings.RVIfUseMargin = 1;
             p.MachineSettings.RVMarginX = 10;
             p.ReversePrintFlag = 1;
         },
         F::Task, 5000},
        {"no RV margin for a group",
         [](PrintParam& p) {
             p.MachineSettings.CurrentPrinter.PrinterSeries = "RV";
             p.MachineSettings.RVIfUseMargin = 1;
             p.MachineSettings.RVMarginX = 10;
         },
         F::ContinuousGroup, 5000},
        {"first of two origins",
         [](PrintParam& p) {
             p.MachineSettings.MultiOriginIfSupport = 1;
             p.MachineSettings.MultioriginIfInUse = 1;
         },
         F::Task, 5000},
        // the job ends at 600 mm: 600 - 50 - 141.1
        {"second of two origins",
         [](PrintParam& p) {
             // The second origin marks where the job ends, so its width is subtracted too: 408.89
             // mm is 40888.9 pulses, cut to 40888. RasterRes equals the job's resolution, so 500
             // units are 141.1 mm by either value.
             p.MachineSettings.MultiOriginIfSupport = 1;
             p.MachineSettings.MultioriginIfInUse = 1;
             p.MachineSettings.MultiOriginIndex = 1;
             p.MachineSettings.OriginPosX02 = 600;
             p.MachineSettings.RasterRes = 720;
         },
         F::Task, 40888},
        // (80 - 30 - 20) mm and the measured 1234 pulses
        {"measured edge", [](PrintParam& p) { p.MachineSettings.Origin = 0; }, F::Task, 4234},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(*param);
        // Starts at a value that no case expects, so a call that returns true without setting the
        // start is noticed.
        std::int32_t start = -1;
        // Every case gets the measured edge of 1234 pulses, but only the last one may use it: 3000
        // + 1234 = 4234. The others show that a fixed origin ignores it.
        ASSERT_TRUE(control::ComputeXStart(*param, TwoBitJob(), 500, 1234, c.form, start)) << c.name;
        EXPECT_EQ(start, c.start) << c.name;
    }
    // The recorder is not cleared between the cases, so this covers all of them at once.
    EXPECT_TRUE(boxes.Shown().empty());
}

// Each case is one job on the two media. It is accepted with a start position, refused with a
// message, or put to the operator, whose answer then decides.
TEST_F(PrintStartTest, MediaPlacedJobsWithTheirChecksAndQuestion) {
    const std::string refusedRange = res::LoadString(209);
    struct Case {
        const char* name;
        std::function<void(MachineSettingsRecord&, control::JobShape&)> change;
        // What the operator answers. It matters to the two cases wider than the media, which
        // differ in nothing else.
        MessageAnswer answer;
        bool accepted;
        std::int32_t start;
        std::string box;      // empty: no box
        std::int32_t width{}; // 0: the job's own width
    };
    // The plain start is 200 - 50 = 150 mm, or 15000 pulses, and a 5 mm margin moves it to 15500.
    // The margin case uses 500 bytes at one bit, so that its whole line is 141.1 mm and still fits
    // 150 mm with the margin.
    const Case cases[] = {
        {"first medium", [](auto&, auto&) {}, MessageAnswer::No, true, 15000, ""},
        // 200 + (150 - 141.1) / 2 - 50
        {"centred",
         [](auto& m, auto&) {
             m.IfTypeset = 1;
             m.TypesetStyle = 1;
         },
         MessageAnswer::No, true, 15444, ""},
        {"third layout starts at the first medium",
         [](auto& m, auto&) {
             m.IfTypeset = 1;
             m.TypesetStyle = 2;
         },
         MessageAnswer::No, true, 15000, ""},
        {"custom right margin",
         [](auto& m, auto& j) {
             m.IfTypeset = 1;
             m.TypesetStyle = -1;
             m.CustomRigthMargin = 5;
             j.BytesPerLine = 500;
             j.BitsPerPixel = 1;
         },
         MessageAnswer::No, true, 15500, ""},
        // the margin rule measures the whole line of the two-bit job: 282.2 mm on 150 mm
        {"custom margin leaves no room",
         [](auto& m, auto&) {
             m.IfTypeset = 1;
             m.TypesetStyle = -1;
             m.CustomRigthMargin = 10;
         },
         MessageAnswer::No, false, 0, refusedRange},
        {"more copies than media", [](auto&, auto& j) { j.HorizontalCopies = 3; }, MessageAnswer::No, false,
         0, res::LoadString(22)},
        // one two-bit copy is 141.1 mm: the second medium of 140 mm is too narrow
        {"medium narrower than one copy", [](auto& m, auto&) { m.PaperWidthList[1] = 140; },
         MessageAnswer::No, false, 0, "2" + res::LoadString(989)},
        {"colour strip", [](auto& m, auto&) { m.Strip = 1; }, MessageAnswer::No, false, 0,
         res::LoadString(27)},
        // 1200 units are 338.7 mm on 300 mm of media
        {"wider than the media, not printed",
         [](auto& m, auto&) { m.MultiTaskGapHoriList = {0, 0, 0, 0, 0, 0}; }, MessageAnswer::No, false, 0,
         res::LoadString(4147), 1200},
        {"wider than the media, printed", [](auto& m, auto&) { m.MultiTaskGapHoriList = {0, 0, 0, 0, 0, 0}; },
         MessageAnswer::Yes, true, 15000, res::LoadString(4147), 1200},
        {"left of the machine", [](auto& m, auto&) { m.MaxOrigin = 210; }, MessageAnswer::No, false, 0,
         refusedRange},
        {"unknown placement", [](auto& m, auto&) { m.OriginPrintStyle = 2; }, MessageAnswer::No, false, 0,
         refusedRange},
        {"no pulse length", [](auto& m, auto&) { m.MmPerPulseX = 0; }, MessageAnswer::No, false, 0,
         refusedRange},
    };
    for (const Case& c : cases) {
        SetUp();
        TwoMedia();
        control::JobShape job = TwoBitJob();
        c.change(param->MachineSettings, job);
        // A case may force a width to reach the question about too wide jobs; otherwise the width
        // comes from JobWidthUnits, as it would for a real job.
        std::int32_t units = c.width;
        if (units == 0) {
            ASSERT_TRUE(control::JobWidthUnits(*param, job, units)) << c.name;
        }
        boxes.Answer(c.answer);
        std::int32_t start = 0;
        // The measured edge is given as -1, since a job placed on media takes its position from
        // the media list.
        EXPECT_EQ(control::ComputeXStart(*param, job, units, -1, control::XStartForm::Task, start),
                  c.accepted)
            << c.name;
        // The start position means something for accepted jobs only, so a refused one is not
        // compared.
        if (c.accepted) {
            EXPECT_EQ(start, c.start) << c.name;
        }
        const auto shown = boxes.Shown();
        if (c.box.empty()) {
            EXPECT_TRUE(shown.empty()) << c.name;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.name;
            // the system's message, and for a range refusal the limit and the values on a line of its own
            const std::string& text = shown[0].text;
            // The part after the first line holds numbers that vary by case, so only its presence
            // is checked, by more than 20 further characters.
            if (c.box == refusedRange) {
                EXPECT_EQ(text.substr(0, text.find('\n')), c.box) << c.name;
                EXPECT_GT(text.size(), c.box.size() + 20) << c.name << ": " << text;
            } else {
                EXPECT_EQ(text, c.box) << c.name;
            }
        }
        // The recorder lives as long as the test. Without this the next case would count the boxes
        // of this one as well.
        boxes.Clear();
    }
}

TEST(TaskFile, ChangedWhenRewrittenEvenWithTheSameSize) {
    const auto path = std::filesystem::temp_directory_path() / "printstart_task_file.prt";
    // The temporary stream closes at the end of the statement, so the ten bytes are on disk before
    // the status is read.
    std::ofstream(path) << "0123456789";
    TaskRecord task;
    task.FilePath = path.string();
    task.FileStatus = ReadFileStatus(task.FilePath);
    EXPECT_TRUE(control::TaskFileUnchanged(task));
    // Moves the time stamp by 5 seconds instead of writing again, as a quick rewrite could fall
    // within the same tick of the file system's clock. The size stays at 10 bytes, so the time
    // alone must reveal the change.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_FALSE(control::TaskFileUnchanged(task));
    std::filesystem::remove(path);
    // A file that is gone counts as changed.
    EXPECT_FALSE(control::TaskFileUnchanged(task));
}

} // namespace
