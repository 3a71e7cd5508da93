// The Konica and four-white families: the task each table makes of each code.

#include "tests/testprint/testprint_fixture.h"

#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/konicavert.h"
#include "testprint/xwhitefactory.h"

namespace {

using testsupport::TestPrintTest;

// One row of a family's table: the first three fields go into the factory, the rest are what its
// task must then hold. A row that leaves off `totalPass` expects entry 1.
struct Expected {
    int code, xres, speed;
    std::int32_t lines, bytes, taskX, direction, resolution, taskSpeed;
    std::int32_t totalPass = 1;
};

// Prepares each case on a factory of its own, so the scale and task of one row can't carry over
// into the next. The settings in `param` are shared by all rows, so a test sets them before the
// call.
template <class Factory>
void ExpectTasks(const std::shared_ptr<PrintParam>& param, std::initializer_list<Expected> cases) {
    for (const Expected& c : cases) {
        Factory f(param);
        // An `xres` of -1 stands for a job without a resolution, and the rows that use it expect
        // 720. A speed of -1 leaves the choice to the machine's Speed setting.
        f.m_nXResolution = c.xres;
        f.m_nSpeedIndex = c.speed;
        f.m_nTotalPassIndex = 3; // never taken: the families use fixed entries
        f.PrepareTask(c.code, 1);
        const TaskRecord& t = f.m_Task;
        // The checks are shared by all rows and families, so the code in the trace is what tells
        // which row failed.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(t.LineCount, c.lines);
        EXPECT_EQ(t.BytesPerLine, c.bytes);
        EXPECT_EQ(t.PrintXResolution, c.taskX);
        // The scale is tied to the X resolution the task ends up with, not the one asked for: 1440
        // gives 2, 1080 gives 1.5, and a code held at 720 gives 1 even when the job asks for 1440.
        EXPECT_DOUBLE_EQ(f.m_dScale, static_cast<double>(c.taskX) / 720);
        EXPECT_EQ(t.PrintYResolution, 360);
        EXPECT_EQ(t.DirectionIndex, c.direction);
        EXPECT_EQ(t.ResolutionIndex, c.resolution);
        EXPECT_EQ(t.TotalPassIndex, c.totalPass);
        EXPECT_EQ(t.SpeedIndex, c.taskSpeed);
    }
}

// Probes the codes from -1 to 20 in rising order, so the expected list has to be sorted. The range
// reaches past both ends of the tables, which also catches a code accepted by mistake there.
template <class Factory> std::vector<int> Accepted(const std::shared_ptr<PrintParam>& param) {
    Factory f(param);
    std::vector<int> accepted;
    for (int code = -1; code <= 20; ++code)
        if (f.Accepts(code))
            accepted.push_back(code);
    return accepted;
}

TEST_F(TestPrintTest, KonicaTableShapesEachCode) {
    // Entry 2 differs from the 0 that the other codes expect, so only a code that really takes the
    // setting can show it.
    param->MachineSettings.Resolution = 2;
    // Rows with speed -1 must come out as 4, while the row that gives 2 must keep it.
    param->MachineSettings.Speed = 4;
    EXPECT_EQ(Accepted<testprint::CKonicaTestFactroty>(param), (std::vector<int>{0, 1, 5, 6, 9, 10, 14}));
    ExpectTasks<testprint::CKonicaTestFactroty>(
        param, {
                   {0, 1440, -1, 2048, 1600, 1440, 0, 0, 4}, // twice CaliResolutionX: scale 2
                   {1, -1, 2, 1024, 960, 720, 0, 0, 2},      // no job resolution; a given speed stays
                   {5, 1440, -1, 1024, 1200, 720, 0, 0, 4},
                   {6, 1440, -1, 2048, 650, 720, 0, 0, 4},    // always CaliResolutionX, scale 1
                   {9, 1440, -1, 1536, 800, 720, 1, 0, 4},    // the only code printed one way
                   {10, 1440, -1, 1536, 1300, 1440, 0, 2, 4}, // the selected Resolution entry
                   {14, 1080, -1, 1024, 1200, 1080, 0, 0, 4},
               });
}

TEST_F(TestPrintTest, FourWhiteTableShapesEachCode) {
    // No row here expects entry 2: without code 10 in the table, each task must stay on entry 0
    // whatever the setting says.
    param->MachineSettings.Resolution = 2;
    EXPECT_EQ(Accepted<testprint::CFourWhiteTestFactroty>(param), (std::vector<int>{0, 1, 5, 6, 9, 14}));
    ExpectTasks<testprint::CFourWhiteTestFactroty>(param, {
                                                              {0, 1440, 1, 960, 1600, 1440, 0, 0, 1},
                                                              {1, -1, 1, 512, 960, 720, 0, 0, 1},
                                                              {5, 1440, 1, 1536, 1200, 720, 0, 0, 1},
                                                              {6, 1440, 1, 1024, 650, 720, 0, 0, 1},
                                                              {9, 1440, 1, 512, 800, 720, 1, 0, 1},
                                                              {14, 1440, 1, 1280, 1600, 1440, 0, 0, 1},
                                                          });
}

// The rows for the codes shared with the four-white table have the same sizes, and code 10 has the
// Konica size of 1536 lines by 1300 bytes. What sets the head figures apart is the last value,
// total-pass entry 0.
TEST_F(TestPrintTest, ExtraWhiteTableShapesEachCode) {
    param->MachineSettings.Resolution = 2;
    EXPECT_EQ(Accepted<testprint::CxWhiteHeadHoriArray>(param), (std::vector<int>{0, 1, 5, 6, 9, 10, 14}));
    // The head figures (5, 6, 9) take total-pass entry 0 and CaliResolutionX; the vertical correction
    // the job's X resolution and the Resolution entry.
    ExpectTasks<testprint::CxWhiteHeadHoriArray>(param, {
                                                            {0, 1440, 1, 960, 1600, 1440, 0, 0, 1},
                                                            {1, -1, 1, 512, 960, 720, 0, 0, 1},
                                                            {5, 1440, 1, 1536, 1200, 720, 0, 0, 1, 0},
                                                            {6, 1440, 1, 1024, 650, 720, 0, 0, 1, 0},
                                                            {9, 1440, 1, 512, 800, 720, 1, 0, 1, 0},
                                                            {10, 1440, 1, 1536, 1300, 1440, 0, 2, 1},
                                                            {14, 1440, 1, 1280, 1600, 1440, 0, 0, 1},
                                                        });
    // Code 10 prints the Konica vertical correction.
    testprint::CxWhiteHeadHoriArray f(param);
    f.PrepareTask(testprint::code::kVertCorrection, 1);
    // The cast also yields null when no pattern is made, so this one check covers both a missing
    // pattern and one of another type. The temporary pointer lives until the end of the statement.
    EXPECT_NE(dynamic_cast<testprint::CKonicaVertCorrectTest*>(f.CreatePattern(10).get()), nullptr);
}

TEST_F(TestPrintTest, CodesOutsideTheTablesLeaveTheTaskAndPrintNothing) {
    // These codes are in none of the three accepted lists. Code 10 is left out because two of the
    // families take it.
    for (int code : {2, 3, 4, 7, 8, 15, 18}) {
        SCOPED_TRACE(code);
        testprint::CKonicaTestFactroty konica(param);
        // 77 is a line count no table gives, so finding it again shows that the setup wrote
        // nothing there.
        konica.m_Task.LineCount = 77;
        konica.SetupTestTask(code);
        EXPECT_EQ(konica.m_Task.LineCount, 77);
        EXPECT_DOUBLE_EQ(konica.m_dScale, 1.0);
        EXPECT_EQ(konica.CreatePattern(code), nullptr);
        testprint::CFourWhiteTestFactroty white(param);
        white.m_Task.LineCount = 77;
        white.SetupTestTask(code);
        EXPECT_EQ(white.m_Task.LineCount, 77);
        EXPECT_EQ(white.CreatePattern(code), nullptr);
        testprint::CxWhiteHeadHoriArray extra(param);
        extra.m_Task.LineCount = 77;
        extra.SetupTestTask(code);
        EXPECT_EQ(extra.m_Task.LineCount, 77);
        EXPECT_EQ(extra.CreatePattern(code), nullptr);
    }
    testprint::CFourWhiteTestFactroty white(param);
    white.m_Task.LineCount = 77;
    // Setup is called directly, without `PrepareTask`, so the marker can only be changed by the
    // table itself.
    white.SetupTestTask(10); // Konica's vertical correction is not a four-white code
    EXPECT_EQ(white.m_Task.LineCount, 77);
}

} // namespace
