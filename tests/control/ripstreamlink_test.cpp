// The raster-stream link's message handling: results, the kept header and chunk, the stream flag, the
// refusal of nested header and print messages, the bounded wait for the job, and the carriage start.

#include "control/ripstreamlink.h"

#include "machine/flags.h"
#include "machine/messages.h"
#include "params/printparam.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace machine; // the link codes

// Builds a serialised header in which just the bits per pixel vary, so a test that feeds several
// values compares nothing else. The 100 bytes per line come back in the check of the added task.
std::array<std::uint8_t, kRipHeaderBytes> HeaderBytes(std::int32_t bitsPerPixel) {
    RipFileHeader h;
    h.XResolution = 720;
    h.YResolution = 600;
    h.BytesPerLine = 100;
    h.Lines = 50;
    h.Width = 800;
    h.Colours = 4;
    h.BitsPerPixel = bitsPerPixel;
    return h.Serialise();
}

class RipLinkTest : public testsupport::ProgramFolderTest {
protected:
    // The stop flag is global and outlives the fixture, so it is cleared on both sides of a test.
    // Left at 1, it would make the link refuse the next test's chunks.
    void SetUp() override { machine::RipStopFlag = 0; }
    void TearDown() override { machine::RipStopFlag = 0; }

    // The lambdas capture the fixture and read its fields when called, so a test can change block,
    // dialogAnswer or jobAfterPumps after the link exists and the link acts on the new value. The
    // fixture must therefore outlive any link built from these hooks.
    control::RipLinkHooks Hooks() {
        control::RipLinkHooks h;
        h.readHeader = [this] { return block; };
        h.cancel = [this] { calls.push_back("cancel"); };
        h.pause = [this] { calls.push_back("pause"); };
        h.resume = [this] { calls.push_back("continue"); };
        h.showSetDialog = [this] { calls.push_back("dialog"); };
        h.dialogResult = [this] { return dialogAnswer; };
        // -1 stands for "not answered yet", 0 for cancelled and 1 for OK. Putting -1 back keeps
        // one print's answer from being taken for the next.
        h.clearDialogResult = [this] { dialogAnswer = -1; };
        h.addRipTask = [this](const RipFileHeader& header) {
            added.push_back(header);
            return true;
        };
        h.startPrint = [this] {
            calls.push_back("start");
            return startAccepted;
        };
        // A negative jobAfterPumps means the job never registers, 0 that it is there at once, and
        // n that it appears after n pump calls.
        h.jobRegistered = [this] { return jobAfterPumps >= 0 && pumps >= jobAfterPumps; };
        h.openJobLink = [this] { calls.push_back("open"); };
        h.receiveChunk = [this](std::int64_t bytes) {
            chunks.push_back(bytes);
            return true;
        };
        // duringPump runs inside the link's own wait, so a message sent from it arrives nested in
        // the print message. pumpDialog stays unset here, and the nested-message test relies on
        // the dialog wait then coming through this hook.
        h.pump = [this](int) {
            ++pumps;
            if (duringPump)
                duringPump();
        };
        h.dialogWaitMs = 2000;
        // Keeps the test with a job that never registers short, since that wait has to run out.
        h.jobWaitMs = 200;
        return h;
    }

    std::optional<std::array<std::uint8_t, kRipHeaderBytes>> block = HeaderBytes(1);
    int dialogAnswer = 1;
    bool startAccepted = true;
    int jobAfterPumps = 0;
    int pumps = 0;
    std::function<void()> duringPump;
    std::vector<std::string> calls;
    std::vector<RipFileHeader> added;
    std::vector<std::int64_t> chunks;
    // Declared last so that the fields its hooks use are constructed before it and destroyed after
    // it.
    control::RipStreamLink link{Hooks()};
};

TEST_F(RipLinkTest, StreamedJobKeepsTheHeaderAndPassesEveryChunkFromThePrintOn) {
    // The header message's own 48 is kept as the chunk size too. The 700 below overwrites it,
    // which is why the job's first chunk is 700 and not 48.
    EXPECT_EQ(link.OnRipLinkMessage(48, kRipLinkHeader), 1);
    EXPECT_TRUE(link.IsRipStreamActive());
    // A chunk before the print is remembered, not copied: it becomes the job's first data.
    EXPECT_EQ(link.OnRipLinkMessage(700, kRipLinkData), 1);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkPrint), 1);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].BytesPerLine, 100);
    // The order matters: the operator answers first, then the print starts, and the job link is
    // opened once the start was accepted and the job has registered.
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "start", "open"}));
    EXPECT_EQ(dialogAnswer, -1);
    EXPECT_EQ(link.OnRipLinkMessage(900, kRipLinkData), 1);
    EXPECT_EQ(chunks, (std::vector<std::int64_t>{700, 900}));
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkEnd), 1);
    EXPECT_FALSE(link.IsRipStreamActive());
    // A code the link does not know is still answered 1, even with no stream active.
    EXPECT_EQ(link.OnRipLinkMessage(0, 77), 1);
}

TEST_F(RipLinkTest, BitsPerPixelAboveFourBecomeOne) {
    // Values 0 to 4 are kept, and those outside that range become 1, the negative one included.
    // The first element is spelled as a pair because the bare braces after it cannot fix the
    // list's type.
    for (auto [given, kept] : {std::pair{2, 2}, {3, 3}, {4, 4}, {5, 1}, {-1, 1}, {0, 0}}) {
        block = HeaderBytes(given);
        // No end message comes between the rounds: while no print is running, a new header simply
        // replaces the kept one.
        ASSERT_EQ(link.OnRipLinkMessage(48, kRipLinkHeader), 1);
        EXPECT_EQ(link.RipStreamHeaderCopy().BitsPerPixel, kept) << given;
    }
}

TEST_F(RipLinkTest, MissingSharedBlockAnswersZeroAndLeavesNoStreamBehind) {
    block.reset();
    EXPECT_EQ(link.OnRipLinkMessage(48, kRipLinkHeader), 0);
    EXPECT_FALSE(link.IsRipStreamActive());
}

// A print that will not happen is answered 0, and so is every chunk after it, until the next header.
TEST_F(RipLinkTest, CancelledDialogAddsAndStartsNothingAndTheSenderLearnsIt) {
    dialogAnswer = 0;
    link.OnRipLinkMessage(48, kRipLinkHeader);
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkPrint), 0);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(calls, std::vector<std::string>{"dialog"});
    EXPECT_EQ(dialogAnswer, -1);
    EXPECT_FALSE(link.IsRipStreamActive());
    EXPECT_EQ(link.OnRipLinkMessage(500, kRipLinkData), 0);
    // A fresh header lifts the refusal. The same 500 that was answered 0 above is now answered 1,
    // although its print has not come yet.
    EXPECT_EQ(link.OnRipLinkMessage(48, kRipLinkHeader), 1);
    EXPECT_EQ(link.OnRipLinkMessage(500, kRipLinkData), 1) << "a new stream's chunk before its print";
}

TEST_F(RipLinkTest, RefusedStartWaitsForNoJobAndLaterChunksAreRefused) {
    startAccepted = false;
    jobAfterPumps = -1;
    link.OnRipLinkMessage(48, kRipLinkHeader);
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkPrint), 0);
    // The dialog was answered beforehand and the refused start returns before the job wait, so
    // neither wait pumps.
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(link.OnRipLinkMessage(500, kRipLinkData), 0);
    EXPECT_TRUE(chunks.empty());
    EXPECT_FALSE(link.IsRipStreamActive());
}

TEST_F(RipLinkTest, JobThatNeverRegistersEndsTheWaitAndTakesNoChunk) {
    jobAfterPumps = -1;
    link.OnRipLinkMessage(48, kRipLinkHeader);
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkPrint), 0);
    // With the dialog already answered, these pumps come from the job wait, which shows it was
    // entered and then ended by its limit.
    EXPECT_GT(pumps, 0);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(link.OnRipLinkMessage(500, kRipLinkData), 0);
    EXPECT_TRUE(chunks.empty());
}

// The dialog is waited for with the operator's input dispatched, so it can be answered at once.
TEST_F(RipLinkTest, TheDialogWaitLetsTheOperatorAnswer) {
    control::RipLinkHooks hooks = Hooks();
    dialogAnswer = -1;
    int dialogPumps = 0;
    // Has to be set before the hooks are moved into a link, hence the second link in this test.
    // The count of exactly 3 shows that the wait ends as soon as an answer is there.
    hooks.pumpDialog = [&](int) {
        if (++dialogPumps == 3)
            dialogAnswer = 1; // the operator clicks OK
    };
    control::RipStreamLink withDialog(std::move(hooks));
    withDialog.OnRipLinkMessage(48, kRipLinkHeader);
    EXPECT_EQ(withDialog.OnRipLinkMessage(0, kRipLinkPrint), 1);
    EXPECT_EQ(dialogPumps, 3);
    EXPECT_EQ(added.size(), 1u);
}

TEST_F(RipLinkTest, AChunkTheJobDoesNotTakeIsRefused) {
    link.OnRipLinkMessage(48, kRipLinkHeader);
    ASSERT_EQ(link.OnRipLinkMessage(0, kRipLinkPrint), 1);
    // The receive hook would still return true, so the 0 comes from the job no longer being
    // registered.
    jobAfterPumps = -1; // the job has ended meanwhile
    EXPECT_EQ(link.OnRipLinkMessage(500, kRipLinkData), 0);
}

TEST_F(RipLinkTest, HeaderAndPrintArrivingDuringAPrintAreRefused) {
    // Leaving the dialog unanswered forces the print to pump, which gives duringPump its chance to
    // run.
    dialogAnswer = -1;
    std::vector<std::int64_t> nested;
    duringPump = [&] {
        // The pump may run more than once, and the guard sends the nested messages a single time.
        // The header offered here has 2 bits per pixel, so accepting it by mistake would show in
        // the kept copy.
        if (nested.empty()) {
            block = HeaderBytes(2);
            nested.push_back(link.OnRipLinkMessage(48, kRipLinkHeader));
            nested.push_back(link.OnRipLinkMessage(0, kRipLinkPrint));
            nested.push_back(link.OnRipLinkMessage(0, kRipLinkPause));
            nested.push_back(link.OnRipLinkMessage(300, kRipLinkData));
            dialogAnswer = 1;
        }
    };
    link.OnRipLinkMessage(48, kRipLinkHeader);
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkPrint), 1);
    EXPECT_EQ(nested, (std::vector<std::int64_t>{0, 0, 1, 1}));
    EXPECT_EQ(link.RipStreamHeaderCopy().BitsPerPixel, 1) << "the first header stays";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "dialog"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pause"), 1);
    // The chunk announced meanwhile replaces the kept one as the job's first data.
    EXPECT_EQ(chunks, std::vector<std::int64_t>{300});
    // Done: a new stream is taken again.
    EXPECT_EQ(link.OnRipLinkMessage(48, kRipLinkHeader), 1);
}

TEST_F(RipLinkTest, CancelClearsTheStreamAndStoppedChunksAreIgnored) {
    link.OnRipLinkMessage(48, kRipLinkHeader);
    // No chunk came between header and print, so the job's first data is the header's 48. The
    // stopped 400 later changes neither that list nor the kept size.
    link.OnRipLinkMessage(0, kRipLinkPrint);
    EXPECT_EQ(link.OnRipLinkMessage(0, kRipLinkCancel), 1);
    EXPECT_FALSE(link.IsRipStreamActive());
    machine::RipStopFlag = 1;
    EXPECT_EQ(link.OnRipLinkMessage(400, kRipLinkData), 0);
    EXPECT_EQ(link.ChunkSize(), 48) << "a stopped stream's chunks are not even remembered";
    EXPECT_EQ(chunks, std::vector<std::int64_t>{48});
    link.OnRipLinkMessage(48, kRipLinkHeader);
    EXPECT_EQ(machine::RipStopFlag, 0) << "the next header starts afresh";
    EXPECT_EQ(calls.back(), "cancel");
}

TEST(RipStreamXStartTest, StylesAndRange) {
    PrintParam p;
    auto& m = p.MachineSettings;
    m.MmPerPulseX = 0.5;
    m.HeadToSensorDist = 50;
    m.MaxAccDist = 30;
    m.SensorToUvDist = 200;
    m.OriginPos = 180;
    m.MaxOrigin = 0;
    m.MaxPrintWidth = 2000;
    m.Origin = 1;
    std::int32_t start = -1;
    // The result counts pulses: 100 mm / 0.5 mm = 200. In the next case 120 mm / 0.5 mm = 240, and
    // the measured edge of 25 is added as pulses, giving 265.
    EXPECT_TRUE(control::RipStreamXStart(p, 1000, 720, 0, start));
    EXPECT_EQ(start, 200); // (180 - 30 - 50) mm
    m.Origin = 0;
    EXPECT_TRUE(control::RipStreamXStart(p, 1000, 720, 25, start));
    EXPECT_EQ(start, 265); // (200 - 50 - 30) mm + the measured edge

    // From here the start comes from the media lists instead of OriginPos. The base is 50 + 30 =
    // 80 mm, so the first medium at 300 mm gives 220 mm, or 440 pulses.
    m.OriginPrintStyle = 1;
    m.Origin = 1;
    m.PaperPosList = {300, 0, 0, 0, 0, 0};
    m.PaperWidthList = {500, 0, 0, 0, 0, 0};
    m.MultiTaskGapHoriList = {0, 0, 0, 0, 0, 0};
    const std::int32_t width = 886; // 250 mm at 720 dpi, eight pixels a unit
    EXPECT_TRUE(control::RipStreamXStart(p, width, 720, 0, start));
    EXPECT_EQ(start, 440); // fits: the first medium, less the base
    m.IfTypeset = 1;
    // Centring moves the start to 425 mm. Less the 80 mm base that is 345 mm, or 690 pulses.
    m.TypesetStyle = 1; // centred: d = 250 - 500 = -250, start 300 + 125
    EXPECT_TRUE(control::RipStreamXStart(p, width, 720, 0, start));
    EXPECT_EQ(start, 690);
    // The centred job runs from 425 to about 675 mm, beyond the 500 mm now allowed.
    m.MaxPrintWidth = 500; // the job runs past the machine's end
    EXPECT_FALSE(control::RipStreamXStart(p, width, 720, 0, start));
}

} // namespace
