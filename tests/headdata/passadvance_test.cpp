/*
 * Sets up a packer by hand, without Init, and checks its work between passes. LoadNextPass moves
 * the row buffers, has the loader fill the freed rows and sets the head windows from the blank
 * margins; GetFeedPulses turns the moved lines into feed pulses. A recording loader keeps each
 * fill request for comparison and supplies the margins. Packer and loader last for a whole test,
 * so later calls continue from the rows, windows, first-pass flags and feed carry that earlier
 * ones left, and several tests depend on that sequence.
 */
#include "headdata/loaddata.h"
#include "tests/headdata/loader_fixture.h"
#include "tests/headdata/packer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using loadertest::Join;
using testsupport::PackerTest;
using testsupport::TestPacker;

namespace {

// A loader that records where the packer asks it to place lines; its margin window is set by the
// test through MeasureBlankMargins.
class RecordingLoader : public CLoadData {
public:
    // The row pointer serves to identify a row set, by comparison with data() of the packer's
    // sets. Gaps and enabled values are copied, since the spans handed in refer to memory that the
    // record does not own.
    struct Call {
        const std::vector<std::uint8_t>* rowsBegin;
        std::int32_t firstRow, lineCount, copies, whiteLines, side, sourceFile, whiteFlag;
        std::vector<std::int32_t> gaps, enabled;
    };

    // The margin window has two entries, so a test that changes the margins calls Window twice to
    // make both agree.
    explicit RecordingLoader(const PrintParam& p) : CLoadData(p) {
        LineBytes = 10;
        SkipWhite = 1;
        WindowReads = 1;
        WindowEntries = 2;
    }
    // One window entry with `lead` blank bytes at the start and `trail` at the end of a 10-byte line.
    void Window(int lead, int trail) {
        // Window(2, 3) inks bytes 2 to 6. With lead and trail both 10 the loop body never runs and
        // the line stays blank.
        std::vector<std::uint8_t> line(10, 0);
        for (int i = lead; i < 10 - trail; ++i)
            line[static_cast<std::size_t>(i)] = 0xFF;
        MeasureBlankMargins(line.data(), 10, false, -1, -1);
    }

    int32_t ReadLines(int32_t) override { return 0; }
    int32_t ReadStreamLines(int32_t) override { return 0; }
    int32_t ReadPassLines(int32_t, int32_t) override { return 0; }
    int32_t SkipPassLines(int32_t, int32_t) override { return 0; }
    int32_t FillPassRowsTypeset(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t, int32_t,
                                int32_t copies, std::span<const int32_t> gaps,
                                std::span<const int32_t> enabled, int32_t whiteLines, int32_t side,
                                int32_t sourceFile, int32_t whiteFlag) override {
        calls.push_back({rows.data(),
                         firstRow,
                         lineCount,
                         copies,
                         whiteLines,
                         side,
                         sourceFile,
                         whiteFlag,
                         {gaps.begin(), gaps.end()},
                         {enabled.begin(), enabled.end()}});
        // The result tells the calls apart: the first returns 11, the third 13, so a test can see
        // which one LoadNextPass handed on. Clearing the list starts the count again.
        return static_cast<int32_t>(calls.size()) + 10;
    }
    // Leaves no record, so a packer that loaded through here would fail the checks on the number
    // of calls.
    int32_t FillPassRowsAlt(PassRows, int32_t, int32_t, int64_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t) override {
        return 0;
    }
    int32_t FillPassRows(PassRows rows, int32_t firstRow, int32_t lineCount, int64_t, int32_t,
                         int32_t whiteLines, int32_t side, int32_t sourceFile, int32_t whiteFlag) override {
        // Recorded as one copy with empty gap lists, so both kinds of fill can be read from the
        // same list.
        calls.push_back(
            {rows.data(), firstRow, lineCount, 1, whiteLines, side, sourceFile, whiteFlag, {}, {}});
        return static_cast<int32_t>(calls.size()) + 10;
    }
    void Close() override {}
    engine::CRipStreamBuffer* GetStreamBuffer() override { return nullptr; }
    RipFileHeader ReadHeader(const std::string&, int32_t, int32_t) override { return {}; }

    std::vector<Call> calls;
};

// The packer is given the addresses of param, task and loader, which outlive it because members
// are destroyed in reverse order of declaration. As Init is not called, a test has to set the
// fields its path needs, above all BufferRowCount together with a matching Rows.
class PassAdvanceTest : public PackerTest {
protected:
    PassAdvanceTest() : loader(param) {
        packer.Param = &param;
        packer.Task = &task;
        packer.Loader = &loader;
        packer.YMultiple = 1;
    }
    // `count` rows, row i holding the byte i.
    static RowSet TaggedRows(int count) {
        // The tag is one byte, so tags are distinct for up to 256 rows; the largest case here has
        // 40.
        RowSet rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(i)));
        return rows;
    }
    static std::vector<int> Tags(const RowSet& rows) {
        std::vector<int> tags;
        for (const auto& row : rows)
            tags.push_back(row[0]);
        return tags;
    }

    // A packer of one head group that skips blank columns; the head prints columns 100 to 899 forward
    // and 905 down to 106 in reverse, with calibration errors 4 and -2.
    const HeadChannel& SkippingBlankColumns(std::uint8_t bidirectional) {
        // Both windows are 800 columns wide. The reverse one lies 6 columns further right, which
        // is the forward error less the reverse error, 4 - (-2).
        packer.IgnoreBlank = 1;
        packer.Bidirectional = bidirectional;
        packer.BufferRowCount = 4;
        packer.Rows = TaggedRows(4);
        packer.FirstPassOfGroup = {1};
        packer.BlankStartColumn = {-1};
        HeadChannel head;
        head.FwdLow = 100;
        head.FwdHigh = 899;
        head.RevHigh = 905;
        head.RevLow = 106;
        head.ForwardError = 4;
        head.ReverseError = -2;
        packer.Heads = {head};
        // The reference points into Heads, so a test sees the current window of each later pass
        // through it. It would dangle if Heads were filled anew.
        return packer.Heads[0];
    }

    RecordingLoader loader;
    TestPacker packer;
};

// Both ends are included, so Range(0, 3) has four entries; a start above the end gives an empty
// list.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// Each old row must turn up exactly once afterwards, because the freed rows keep their buffers and
// are reused for the new lines. The loader is asked once in each case, even where no row moves.
TEST_F(PassAdvanceTest, RowsMoveUnderTheHeadsByHandleAndTheFreedRowsAreLoaded) {
    struct Case {
        int mode, holeNo, yMultiple, rows, step, k;
        std::vector<int> tags; // the old row now in each row; the freed rows in any order
        int firstFilled;
    };
    // The first new row is the row count less the rows kept at the end, less the step. Mode 2
    // keeps 2 holes x 2 rows there, 20 - 4 - 4 = 12; mode 3 keeps them at the start, 20 - 4 = 16.
    // A step of 9 in 6 rows gives -3, which the loader still receives.
    const Case cases[] = {
        {0, 0, 1, 20, 4, 0, Join({Range(4, 19), Range(0, 3)}), 16},
        // f = 4: rows 12 to 35 move to 4 to 27, the four rows at either end stay, new lines from row 28.
        {1, 2, 2, 40, 8, 0, Join({Range(0, 3), Range(12, 35), Range(4, 11), Range(36, 39)}), 28},
        {2, 2, 2, 20, 4, 0, Join({Range(4, 15), Range(0, 3), Range(16, 19)}), 12},
        {3, 2, 2, 20, 4, 0, Join({Range(0, 3), Range(8, 19), Range(4, 7)}), 16},
        // Three nozzle pitches of two rows stay at the top.
        {0, 0, 2, 20, 4, 3, Join({Range(0, 5), Range(10, 19), Range(6, 9)}), 16},
        // A step of no rows, or of more rows than move, leaves every row in place.
        {0, 0, 1, 6, 0, 0, Range(0, 5), 6},
        {0, 0, 1, 6, 9, 0, Range(0, 5), -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " step " << c.step << " k " << c.k);
        auto& h = param.MachineSettings.HeadArrangement;
        h.AdjustHoleMode = c.mode;
        h.AdjustHoleNo = c.holeNo;
        packer.YMultiple = c.yMultiple;
        packer.BufferRowCount = c.rows;
        packer.Rows = TaggedRows(c.rows);
        std::vector<const std::uint8_t*> buffers;
        // The buffer addresses are noted before the move. Afterwards a row with tag t must still
        // own buffer t, which holds only if the vectors changed places and their bytes were not
        // copied.
        for (const auto& row : packer.Rows)
            buffers.push_back(row.data());
        loader.calls.clear();

        EXPECT_EQ(packer.LoadNextPass(c.step, 3, c.k), 11);
        std::vector<int> tags = Tags(packer.Rows);
        std::vector<int> expected = c.tags;
        // The order within the freed rows is not fixed, so just that slice is sorted on both
        // sides; the moved rows must match exactly. A negative first row has no slice, and adding
        // it to begin() would point before the vector.
        if (c.firstFilled >= 0) {
            std::sort(tags.begin() + c.firstFilled, tags.begin() + c.firstFilled + c.step);
            std::sort(expected.begin() + c.firstFilled, expected.begin() + c.firstFilled + c.step);
        }
        EXPECT_EQ(tags, expected);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(packer.Rows[i].data(), buffers[packer.Rows[i][0]]) << "row " << i << " was copied";
        EXPECT_EQ(packer.PassLines, c.step);
        ASSERT_EQ(loader.calls.size(), 1u);
        EXPECT_EQ(loader.calls[0].rowsBegin, packer.Rows.data());
        EXPECT_EQ(loader.calls[0].firstRow, c.firstFilled);
        EXPECT_EQ(loader.calls[0].lineCount, c.step);
        EXPECT_EQ(loader.calls[0].whiteLines, 3);
    }
}

// White printing in style 5 gives a colour channel three row sets. They move alike and are filled
// in the order Rows, SecondRows, ThirdRows: the second reads source file 1, the third reads file 0
// with the white flag. The returned 13 belongs to the third fill.
TEST_F(PassAdvanceTest, WhiteRowSetsMoveAndLoadWithTheirOwnSourceAndTheLastResultIsReturned) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.ColorNo = 5;
    h.WhiteColorNo = 1;
    h.IfPrintWhite = 1;
    h.WhiteHeadPrintStyle = 5;
    task.MirrorIndex = 1;
    packer.Colour = 0;
    packer.BufferRowCount = 8;
    packer.Rows = TaggedRows(8);
    packer.SecondRows = TaggedRows(8);
    packer.ThirdRows = TaggedRows(8);

    EXPECT_EQ(packer.LoadNextPass(2, 2, 0), 13);
    const auto moved = Join({Range(2, 7), Range(0, 1)});
    EXPECT_EQ(Tags(packer.Rows), moved);
    EXPECT_EQ(Tags(packer.SecondRows), moved);
    EXPECT_EQ(Tags(packer.ThirdRows), moved);
    ASSERT_EQ(loader.calls.size(), 3u);
    const std::vector<std::uint8_t>* sets[] = {packer.Rows.data(), packer.SecondRows.data(),
                                               packer.ThirdRows.data()};
    const std::pair<int, int> sourceAndWhite[] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loader.calls[i].rowsBegin, sets[i]);
        EXPECT_EQ(loader.calls[i].firstRow, 6);
        EXPECT_EQ(loader.calls[i].side, 1);
        EXPECT_EQ(std::pair(loader.calls[i].sourceFile, loader.calls[i].whiteFlag), sourceAndWhite[i]);
    }

    // Styles 4 and 7 keep a second set on colour channels only.
    h.WhiteHeadPrintStyle = 4;
    packer.ThirdRows.clear();
    loader.calls.clear();
    // The last of the five colours is white. Its second set is neither moved nor filled, so one
    // call is recorded and the tags stay as they were.
    packer.Colour = 4; // the white channel
    packer.LoadNextPass(2, 2, 0);
    EXPECT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(Tags(packer.SecondRows), moved);
    // The calls are not cleared here: one from the white channel and two from colour 1 make three.
    // SecondRows moves by two rows a second time, which brings tag 4 to the top.
    packer.Colour = 1;
    packer.LoadNextPass(2, 2, 0);
    ASSERT_EQ(loader.calls.size(), 3u);
    EXPECT_EQ(loader.calls[2].sourceFile, 1);
    EXPECT_EQ(Tags(packer.SecondRows), Join({Range(4, 7), Range(0, 3)}));
}

// Gaps are cut to whole mm, then to whole bytes. Copy 1 by paper position: 100 - 28.2 + 10 = 81.8,
// so 81 mm, 2296 columns, 287 bytes. Typeset: (100 + 50) / 2 - 28 + 10 = 57 mm, 201 bytes, and for
// copy 2, with no third paper, 50 / 2 - 28 + 20 = 17 mm, 60 bytes.
TEST_F(PassAdvanceTest, CopiesAcrossGetTheirGapsAndNeverReadPastTheSettingsLists) {
    auto& m = param.MachineSettings;
    task.BytesPerLine = 100; // 28.2 mm at 720 dpi
    task.PrintXResolution = 720;
    packer.BufferRowCount = 4;
    packer.Rows = TaggedRows(4);
    packer.ImageBytes = 1000;
    m.PaperWidthList = {100, 50};
    m.MultiTaskGapHoriList = {0, 10, 20};
    m.TaskGapHoriList = {10};
    const std::int32_t on = static_cast<std::int32_t>(0xAAAAAAAAu);

    struct Case {
        int originStyle, typeset, copies;
        std::vector<std::int32_t> gaps;
    };
    const Case cases[] = {
        // Paper positions: (paper - width + extra) mm, or the extra alone past the paper list.
        {1, 0, 8, {0, 287, 145, 0, 0, 0}},
        // Typeset: the middle of two papers, less the whole-mm width, where an extra gap is set.
        {1, 1, 8, {0, 201, 60, 0, 0, 0}},
        {1, 0, 3, {0, 287, 145}},
        // Per-copy gaps: the last TaskGapHoriList entry stands for every later copy.
        {0, 0, 3, {0, 35, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.originStyle << " typeset " << c.typeset);
        m.OriginPrintStyle = c.originStyle;
        m.Origin = 1;
        m.IfTypeset = c.typeset;
        m.TypesetStyle = 1;
        task.HorizontalCopies = c.copies;
        loader.calls.clear();
        packer.LoadNextPass(1, 1, 0);
        ASSERT_EQ(loader.calls.size(), 1u);
        // Eight requested copies by paper position reach the loader as six. That is still more
        // than the two papers and three extra gaps set above, and the copies past both lists get a
        // gap of 0.
        EXPECT_EQ(loader.calls[0].copies, static_cast<int>(c.gaps.size()));
        EXPECT_EQ(loader.calls[0].gaps, c.gaps);
        EXPECT_EQ(loader.calls[0].enabled, std::vector<std::int32_t>(c.gaps.size(), on));
    }
}

// Blank columns are taken off both ends of the window: 100 + 16 = 116 and 899 - 24 = 875, a width
// of 760. The extra columns are those skipped at the side where the pass starts, and they are
// pending only on the first printed pass of the group.
TEST_F(PassAdvanceTest, HeadWindowsOfABidirectionalJobFollowTheBlankColumns) {
    const HeadChannel& h = SkippingBlankColumns(1);

    // 2 blank bytes on the left (16 columns), 3 on the right (24).
    loader.Window(2, 3);
    loader.Window(2, 3);
    packer.Forward = 1;
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(std::tuple(h.CurFwdLow, h.CurFwdHigh, packer.ExtraColumns, packer.ExtraColumnsPending),
              std::tuple(116, 875, 16, 1));
    EXPECT_EQ(packer.PassWidth, 760);

    // Reverse starts at 905 - 24 = 881, which equals the forward end 875 plus 4 plus 2. The blank
    // columns on the right now count as extra, 24, but nothing is pending since this is not the
    // first pass.
    packer.Forward = 0;
    packer.LoadNextPass(1, 1, 0);
    // The reverse pass starts where the forward pass ended, corrected by both errors.
    EXPECT_EQ(std::tuple(h.CurRevHigh, h.CurRevLow, packer.ExtraColumns, packer.ExtraColumnsPending),
              std::tuple(881, 122, 24, 0));
    EXPECT_EQ(packer.PassWidth, 760);

    packer.Forward = 1;
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(std::tuple(h.CurFwdLow, h.CurFwdHigh, packer.ExtraColumns), std::tuple(116, 875, 16));

    // A blank window: no width, and the next printed pass is the group's first again.
    loader.Window(10, 10);
    loader.Window(10, 10);
    packer.Forward = 0;
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(packer.BlankPass, 1);
    EXPECT_EQ(packer.PassWidth, 0);
    EXPECT_EQ(packer.FirstPassOfGroup[0], 1);
    loader.Window(2, 3);
    loader.Window(2, 3);
    packer.Forward = 1;
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(packer.BlankPass, 0);
    EXPECT_EQ(std::tuple(h.CurFwdLow, packer.ExtraColumnsPending), std::tuple(116, 1));
}

// With the mirror the 3 leading blank bytes count on the right and the 1 trailing byte on the
// left: 100 + 8 = 108 and 899 - 24 = 875, a width of 768. The start column is stored for the
// passes that follow.
TEST_F(PassAdvanceTest, OneWayJobStartsLaterPassesAtTheFirstPrintedColumn) {
    const HeadChannel& h = SkippingBlankColumns(0);
    task.MirrorIndex = 1; // the margins change sides

    loader.Window(3, 1);
    loader.Window(3, 1);
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(std::tuple(packer.BlankLeftBytes, packer.BlankRightBytes), std::tuple(1, 3));
    EXPECT_EQ(std::tuple(h.CurFwdLow, h.CurFwdHigh, packer.ExtraColumns), std::tuple(108, 875, 8));
    EXPECT_EQ(packer.BlankStartColumn[0], 108);
    EXPECT_EQ(packer.PrintedWidth, 768);

    // This pass starts at the stored column 108, so no columns are left to skip and the extra
    // falls from 8 to 0.
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(std::tuple(h.CurFwdLow, packer.ExtraColumns, packer.ExtraColumnsPending),
              std::tuple(108, 0, 0));

    loader.Window(10, 10);
    loader.Window(10, 10);
    // A blank pass puts the stored start back to -1, the value it had before the first pass.
    packer.LoadNextPass(1, 1, 0);
    EXPECT_EQ(std::tuple(packer.PassWidth, packer.PrintedWidth, packer.BlankStartColumn[0]),
              std::tuple(0, 0, -1));
}

TEST_F(PassAdvanceTest, CarriedFeedPassesTheFractionOfAPulseOn) {
    packer.YDpi = 25.4;    // 1 mm a line
    packer.PulseMmY = 2.0; // 41 lines: 20.5 pulses
    const int expected[] = {20, 21, 20};
    const double carry[] = {0.5, 0.0, 0.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(packer.GetFeedPulses(41), expected[i]) << i;
        EXPECT_NEAR(packer.FeedCarry, carry[i], 1e-9) << i;
    }
    // Without carry the fraction is dropped and the carry stays.
    packer.PassLines = 41;
    EXPECT_EQ(packer.GetFeedPulses(-1), 20);
    EXPECT_NEAR(packer.FeedCarry, 0.5, 1e-9);
    // After a pass that moved no rows there is nothing to feed.
    packer.BufferRowCount = 4;
    packer.Rows = TaggedRows(4);
    packer.LoadNextPass(0, 0, 0);
    EXPECT_EQ(packer.GetFeedPulses(-1), 0);

    // A feed that comes out negative feeds nothing; the carry keeps the negative remainder.
    packer.FeedCarry = 0;
    packer.SetFeedOffsetMm(-48.4); // 41 lines + offset: -7.4 mm, -3.7 pulses
    EXPECT_EQ(packer.GetFeedPulses(41), 0);
    EXPECT_NEAR(packer.FeedCarry, -0.7, 1e-9);
}

// The list entry is the feather index x the three total-pass entries + the pass index: 1 x 3 + 1 =
// 4. Interleave doubles the pass count from 2 to 4, which stands at index 2, hence entry 5. The
// other entries are 0, so a wrong index shows at once.
TEST_F(PassAdvanceTest, FeedStepsComeFromTheCalibrationListOfThePassAndTheWhiteSetUp) {
    auto& m = param.MachineSettings;
    auto& c = m.Calibration;
    param.PrintModeLists.ToTalPassList = {"1", "2", "4"};
    c.StepFeatherIndex = 1;
    // Entry 4 (total-pass index 1 in the second block) and entry 5 (index 2, the interleaved form).
    c.StepPass = {0, 0, 0, 0, 36, 72};
    c.StepPassMicro = {0, 0, 0, 0, 10, 11};
    c.StepPass_CWKWC = {0, 0, 0, 0, 18, 0};
    c.StepPassMicro_CWKWC = {0, 0, 0, 0, 4, 0};
    c.StepPassRoller = {0, 0, 0, 0, 9, 0};
    c.StepPass_CWC = {0, 0, 0, 0, 45, 0};
    c.StepPassMicro_CWC = {0, 0, 0, 0, 5, 0};
    m.MmPerPulseY = 0.01;
    m.MmPerPulseS = 0.02;
    packer.YDpi = 360;
    packer.PulseMmY = 0.01;
    packer.PulseMmS = 0.02;
    task.TotalPassIndex = 1;
    task.PassCount = 2;
    task.DirectionIndex = 0;

    struct Case {
        const char* what;
        void (*set)(PrintParam&, TaskRecord&);
        int lines, micro, pulses; // pulses for 17 lines
    };
    // The step is added to the 1.199 mm of the 17 lines. Doubled it is 5.08 mm, which gives 628
    // pulses. The roller's 9 lines are 0.635 mm, and 1.834 mm in pulses of 0.02 mm gives 91. In
    // style 6 the 45 lines make 4.37 mm, still in roller pulses: 218. A feather index of 5 asks
    // for entry 16 of 6, so no step is added.
    const Case cases[] = {
        // 17 lines 1.199 mm + 36 lines 2.54 mm + 10 micro steps 0.005 mm, in 0.01 mm pulses.
        {"plain", [](PrintParam&, TaskRecord&) {}, 36, 10, 374},
        {"pair merge doubles the step",
         [](PrintParam& p, TaskRecord&) { p.MachineSettings.ImproveMaskRev = 1; }, 36, 10, 628},
        {"one-way job keeps the step",
         [](PrintParam& p, TaskRecord& t) {
             p.MachineSettings.ImproveMaskRev = 1;
             t.DirectionIndex = 1;
         },
         36, 10, 374},
        {"interleave takes the doubled pass count",
         [](PrintParam&, TaskRecord& t) { t.InterpolationIndex = 1; }, 72, 11, 628},
        {"white lists only with the white step check",
         [](PrintParam& p, TaskRecord&) {
             auto& h = p.MachineSettings.HeadArrangement;
             h.IfPrintWhite = 1;
             h.WhiteColorNo = 1;
             h.WhiteHeadPrintStyle = 5;
         },
         36, 10, 374},
        {"white CWKWC lists",
         [](PrintParam& p, TaskRecord&) {
             auto& h = p.MachineSettings.HeadArrangement;
             h.IfPrintWhite = 1;
             h.WhiteColorNo = 1;
             h.WhiteHeadPrintStyle = 5;
             p.MachineSettings.Calibration.WhiteStepCheckType = 1;
         },
         18, 4, 247},
        {"roller lists, in roller pulses",
         [](PrintParam& p, TaskRecord&) {
             p.MachineSettings.RollerFlatIfInstall = 1;
             p.MachineSettings.RollerFlatMode = 1;
         },
         9, 0, 91},
        {"roller style 6 takes the flat CWC lists",
         [](PrintParam& p, TaskRecord&) {
             p.MachineSettings.RollerFlatIfInstall = 1;
             p.MachineSettings.RollerFlatMode = 1;
             auto& h = p.MachineSettings.HeadArrangement;
             h.IfPrintWhite = 1;
             h.WhiteColorNo = 1;
             h.WhiteHeadPrintStyle = 6;
         },
         45, 5, 218},
        {"index past the lists feeds the lines alone",
         [](PrintParam& p, TaskRecord&) { p.MachineSettings.Calibration.StepFeatherIndex = 5; }, 0, 0, 119},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& h = m.HeadArrangement;
        // The cases share one param and task, so the fields that a case may set are put back
        // first. Otherwise the white or roller settings of one case would choose the lists of the
        // next.
        m.ImproveMaskRev = m.RollerFlatIfInstall = m.RollerFlatMode = 0;
        h.IfPrintWhite = h.WhiteColorNo = h.WhiteHeadPrintStyle = c.WhiteStepCheckType = 0;
        c.StepFeatherIndex = 1;
        task.DirectionIndex = task.InterpolationIndex = 0;
        k.set(param, task);
        // A line count of 0 feeds nothing but still takes the pass's steps.
        EXPECT_EQ(packer.GetFeedPulses(0), 0);
        EXPECT_EQ(packer.StepLines, k.lines);
        EXPECT_EQ(packer.StepMicro, k.micro);
        EXPECT_EQ(packer.FeedCarry, 0);
        // The first call was given 0 lines; this one takes its 17 lines from PassLines, so the
        // pulses include the steps just checked.
        packer.PassLines = 17;
        EXPECT_EQ(packer.GetFeedPulses(-1), k.pulses);
    }
}

// A beam move is cut to whole pulses, 1.0 / 0.3 = 3.3 gives 3, and the rest is dropped without
// touching the feed carry. A negative distance gives 0, and so does a pulse length of 0, which
// cannot be divided by.
TEST_F(PassAdvanceTest, BeamMovesInWholeZPulsesLeaveTheFeedCarry) {
    packer.PulseMmZ = 0.3;
    packer.FeedCarry = 0.25;
    EXPECT_EQ(packer.MmToZPulses(-3.0), 0);
    EXPECT_EQ(packer.MmToZPulses(1.0), 3);
    EXPECT_EQ(packer.FeedCarry, 0.25);
    packer.PulseMmZ = 0;
    EXPECT_EQ(packer.MmToZPulses(1.0), 0);
    EXPECT_EQ(packer.SetFeedOffsetMm(1.5), 1.5);
    EXPECT_EQ(packer.FeedOffsetMm, 1.5);
}

} // namespace
