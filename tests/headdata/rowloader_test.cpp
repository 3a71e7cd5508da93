// The row loaders on generated raster files: refused headers, the start position, the blank-margin
// window, and the lines of each kind of pass read.

#include "tests/headdata/loader_fixture.h"

#include "params/logwriter.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <cstring>
#include <fstream>
#include <iterator>

using loadertest::Join;
using loadertest::LineNumberOf;
using loadertest::LoaderTest;

namespace {

std::vector<int> Lines(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}
std::vector<int> Blank(int n) {
    return std::vector<int>(static_cast<size_t>(n), -1);
}

} // namespace

TEST_F(LoaderTest, MalformedHeadersAreRefusedWithTheSystemsMessage) {
    struct Case {
        const char* name;
        void (*change)(RipFileHeader&);
    };
    const Case cases[] = {
        {"no planes", [](RipFileHeader& h) { h.Colours = 0; }},
        {"nine planes", [](RipFileHeader& h) { h.Colours = 9; }},
        {"line shorter than its pixels", [](RipFileHeader& h) { h.BytesPerLine = 7; }},
        {"no lines", [](RipFileHeader& h) { h.Lines = 0; }},
        {"zero resolution", [](RipFileHeader& h) { h.YResolution = 0; }},
        {"a line longer than the file", [](RipFileHeader& h) { h.BytesPerLine = 1 << 30; }},
        {"negative width", [](RipFileHeader& h) { h.Width = -8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16});
        c.change(h);
        auto path = (folder.Path() / "bad.prn").string();
        ASSERT_TRUE(WriteRipFile(path, MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16}),
                                 loadertest::NumberedLines()));
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            auto bytes = h.Serialise();
            f.write(reinterpret_cast<const char*>(bytes.data()), kRipHeaderBytes);
        }
        boxes.Clear();
        auto loader = Open(path);
        EXPECT_FALSE(loader->IsOpen());
        EXPECT_EQ(loader->LastFault(), LoadFault::BadHeader);
        EXPECT_EQ(loader->ReadPassLines(8, 0), 0);
        EXPECT_EQ(loader->Colours, 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(res::kRipHeaderError));
    }
}

TEST_F(LoaderTest, MissingFileOrShortHeaderCannotBeOpened) {
    auto missing = Open((folder.Path() / "none.prn").string());
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(missing->LastFault(), LoadFault::OpenFailed);

    folder.Write("short.prn", std::string(20, '\1'));
    auto shortHeader = Open((folder / "short.prn").string());
    EXPECT_FALSE(shortHeader->IsOpen());
    EXPECT_EQ(shortHeader->LastFault(), LoadFault::OpenFailed);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, res::LoadString(res::kRipOpenError));
}

TEST_F(LoaderTest, ASingleTaskFileIsHeldForTheLoaderAlone) {
    auto path = Raster({.Colours = 1, .Width = 32, .Lines = 4});
    auto first = Open(path);
    ASSERT_TRUE(first->IsOpen());
    auto second = Open(path);
    EXPECT_FALSE(second->IsOpen());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{res::LoadString(res::kRipOpenError)});
    first.reset();
    EXPECT_TRUE(Open(path)->IsOpen());
}

TEST_F(LoaderTest, GeometryPlaneTableAndCutAreTakenFromHeaderAndTask) {
    param.MachineSettings.SpecialEightColor = 1;
    auto eight = Open(Raster({.Colours = 8, .Width = 16, .Lines = 2, .BitsPerPixel = 0},
                             loadertest::NumberedLines(), "eight.prn"));
    EXPECT_EQ(eight->PlaneTable()[5], 6);
    EXPECT_EQ(eight->PlaneTable()[6], 5);
    EXPECT_EQ(eight->PixelBits, 1);
    EXPECT_EQ(eight->BufferLines, 64 + 25);
    auto six = Open(Raster({.Colours = 6, .Width = 16, .Lines = 2}, loadertest::NumberedLines(), "six.prn"));
    EXPECT_EQ(six->PlaneTable()[5], 5);

    // A cut outside the image would index past the buffers.
    task.CutEnabled = true;
    task.CutFirstLine = 0;
    task.CutLastLine = 2;
    task.CutFirstByte = 0;
    task.CutLastByte = 1;
    auto cut = Open(Raster({.Colours = 1, .Width = 16, .Lines = 2}, loadertest::NumberedLines(), "cut.prn"));
    EXPECT_FALSE(cut->IsOpen());
    EXPECT_EQ(cut->LastFault(), LoadFault::BadLayout);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{res::LoadString(res::kRipHeaderError)});
}

TEST_F(LoaderTest, StartLineFindsItsCopyAndGap) {
    auto path = Raster({.Colours = 2, .Width = 32, .Lines = 20, .YResolution = 254});
    task.VerticalCopies = 3;
    param.MachineSettings.TaskGap = 1; // 10 lines at 254 dpi
    struct Case {
        int start, copy, gapDone, firstLine;
    };
    for (Case c : {Case{0, 1, 0, 0}, Case{23, 1, 3, -1}, Case{30, 2, 0, 0}, Case{35, 2, 0, 5}}) {
        SCOPED_TRACE(c.start);
        auto loader = Open(path, 64, c.start);
        EXPECT_EQ(loader->GapLines, 10);
        EXPECT_EQ(loader->CopyIndex, c.copy);
        EXPECT_EQ(loader->GapDone, c.gapDone);
        loader->ReadPassLines(8, 0);
        EXPECT_EQ(LineNumberOf(loader->LastReadLine(0)), c.firstLine);
    }
    // Inside the gap the read finishes the gap and starts the next copy.
    auto inGap = Open(path, 64, 23);
    EXPECT_EQ(inGap->ReadPassLines(10, 0), 10);
    EXPECT_EQ(LinesRead(*inGap, 10), Join({Blank(7), Lines(0, 2)}));
    EXPECT_EQ(inGap->CopyIndex, 2);
}

TEST_F(LoaderTest, PlainReadAtTheEndOfTheImageDeliversWhatIsLeft) {
    auto loader = Open(Raster({.Colours = 3, .Width = 32, .Lines = 100}), 64, 95);
    EXPECT_EQ(loader->ReadPassLines(10, 0), 5);
    EXPECT_EQ(LinesRead(*loader, 10), Join({Lines(95, 99), Blank(5)}));
    EXPECT_EQ(loader->LinePosition, 5);
    // Every plane of a line is there, in file order.
    EXPECT_EQ(loader->LastReadLine(0)[2 * 4 + 2], 3);
}

// Each buffer is used by every other read; a read of fewer lines than the one before into the same buffer
// leaves no line of that read behind, in either direction. The whole buffer is looked at: its lines past
// the pass are blank too.
TEST_F(LoaderTest, AShorterReadLeavesNoLineOfTheReadBeforeInItsBuffer) {
    const auto path = Raster({.Colours = 2, .Width = 32, .Lines = 100});
    std::vector<int> fromBottom;
    for (int line = 99; line >= 0; --line)
        fromBottom.push_back(line);
    for (const int reversed : {0, 1}) {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        param.MachineSettings.WhiteForwardFlag = reversed;
        auto loader = Open(path, 64);
        const int wholeBuffer = loader->BufferLines;
        const auto order = [&](int first, int count) {
            if (!reversed)
                return Lines(first, first + count - 1);
            return std::vector<int>(fromBottom.begin() + first, fromBottom.begin() + first + count);
        };
        EXPECT_EQ(loader->ReadPassLines(64, 0), 64);
        EXPECT_EQ(LinesRead(*loader, wholeBuffer), Join({order(0, 64), Blank(wholeBuffer - 64)}));
        EXPECT_EQ(loader->ReadPassLines(30, 0), 30);
        EXPECT_EQ(LinesRead(*loader, wholeBuffer), Join({order(64, 30), Blank(wholeBuffer - 30)}));
        // The last 6 lines go into the buffer that held the first 64.
        EXPECT_EQ(loader->ReadPassLines(64, 0), 6);
        EXPECT_EQ(LinesRead(*loader, wholeBuffer), Join({order(94, 6), Blank(wholeBuffer - 6)}));
        EXPECT_EQ(loader->ReadPassLines(64, 0), 0);
        EXPECT_EQ(LinesRead(*loader, wholeBuffer), Blank(wholeBuffer));
    }
}

// A file that holds fewer lines than its header says, from the start: its lines print up to the read
// that reaches the first one missing, which stops the job (blank lines would count as printed).
TEST_F(LoaderTest, AFileShorterThanItsHeaderStopsAtItsFirstMissingLine) {
    // Half of line 6 and nothing after it.
    auto loader = Open(Raster({.Colours = 1, .Width = 64, .Lines = 10}, loadertest::NumberedLines(),
                              "short.prn", -(3 * 8 + 4)),
                       64);
    EXPECT_TRUE(loader->IsOpen());
    EXPECT_EQ(loader->ReadPassLines(6, 0), 6);
    EXPECT_EQ(LinesRead(*loader, 6), Lines(0, 5));
    EXPECT_EQ(loader->LastFault(), LoadFault::None);
    EXPECT_EQ(loader->ReadPassLines(4, 0), 0);
    EXPECT_EQ(loader->LastFault(), LoadFault::ShortRead);
    EXPECT_FALSE(loader->IsOpen());
    ASSERT_TRUE(params::FlushLog());
    EXPECT_NE(folder.LogText().find("the file holds fewer lines than its header says: line 6 cannot be read"),
              std::string::npos)
        << folder.LogText();
    EXPECT_EQ(loader->ReadPassLines(4, 0), 0);

    // Read in runs of two lines with the margins counted (no ink at the lines' ends keeps the count open),
    // in either direction: the file ends inside the fourth run, and the job stops at the same line.
    const auto endsInARun = Raster(
        {.Colours = 1, .Width = 64, .Lines = 10},
        [](int32_t line, int32_t, std::span<uint8_t> b) { b[1] = uint8_t(line + 1); }, "short7.prn",
        -(2 * 8 + 5));
    for (const int reversed : {0, 1}) {
        param.MachineSettings.WhiteForwardFlag = reversed;
        auto runs = Open(endsInARun, 64, 0, 1);
        runs->MeasuredRunBytes = 2 * 8;
        EXPECT_EQ(runs->ReadPassLines(10, 0), 0);
        EXPECT_EQ(runs->LastFault(), LoadFault::ShortRead);
    }
    ASSERT_TRUE(params::FlushLog());
    const std::string log = folder.LogText(), line7 = "than its header says: line 7 cannot be read";
    EXPECT_NE(log.find(line7), std::string::npos) << log;
    EXPECT_NE(log.find(line7, log.find(line7) + 1), std::string::npos) << log;
}

TEST_F(LoaderTest, CutReadsIncludeTheCutsLastLine) {
    auto path = Raster({.Colours = 1, .Width = 32, .Lines = 40, .YResolution = 254});
    task.CutEnabled = true;
    task.CutFirstLine = 10;
    task.CutLastLine = 19;
    task.CutFirstByte = 0;
    task.CutLastByte = 3;

    auto plain = Open(path, 64, 10);
    EXPECT_EQ(plain->ReadPassLines(64, 0), 10);
    EXPECT_EQ(LinesRead(*plain, 12), Join({Lines(10, 19), Blank(2)}));
    EXPECT_EQ(plain->ReadPassLines(64, 0), 0);

    plain.reset();
    task.VerticalCopies = 2;
    param.MachineSettings.TaskGap = 2; // 5 lines at 64 dpi
    task.PrintYResolution = 64;
    auto looped = Open(path, 64, 10);
    EXPECT_EQ(looped->GapLines, 5);
    EXPECT_EQ(looped->ReadPassLines(64, 0), 25);
    EXPECT_EQ(LinesRead(*looped, 30), Join({Lines(10, 19), Blank(5), Lines(10, 19), Blank(5)}));

    looped.reset();
    task.VerticalCopies = 1;
    param.MachineSettings.WhiteForwardFlag = 1; // the white heads' layout reverses the line order
    auto reversed = Open(path, 64, 10);
    EXPECT_EQ(reversed->ReadPassLines(6, 0), 6);
    EXPECT_EQ(LinesRead(*reversed, 6), (std::vector<int>{19, 18, 17, 16, 15, 14}));
    EXPECT_EQ(reversed->ReadPassLines(6, 0), 4);
    EXPECT_EQ(LinesRead(*reversed, 6), Join({{13, 12, 11, 10}, Blank(2)}));
}

TEST_F(LoaderTest, LoopedReadRepeatsTheImageWithItsGap) {
    task.VerticalCopies = 2;
    task.PrintYResolution = 254;
    param.MachineSettings.TaskGap = 0;
    auto noGap = Open(Raster({.Colours = 1, .Width = 32, .Lines = 4}, loadertest::NumberedLines(), "a.prn"));
    // Without a gap the next copy follows at once, as the pass planner counts it.
    EXPECT_EQ(noGap->ReadPassLines(10, 0), 8);
    EXPECT_EQ(LinesRead(*noGap, 10), Join({Lines(0, 3), Lines(0, 3), Blank(2)}));
    noGap.reset();

    task.PrintYResolution = 76;
    param.MachineSettings.TaskGap = 1; // 3 lines at 76 dpi
    auto path = Raster({.Colours = 1, .Width = 32, .Lines = 4}, loadertest::NumberedLines(), "b.prn");
    auto loader = Open(path, 64);
    ASSERT_EQ(loader->GapLines, 3);
    EXPECT_EQ(loader->ReadPassLines(16, 0), 11);
    EXPECT_EQ(LinesRead(*loader, 16), Join({Lines(0, 3), Blank(3), Lines(0, 3), Blank(5)}));
    EXPECT_EQ(loader->CopyIndex, 2);
    EXPECT_EQ(loader->ReadPassLines(16, 0), 0);
}

TEST_F(LoaderTest, ReversedReadTakesLinesFromTheBottom) {
    param.MachineSettings.WhiteForwardFlag = 1; // the white heads' layout reverses the line order
    auto path = Raster({.Colours = 2, .Width = 32, .Lines = 4});
    auto loader = Open(path);
    EXPECT_EQ(loader->ReadPassLines(4, 0), 4);
    EXPECT_EQ(LinesRead(*loader, 4), (std::vector<int>{3, 2, 1, 0}));
    loader.reset();

    // A file short of its last bytes: the first lines taken are the ones missing, which stops the job.
    auto fromShort =
        Open(Raster({.Colours = 2, .Width = 32, .Lines = 4}, loadertest::NumberedLines(), "short.prn", -2));
    EXPECT_EQ(fromShort->ReadPassLines(4, 0), 0);
    EXPECT_EQ(fromShort->LastFault(), LoadFault::ShortRead);
    fromShort.reset();

    // Copies come from the bottom too, with their gap.
    task.VerticalCopies = 2;
    task.PrintYResolution = 76;
    param.MachineSettings.TaskGap = 1; // 3 lines
    auto copies = Open(path);
    EXPECT_EQ(copies->ReadPassLines(12, 0), 11);
    EXPECT_EQ(LinesRead(*copies, 12), Join({{3, 2, 1, 0}, Blank(3), {3, 2, 1, 0}, Blank(1)}));
    copies.reset();

    // Both origins in use: the forward reads apply.
    param.MachineSettings.MultiOriginIfSupport = 1;
    param.MachineSettings.MultioriginIfInUse = 1;
    task.VerticalCopies = 1;
    auto forward = Open(path);
    forward->ReadPassLines(4, 0);
    EXPECT_EQ(LinesRead(*forward, 4), Lines(0, 3));
}

TEST_F(LoaderTest, ShearedRearSideTakesTheEndOfEachLineFromEarlierLines) {
    // 32 bytes a line in 16 segments of 2 bytes; segment i comes from 2i lines earlier at a shift of 30.
    auto path = Raster({.Colours = 2, .Width = 256, .Lines = 200, .YResolution = 254},
                       [](int32_t line, int32_t, std::span<uint8_t> bytes) {
                           for (size_t i = 0; i < bytes.size(); ++i)
                               bytes[i] = static_cast<uint8_t>(line + 1);
                       });
    param.MachineSettings.DbPrtRotateLUp_Real = 3000; // 30 lines at 254 dpi
    auto loader = Open(path, 64, 100);
    EXPECT_EQ(loader->ReadPassLines(10, 1), 10);
    EXPECT_EQ(loader->RearShift(), 30);
    for (int t = 0; t < 10; ++t)
        for (int plane = 0; plane < 2; ++plane)
            for (int i = 0; i < 16; ++i) {
                const uint8_t* line = loader->LastReadLine(t) + plane * 32;
                EXPECT_EQ(line[2 * i], 100 + t - 2 * i + 1) << t << " " << i;
                EXPECT_EQ(line[2 * i + 1], 100 + t - 2 * i + 1);
            }

    // A negative rotation shears the other way: the first segment comes from the earliest line.
    param.MachineSettings.DbPrtRotateLUp_Real = -3000;
    loader.reset();
    loader = Open(path, 64, 100);
    loader->ReadPassLines(1, 1);
    EXPECT_EQ(loader->RearShift(), -30);
    EXPECT_EQ(loader->LastReadLine(0)[0], 100 - 30 + 1);
    EXPECT_EQ(loader->LastReadLine(0)[31], 100 + 1);
}

TEST_F(LoaderTest, RearShiftRampsTowardsItsTarget) {
    auto path = Raster({.Colours = 1, .Width = 16, .Lines = 400, .YResolution = 254});
    param.MachineSettings.DbPrtRotateLUp_Real = 10000; // 100 lines
    auto loader = Open(path, 16);
    std::vector<int> shifts;
    for (int i = 0; i < 5; ++i) {
        loader->ReadPassLines(16, 1);
        shifts.push_back(loader->RearShift());
    }
    EXPECT_EQ(shifts, (std::vector<int>{30, 60, 90, 100, 100}));
}

TEST_F(LoaderTest, ShearOfOneByteLinesReadsTheLinesAsTheyAre) {
    auto path = Raster({.Colours = 1, .Width = 8, .Lines = 50, .YResolution = 254});
    param.MachineSettings.DbPrtRotateLUp_Real = 3000;
    auto loader = Open(path, 16, 40);
    EXPECT_EQ(loader->ReadPassLines(4, 1), 4);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(loader->LastReadLine(t)[0], 40 + t + 1);
}

TEST_F(LoaderTest, FileSetReadsItsFilesTogether) {
    auto a = Raster({.Colours = 2, .Width = 16, .Lines = 10}, loadertest::NumberedLines(), "a.prn");
    auto b = Raster({.Colours = 2, .Width = 16, .Lines = 6}, loadertest::NumberedLines(), "b.prn");
    auto set = CLoadFromDefault::CreateForFileSet({a, b}, 16, 0, 2, task, param);
    ASSERT_TRUE(set->IsOpen());
    EXPECT_EQ(set->ReadPassLines(6, 0), 4); // the second file came up short
    EXPECT_EQ(LinesRead(*set, 6, 0), Lines(2, 7));
    EXPECT_EQ(LinesRead(*set, 6, 1), Join({Lines(2, 5), Blank(2)}));
    EXPECT_EQ(set->LinePosition, 6);

    auto other = Raster({.Colours = 3, .Width = 16, .Lines = 6}, loadertest::NumberedLines(), "c.prn");
    EXPECT_FALSE(CLoadFromDefault::CreateForFileSet({a, other}, 16, 0, 0, task, param)->IsOpen());
    EXPECT_FALSE(CLoadFromDefault::CreateForFileSet({}, 16, 0, 0, task, param)->IsOpen());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{res::LoadString(res::kRipHeaderError),
                                                    res::LoadString(res::kRipOpenError)}));
}

TEST_F(LoaderTest, LayeredJobChainsItsEntriesWithGaps) {
    TaskRecord first, second;
    first.FilePath = Raster({.Colours = 2, .Width = 16, .Lines = 3}, loadertest::NumberedLines(), "l1.prn");
    first.LineCount = 3;
    first.BytesPerLine = 2;
    first.VerticalCopies = 1;
    second.FilePath = Raster({.Colours = 2, .Width = 32, .Lines = 2}, loadertest::NumberedLines(), "l2.prn");
    second.LineCount = 2;
    second.BytesPerLine = 4;
    second.VerticalCopies = 1;
    task.ColorCount = 2;
    task.LineCount = 7;
    task.BytesPerLine = 4;
    task.PixelWidth = 32;
    task.DirectionIndex = 1;
    param.MachineSettings.TaskGap = 1;
    task.PrintYResolution = 51; // 2 lines
    auto loader = CLoadFromDefault::CreateForLayers({first, second}, 16, 0, 0, task, param);
    ASSERT_TRUE(loader->IsOpen());
    ASSERT_EQ(loader->GapLines, 2);
    EXPECT_EQ(loader->WantedRowBytes, 2);
    EXPECT_EQ(loader->ReadPassLines(10, 0), 5);
    EXPECT_EQ(LinesRead(*loader, 10), Join({Lines(0, 2), Blank(3), Lines(0, 1), Blank(2)}));
    // The narrower entry's planes land at the loader's plane pitch.
    EXPECT_EQ(loader->LastReadLine(0)[4 + 2], 0);
    EXPECT_EQ(loader->LastReadLine(0)[4], 1);
    EXPECT_EQ(loader->WantedRowBytes, 4);
    EXPECT_EQ(loader->CurrentEntry(), 1);
    loader.reset();

    // A layer whose lines are longer than its file holds is refused.
    TaskRecord wide = second;
    wide.BytesPerLine = 1 << 20;
    EXPECT_FALSE(CLoadFromDefault::CreateForLayers({first, wide}, 16, 0, 0, task, param)->IsOpen());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{res::LoadString(res::kRipHeaderError)});

    // A start line inside the gap after the first entry, and one inside the second entry.
    auto inGap = CLoadFromDefault::CreateForLayers({first, second}, 16, 0, 4, task, param);
    EXPECT_EQ(inGap->GapDone, 1);
    EXPECT_EQ(inGap->ReadPassLines(5, 0), 2);
    EXPECT_EQ(LinesRead(*inGap, 5), Join({Blank(2), Lines(0, 1), Blank(1)}));
    inGap.reset();
    auto inSecond = CLoadFromDefault::CreateForLayers({first, second}, 16, 0, 6, task, param);
    EXPECT_EQ(inSecond->CurrentEntry(), 1);
    EXPECT_EQ(inSecond->ReadPassLines(3, 0), 1);
    EXPECT_EQ(LinesRead(*inSecond, 3), Join({Lines(1, 1), Blank(2)}));
}

TEST_F(LoaderTest, BlankMarginsAreMeasuredPerRead) {
    // 8 bytes a plane line: ink in bytes 3 and 5 of line 1, nothing elsewhere.
    auto path = Raster({.Colours = 2, .Width = 64, .Lines = 8},
                       [](int32_t line, int32_t plane, std::span<uint8_t> b) {
                           if (line == 1 && plane == 1) {
                               b[3] = 1;
                               b[5] = 1;
                           }
                       });
    struct Case {
        const char* name;
        int strip, stripPos, blankJump;
        const char* head;
        MarginEntry inked;
    };
    const Case cases[] = {
        {"window margins", 0, 0, 0, "KM512", {3, 2, 8}},
        {"even margins", 0, 0, 0, "Kyocera-KJ4A", {2, 2, 8}},
        {"only whole-blank margins", 0, 0, 1, "KM512", {0, 0, 8}},
        {"strip at the left", 1, 1, 0, "KM512", {3, 0, 8}},
        {"strip at the right", 1, 0, 0, "KM512", {0, 2, 8}},
        {"strip elsewhere", 1, 2, 0, "KM512", {0, 0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        param.MachineSettings.Strip = c.strip;
        param.MachineSettings.StripPos = c.stripPos;
        param.MachineSettings.BlankJumpMode = c.blankJump;
        param.MachineSettings.CurrentPrinter.HeadManufacturer = c.head;
        auto loader = Open(path, 4, 0, 1);
        loader->QueueBlankLines(4, 1);
        ASSERT_EQ(loader->MarginQueue().size(), 5u);
        EXPECT_TRUE(loader->IsWindowBlank());
        loader->ReadPassLines(2, 0);
        loader->ReadPassLines(2, 0);
        ASSERT_EQ(loader->MarginQueue().size(), 5u);
        const MarginEntry inked = loader->MarginQueue()[3];
        const MarginEntry blank = loader->MarginQueue()[4];
        EXPECT_EQ(inked.Lead, c.inked.Lead);
        EXPECT_EQ(inked.Trail, c.inked.Trail);
        EXPECT_EQ(inked.Width, c.inked.Width);
        if (c.strip == 1 && c.stripPos == 2)
            EXPECT_EQ(blank.Lead, 0);
        else
            EXPECT_EQ(blank.Lead, 8);
        EXPECT_FALSE(loader->IsWindowBlank());
        int32_t lead = 0, trail = 0;
        loader->GetWindowMargins(lead, trail);
        EXPECT_EQ(lead, std::min(c.inked.Lead, blank.Lead));
    }

    param.MachineSettings.Strip = 0;
    auto skipOff = Open(path, 4, 0, 0);
    skipOff->QueueBlankLines(4, 1);
    skipOff->ReadPassLines(2, 0);
    EXPECT_TRUE(skipOff->MarginQueue().empty());
}

// A pass read counts its margins a run of lines at a time as the lines come, and reads the rest at once
// when no line can change them any more: whatever the run, each entry is that of the whole pass as it
// was delivered, in either direction, over the cut's columns and on either strip side.
TEST_F(LoaderTest, MarginsCountedRunByRunAreThoseOfTheWholePass) {
    // 40 bytes a plane line: ink that moves from line to line, every fourth line blank, and ink at both
    // ends of line 17 only, which settles the count of its pass part way.
    const RipPlaneFiller ink = [](int32_t line, int32_t plane, std::span<uint8_t> b) {
        if (line % 4 == 3)
            return;
        b[static_cast<size_t>(4 + (line * 7 + plane * 5) % 30)] = 0x80;
        if (line == 17 && plane == 2)
            b[0] = b[39] = 1;
    };
    const RipRasterGeometry geometry{.Colours = 3, .Width = 320, .Lines = 30};
    const auto path = Raster(geometry, ink);
    // The same file once more for the loader that measures whole passes: a task file has one reader.
    const auto copy = Raster(geometry, ink, "copy.prn");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), size_t{kRipHeaderBytes + 30 * 120});
    struct Case {
        const char* name;
        int reversed, strip, stripPos;
        bool cut;
    };
    const Case cases[] = {
        {"forward", 0, 0, 0, false},
        {"reversed", 1, 0, 0, false},
        {"forward over the cut's columns", 0, 0, 0, true},
        {"strip at the left", 0, 1, 1, false},
        {"strip at the right, reversed", 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        param.MachineSettings.WhiteForwardFlag = c.reversed;
        param.MachineSettings.Strip = c.strip;
        param.MachineSettings.StripPos = c.stripPos;
        task.CutEnabled = c.cut;
        task.CutLastLine = 29;
        task.CutFirstByte = 3;
        task.CutLastByte = 36;
        const int32_t window = c.cut ? 3 : -1, windowEnd = c.cut ? 36 : -1;
        for (const int64_t run : {int64_t{1}, int64_t{2 * 120 + 1}, int64_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", runs of " + std::to_string(run) + " bytes");
            auto loader = Open(path, 7, 0, 1);
            auto whole = Open(copy, 7, 0, 1);
            loader->MeasuredRunBytes = run;
            loader->QueueBlankLines(1, 0);
            whole->QueueBlankLines(1, 0);
            bool narrowed = false;
            for (int pass = 0; pass < 6; ++pass) {
                loader->ReadPassLines(7, 0);
                for (int t = 0; t < 7; ++t) {
                    const int line = c.reversed ? 29 - (pass * 7 + t) : pass * 7 + t;
                    const std::vector<uint8_t> blank(120, 0);
                    const uint8_t* want =
                        line >= 0 && line < 30 ? file.data() + kRipHeaderBytes + line * 120 : blank.data();
                    EXPECT_EQ(std::memcmp(loader->LastReadLine(t), want, 120), 0)
                        << "pass " << pass << ", line " << t;
                }
                whole->MeasureBlankMargins(loader->LastReadLine(0), 7 * 120, false, window, windowEnd);
                const MarginEntry got = loader->MarginQueue().back(), want = whole->MarginQueue().back();
                EXPECT_EQ(got.Lead, want.Lead) << "pass " << pass;
                EXPECT_EQ(got.Trail, want.Trail) << "pass " << pass;
                EXPECT_EQ(got.Width, want.Width) << "pass " << pass;
                narrowed = narrowed || (want.Lead > 0 && want.Lead < want.Width) ||
                           (want.Trail > 0 && want.Trail < want.Width);
            }
            EXPECT_TRUE(narrowed);
        }
    }
}

TEST_F(LoaderTest, OversizedRequestsAndSkipsChangeNothing) {
    auto loader = Open(Raster({.Colours = 1, .Width = 32, .Lines = 100}), 10);
    EXPECT_EQ(loader->ReadPassLines(loader->BufferLines + 1, 0), 0);
    EXPECT_EQ(loader->SkipPassLines(loader->BufferLines + 1, 0), 0);
    EXPECT_EQ(loader->ReadPassLines(-1, 0), 0);
    EXPECT_EQ(loader->LinePosition, 0);
    EXPECT_EQ(loader->SkipPassLines(5, 0), 5);
    loader->ReadPassLines(2, 0);
    EXPECT_EQ(LinesRead(*loader, 2), Lines(5, 6));
    loader.reset();

    // With copies a skip wraps at the copy period of lines and gap.
    task.VerticalCopies = 2;
    task.PrintYResolution = 76;
    param.MachineSettings.TaskGap = 1; // 3 lines
    auto looped =
        Open(Raster({.Colours = 1, .Width = 32, .Lines = 8}, loadertest::NumberedLines(), "l.prn"), 10);
    EXPECT_EQ(looped->SkipPassLines(10, 0), 10);
    EXPECT_EQ(looped->CopyIndex, 1);
    EXPECT_EQ(looped->LinePosition, 10);
    EXPECT_EQ(looped->SkipPassLines(3, 0), 3);
    EXPECT_EQ(looped->CopyIndex, 2);
    EXPECT_EQ(looped->LinePosition, 2);
    looped->ReadPassLines(2, 0);
    EXPECT_EQ(LinesRead(*looped, 2), Lines(2, 3));
}
