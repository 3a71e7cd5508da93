// The task validation: its rules in order with their refusal boxes, and the media length and width
// checks with the board measurements behind them.

#include "control/taskvalidation.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::MessageAnswer;

// Answers the media measurements at once by signalling the reply event, unless told to stay silent.
class MeasuringDevice : public testsupport::RecordingDevice {
public:
    // False leaves the reply event unset, so the validator's wait fails as it would on a timeout.
    bool replies = true;
    // The reply is signalled inside the send, before the validator starts to wait, so the event
    // has to stay set until that wait takes it. The command is recorded even when the device stays
    // silent.
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override {
        RecordingDevice::SendCommand(code, p1, p2, p3, p4, p5);
        if (replies)
            machine::CommandReplyEvent.Set();
        return 16;
    }
};

class ValidationTest : public ::testing::Test {
protected:
    // Builds a job that passes each rule, so a test changes just what it examines. The rule table
    // calls this again for each case: param and task are rebuilt, while boxes, states and counters
    // carry over.
    void SetUp() override {
        param = std::make_unique<PrintParam>();
        task = TaskRecord{};
        auto& m = param->MachineSettings;
        auto& h = m.HeadArrangement;
        h.ColorNo = 4;
        h.GroupNo = 1;
        h.HeadHoleNo = 100;
        m.PrinterResolution = 180;
        // Differs from PrinterResolution on purpose. Feed and head span are computed with 100 and
        // the line ratio with 180, so mixing the two up would change the expected lengths.
        m.RealPrinterResolution = 100;
        m.OutputInterface = "UV_PCIE_V3";
        m.Origin = 1;
        // The job starts at 100 mm, and the machine reaches from 50 to 50 + 1000 = 1050 mm.
        m.OriginPos = 100;
        m.MaxOrigin = 50;
        m.MaxPrintWidth = 1000;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        // Pass counts are picked by the task's TotalPassIndex: index 0 gives 4 passes, index 1
        // gives an unusable 0, and higher indexes lie outside the list.
        param->PrintModeLists.ToTalPassList = {"4", "0"};
        task.ColorCount = 4;
        task.VerticalCopies = 1;
        task.HorizontalCopies = 1;
        task.FilePath = "job.prt";
        task.PrintXResolution = 720;
        task.PrintYResolution = 180;
        task.LineCount = 1000;
        task.CutHeightFraction = 1;
        machine::LoopRunningFlag = 0;
    }

    // The validator works on the current param object and writes to it, so one made before SetUp
    // runs again must not be used afterwards. The hooks read the fixture at call time, which lets
    // a test change reply or travel between two checks.
    control::TaskValidator Validator() {
        control::ValidationHooks hooks;
        hooks.device = [this] { return &device; };
        // Notes the requested timeout but does not spend it. Wait(0) just asks whether the reply
        // has already been signalled, so the silent-device cases finish at once.
        hooks.wait = [this](platform::AutoResetEvent& event, int ms) {
            waits.push_back(ms);
            return event.Wait(0);
        };
        hooks.replies = [this] { return reply; };
        hooks.xTravel = [this](const device::BoardReplyState&) { return travel; };
        hooks.fileExists = [this](const std::string& path) { return path == "job.prt" && fileThere; };
        hooks.uvLampRangeCovered = [this] { return lampCovered; };
        hooks.setState = [this](std::uint8_t s, std::uint16_t text) { states.push_back({s, text}); };
        hooks.resetFeedCorrection = [this] { ++feedResets; };
        hooks.jobStart = [this](double mm) { keptStart = mm; };
        return control::TaskValidator(*param, hooks);
    }

    // Returns the texts shown since the last Clear, so a test that skips Clear also sees its
    // earlier boxes.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<PrintParam> param;
    TaskRecord task;
    MeasuringDevice device;
    device::BoardReplyState reply;
    // 0 means the board reported no travel, and the width check then uses the machine limits.
    std::int32_t travel = 0;
    bool fileThere = true;
    bool lampCovered = true;
    std::vector<int> waits;
    std::vector<std::pair<int, int>> states;
    int feedResets = 0;
    double keptStart = -1;             // the start handed on for the feed correction
    testsupport::ProgramFolder folder; // for the log; before the recorder, which it would replace
    testsupport::MessageBoxRecorder boxes{MessageAnswer::No};
};

struct Case {
    const char* name;
    std::function<void(PrintParam&, TaskRecord&)> change;
    int refusal; // string id of the box, 0: accepted without a box
};

TEST_F(ValidationTest, RulesRefuseWithTheirBoxInOrder) {
    // In the case names c is the colour count less the white count, so white(p, 5, 1, ...) gives c
    // = 4, which the task's default of 4 colours matches.
    auto white = [](PrintParam& p, int colours, int whites, int source) {
        auto& h = p.MachineSettings.HeadArrangement;
        h.IfPrintWhite = 1;
        h.ColorNo = colours;
        h.WhiteColorNo = whites;
        h.WhiteHeadDataSource = source;
    };
    const Case cases[] = {
        {"plain", [](PrintParam&, TaskRecord&) {}, 0},
        {"file missing", [](PrintParam&, TaskRecord& t) { t.FilePath = "gone.prt"; }, 15},
        {"no vertical copies", [](PrintParam&, TaskRecord& t) { t.VerticalCopies = 0; }, 205},
        {"no horizontal copies", [](PrintParam&, TaskRecord& t) { t.HorizontalCopies = 0; }, 205},
        {"cover with skip-blank",
         [](PrintParam& p, TaskRecord&) {
             // Neither setting is refused alone in this table; it is the pair that brings the box.
             p.MachineSettings.PassCoverNum = 2;
             p.MachineSettings.IgnoreBlank = 1;
         },
         4184},
        {"white skip-blank without a checked colour",
         [&](PrintParam& p, TaskRecord&) {
             white(p, 4, 0, 0);
             p.MachineSettings.IgnoreBlank = 1;
         },
         4185},
        {"white skip-blank with a checked colour",
         [&](PrintParam& p, TaskRecord&) {
             white(p, 4, 0, 0);
             p.MachineSettings.IgnoreBlank = 1;
             // The one difference from the case before. The colour check lifts the refusal of
             // skip-blank with white.
             p.MachineSettings.bCheckLM = 1;
         },
         0},
        // colour matrix
        {"8 colours take a 4-colour task",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.HeadArrangement.ColorNo = 8;
             t.ColorCount = 4;
         },
         0},
        {"8 colours refuse a 6-colour task",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.HeadArrangement.ColorNo = 8;
             t.ColorCount = 6;
         },
         207},
        {"white from the colours needs c", [&](PrintParam& p, TaskRecord&) { white(p, 5, 1, 0); }, 0},
        {"white from the colours refuses c+1",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 5, 1, 0);
             t.ColorCount = 5;
         },
         207},
        {"WCV rows need c+2",
         [&](PrintParam& p, TaskRecord& t) {
             // c is 4, so WCV rows need 6 colours. The 5 in the next case are one short and
             // refused.
             white(p, 5, 1, 1);
             p.MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
             t.ColorCount = 6;
         },
         0},
        {"WCV rows refuse c+1",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 5, 1, 1);
             p.MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
             t.ColorCount = 5;
         },
         207},
        {"CWC rows take c+2",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 5, 1, 1);
             p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
             t.ColorCount = 6;
         },
         0},
        {"CWC rows refuse c+3",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 5, 1, 1);
             p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
             t.ColorCount = 7;
         },
         207},
        {"two CW rows and a VX row refuse c",
         [&](PrintParam& p, TaskRecord&) {
             // The task keeps its 4 colours, which equals c, and is refused in this row mode.
             white(p, 5, 1, 1);
             p.MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode = 1;
         },
         207},
        {"4 of 6 heads take 6",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 6, 2, 1);
             t.ColorCount = 6;
         },
         0},
        {"4 of 6 heads refuse 7",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 6, 2, 1);
             t.ColorCount = 7;
         },
         207},
        {"6 of 8 heads take 7",
         [&](PrintParam& p, TaskRecord& t) {
             // c is 8 - 2 = 6 and the task brings c + 1 = 7.
             white(p, 8, 2, 1);
             t.ColorCount = 7;
         },
         0},
        {"4 of 5 heads refuse 6",
         [&](PrintParam& p, TaskRecord& t) {
             // Without a row mode c + 2 = 6 is too many here, though the same heads accept 6 with
             // WCV or CWC rows.
             white(p, 5, 1, 1);
             t.ColorCount = 6;
         },
         207},
        {"vertical offsets need c+2",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 5, 1, 1);
             // A nonzero vertical offset raises the need to c + 2 = 6, so a task with 5 is
             // refused.
             p.MachineSettings.Calibration.VerOffset = {0, 3};
             t.ColorCount = 5;
         },
         207},
        // the CWC resolution ratio
        {"CWC 720/180",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
             // The ratio is 720 / 180 = 4 and passes. The 540 of the next case gives 3 and is
             // refused, and a printer resolution of 0 leaves no ratio at all and gets the same
             // box.
             t.PrintYResolution = 720;
         },
         0},
        {"CWC 540/180",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
             t.PrintYResolution = 540;
         },
         4203},
        {"CWC without a printer resolution",
         [](PrintParam& p, TaskRecord&) {
             p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
             p.MachineSettings.PrinterResolution = 0;
         },
         4203},
        // reverse and resume
        {"reverse with resume",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.PrintVer = 5;
             // Forces the reverse direction, which cannot be combined with resuming a job.
             p.MachineSettings.ForcePrintYDir = 1;
             t.ResumeRequested = true;
         },
         4194},
        {"forward with resume",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.PrintVer = 5;
             // A stale 1 here would refuse the resume if validation trusted it. Acceptance shows
             // the flag is worked out again first.
             p.ReversePrintFlag = 1; // recomputed from the settings
             t.ResumeRequested = true;
         },
         0},
        {"white printed behind the colours is reverse",
         [&](PrintParam& p, TaskRecord& t) {
             white(p, 4, 0, 0);
             // Reverse follows from the white head's position and print style here, with
             // ForcePrintYDir left alone.
             p.MachineSettings.HeadArrangement.WhiteHeadVerPos = 200;
             p.MachineSettings.HeadArrangement.WhiteHeadPrintStyle = 1;
             t.ResumeRequested = true;
         },
         4194},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the valid job, so that one case's settings cannot leak into the
        // next.
        SetUp();
        // Set before the change runs, because a case may put its own value into the flag.
        param->ReversePrintFlag = 0;
        param->SystemSettings.OfflineDebugMode = 1;
        c.change(*param, task);
        // A width of 1 << 20 units is roughly 296 m, far beyond the machine. Cases are still
        // accepted because offline debug mode leaves out the width check, so only the rules
        // decide.
        EXPECT_EQ(Validator().ValidateTask(task, 1 << 20), c.refusal == 0);
        std::vector<std::string> expected;
        if (c.refusal)
            expected.push_back(res::LoadString(c.refusal));
        // A refusal must show exactly one box, so the first rule that fails also ends the
        // validation.
        EXPECT_EQ(Texts(), expected);
        boxes.Clear();
    }
    EXPECT_TRUE(device.Codes().empty()) << "offline debug mode measures nothing";
}

TEST_F(ValidationTest, UvLampQuestionNoRefusesSilently) {
    lampCovered = false;
    param->SystemSettings.OfflineDebugMode = 1;
    // The recorder answers No by default, which refuses the task without a second box explaining
    // it.
    EXPECT_FALSE(Validator().ValidateTask(task, 10));
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(4204)});
    boxes.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(Validator().ValidateTask(task, 10));
    auto shown = boxes.Shown();
    // The boxes were not cleared between the two runs, so the second question is the entry at
    // index 1.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].buttons, platform::MessageButtons::YesNo);
}

TEST_F(ValidationTest, OnlineWidthRefusalEndsTheLoopAndLengthRefusalReadiesTheMachine) {
    // 2000 units at 720 dpi: 564 mm from 100 mm, inside 50..1050
    machine::LoopRunningFlag = 1;
    // 100 + 564 = 664 mm lies below 1050 mm, so the job is accepted and the loop keeps running.
    EXPECT_TRUE(Validator().ValidateTask(task, 2000));
    EXPECT_EQ(machine::LoopRunningFlag, 1);
    // The exact width is 1128.89 mm, yet the box says 1228.0: the fraction of a millimetre is
    // dropped before the 100 mm start is added.
    EXPECT_FALSE(Validator().ValidateTask(task, 4000)); // 1128 mm
    EXPECT_EQ(machine::LoopRunningFlag, 0);
    // the system's message, then what to change
    EXPECT_EQ(Texts(),
              std::vector<std::string>{res::LoadString(209) +
                                       "\nThe job spans 100.0 to 1228.0 mm across; the machine prints "
                                       "from 50 mm (MaxOrigin) to 1050 mm (MaxOrigin + MaxPrintWidth "
                                       "1000)."});
    boxes.Clear();

    param->MachineSettings.PrintVer = 5;
    param->MachineSettings.OriginY = 1;
    param->MachineSettings.MaxVerticalLength = 100; // far shorter than the 254 mm job
    // The width of 2000 units was accepted above, so it is the length that refuses now.
    EXPECT_FALSE(Validator().ValidateTask(task, 2000));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')), res::LoadString(209));
    EXPECT_NE(texts[0].find("the machine takes 100 mm (MaxVerticalLength)"), std::string::npos) << texts[0];
    // The log has to be flushed before the file is read, or the detail might not be in it yet.
    ASSERT_TRUE(params::FlushLog());
    EXPECT_NE(folder.LogText().find("1228.0 mm"), std::string::npos) << "the detail is logged too";
    // Two refusals happened in this test but one state was recorded: the length refusal sets it,
    // and the width refusal leaves the state alone.
    EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{2, 193}}));
}

TEST_F(ValidationTest, LengthAgainstTheFeedAxis) {
    // feed per pass 100 / 100 x 25.4 / 4 = 6.35 mm, head span 99 / 100 x 25.4 = 25.146 mm,
    // 1000 lines at ratio 1 = 254 mm
    auto& m = param->MachineSettings;
    // With OriginY set, the start is taken from OriginPosY and the device is not asked, as the
    // empty command list at the end confirms.
    m.OriginY = 1;
    m.OriginPosY = 10;
    struct Row {
        const char* name;
        int reverse;
        int maxLength;
        bool accepted;
        double start; // -1: none stored
    };
    // Forward needs 10 + 254 + 25.146 + 6.35 = 295.496 mm, so 296 fits and 295 does not. Reverse
    // starts at 10 + 25.146 + 254 = 289.146 mm, which is already past a limit of 289.
    const Row rows[] = {
        {"forward fits", 0, 296, true, 10},
        {"forward one mm short", 0, 295, false, 10},
        {"reverse starts past the end", 1, 289, false, -1},
        {"reverse fits", 1, 300, true, 10 + 25.146 + 254},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // CheckPrintLength is called directly and uses the flag as it stands, so each row sets it.
        param->ReversePrintFlag = r.reverse;
        m.MaxVerticalLength = r.maxLength;
        feedResets = 0;
        auto validator = Validator();
        // The -1 shows whether a start was stored. The refused forward row still stores 10,
        // because its start is kept before the end is compared with the limit.
        validator.JobStartMm = -1;
        EXPECT_EQ(validator.CheckPrintLength(1000, task), r.accepted);
        EXPECT_NEAR(validator.JobStartMm, r.start, 1e-6);
        // The feed correction is reset exactly when a start is stored, whether or not the length
        // is then accepted.
        EXPECT_EQ(feedResets, r.start < 0 ? 0 : 1);
    }
    EXPECT_TRUE(device.Codes().empty());
}

TEST_F(ValidationTest, LengthMeasuresTheStartOrRefuses) {
    auto& m = param->MachineSettings;
    m.MaxVerticalLength = 2000;
    // OriginY is left unset, so the start is measured: 5000 pulses x 0.01 mm = 50 mm.
    reply.YPosition = 5000; // 50 mm
    auto validator = Validator();
    EXPECT_TRUE(validator.CheckPrintLength(1000, task));
    EXPECT_DOUBLE_EQ(validator.JobStartMm, 50);
    EXPECT_DOUBLE_EQ(keptStart, 50);
    EXPECT_EQ(device.Codes(), std::vector<int>{3072});
    EXPECT_EQ(waits, std::vector<int>{control::TaskValidator::kMeasureTimeoutMs});

    // Without a reply the check refuses and leaves JobStartMm as it was, so an old position in
    // reply is not mistaken for a new measurement.
    device.replies = false;
    validator.JobStartMm = -1;
    EXPECT_FALSE(validator.CheckPrintLength(1000, task));
    EXPECT_EQ(validator.JobStartMm, -1);

    // nothing to divide by: no pass count, no printer resolution
    device.replies = true;
    task.TotalPassIndex = 1;
    EXPECT_FALSE(validator.CheckPrintLength(1000, task));
    task.TotalPassIndex = 5;
    EXPECT_FALSE(validator.CheckPrintLength(1000, task));
    // Index 0 is valid again, which leaves the printer resolution as the one reason for the last
    // refusal.
    task.TotalPassIndex = 0;
    m.PrinterResolution = 0;
    EXPECT_FALSE(validator.CheckPrintLength(1000, task));
    EXPECT_EQ(validator.JobStartMm, -1);
}

TEST_F(ValidationTest, WidthMeasuresTheMediaEdge) {
    auto& m = param->MachineSettings;
    // Origin 0 takes the left edge from the media sensor instead of OriginPos. 130 mm + 564 mm =
    // 694 mm is within reach.
    m.Origin = 0;
    m.SensorToUvDist = 30;
    reply.XPosition = 10000; // 100 mm + 30 mm
    auto validator = Validator();
    EXPECT_TRUE(validator.CheckPrintWidth(2000, task));
    EXPECT_EQ(validator.MeasuredMediaStart, 10000);
    EXPECT_EQ(device.Codes(), std::vector<int>{3011});
    reply.XPosition = 100000; // 1030 mm: the job ends past the machine
    EXPECT_FALSE(validator.CheckPrintWidth(2000, task));
    device.replies = false;
    // 10 units are under 3 mm and would fit even from the old 1030 mm, so the refusal comes from
    // the missing reply.
    EXPECT_FALSE(validator.CheckPrintWidth(10, task));
}

TEST_F(ValidationTest, UsbWidthAgainstTheReportedTravel) {
    auto& m = param->MachineSettings;
    m.OutputInterface = "UV_USB";
    // The start lies 20 + 30 = 50 mm before the job, room for the sensor distance and the
    // acceleration.
    m.HeadToSensorDist = 20;
    m.MaxAccDist = 30;
    // 2000 units: 564.44 mm from 100 mm, start (100 - 50) / 0.01 = 5000 pulses,
    // end 5000 + (564.44 + 60 + 5) / 0.01 = 67944 pulses
    auto validator = Validator();
    EXPECT_TRUE(validator.CheckPrintWidth(2000, task)); // no travel: the machine limits
    // 67000 pulses fall short of the 67944 needed, and the 68000 below cover them.
    travel = 67000;
    EXPECT_FALSE(validator.CheckPrintWidth(2000, task));
    travel = 68000;
    EXPECT_TRUE(validator.CheckPrintWidth(2000, task));
    // The travel is asked for again on each check, so a changed report takes effect at once.
    EXPECT_EQ(device.Codes(), (std::vector<int>{3515, 3515, 3515}));
}

TEST_F(ValidationTest, DualOriginForm) {
    auto& m = param->MachineSettings;
    m.MultiOriginIfSupport = 1;
    m.MultioriginIfInUse = 1;
    // Selects the second station, whose origin comes from OriginPosX02 and OriginPosY02.
    m.MultiOriginIndex = 1;
    m.PrintVer = 5;
    m.OriginY = 1;
    auto validator = Validator();
    // Origin is still valid here, so the pins alone cause this refusal.
    validator.Origin2PinsUp = true;
    EXPECT_FALSE(validator.ValidateTask(task, 10));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Location pin is working!"});
    boxes.Clear();
    validator.Origin2PinsUp = false;
    m.Origin = 0;
    EXPECT_FALSE(validator.ValidateTask(task, 10));
    EXPECT_EQ(Texts(), std::vector<std::string>{res::LoadString(4176)});
    boxes.Clear();

    // offline debug mode accepts before the colour count; the second station prints reverse
    m.Origin = 1;
    param->SystemSettings.OfflineDebugMode = 1;
    // 7 colours do not match the 4 heads and would be refused online. Acceptance shows that this
    // form leaves before the colour rule.
    task.ColorCount = 7;
    EXPECT_TRUE(validator.ValidateTask(task, 10));
    EXPECT_EQ(param->ReversePrintFlag, 1);

    // the job ends at the second origin: 2000 units are 564 mm, so it starts at 36 mm, below 50 mm
    param->SystemSettings.OfflineDebugMode = 0;
    task.ColorCount = 4;
    m.OriginPosX02 = 600;
    machine::LoopRunningFlag = 1;
    EXPECT_FALSE(validator.ValidateTask(task, 2000));
    EXPECT_EQ(Texts(),
              std::vector<std::string>{res::LoadString(209) +
                                       "\nThe job spans 36.0 to 600.0 mm across; the machine prints "
                                       "from 50 mm (MaxOrigin) to 1050 mm (MaxOrigin + MaxPrintWidth "
                                       "1000)."});
    // Unlike the single-origin form, a width refusal here leaves the loop flag set.
    EXPECT_EQ(machine::LoopRunningFlag, 1);
    boxes.Clear();
    // The job now spans 136 to 700 mm and passes the width check, so the length check is reached.
    m.OriginPosX02 = 700;
    m.MaxVerticalLength = 2000;
    m.OriginPosY02 = 300; // reverse from 325 mm: 325 - (254 + 25.4 + 6.35) >= 0
    EXPECT_TRUE(validator.ValidateTask(task, 2000));
    EXPECT_EQ(feedResets, 0) << "the second station stores no start";
}

} // namespace
