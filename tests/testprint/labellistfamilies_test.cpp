// The label-list families (two-bit, white-colour-varnish, row-cross, KM1024): the codes each accepts and
// the task each code gets.

#include "tests/testprint/testprint_fixture.h"

#include "testprint/labellistfamilies.h"

#include <memory>
#include <vector>

namespace {

using testprint::CTestFactroryBase;

// The three tests share one function-pointer type for building a factory, so a family is just a
// value in a table or a loop. A new factory is made from the fixture's param for each code or row,
// so no task or scale set by one case reaches the next.
class LabelListFamilyTest : public testsupport::TestPrintTest {};

using Make = std::unique_ptr<CTestFactroryBase> (*)(std::shared_ptr<PrintParam>);
// Wrapping each constructor in a function of the same signature lets its address be stored as a
// Make, which a constructor itself does not allow.
template <class F> std::unique_ptr<CTestFactroryBase> MakeFamily(std::shared_ptr<PrintParam> p) {
    return std::make_unique<F>(std::move(p));
}
constexpr Make twoBit = &MakeFamily<testprint::CTwoBitTestFactroty>;
constexpr Make wcv = &MakeFamily<testprint::CWCVTestFactroty>;
constexpr Make rowCross = &MakeFamily<testprint::CRowCrossTestFactrory>;
constexpr Make km = &MakeFamily<testprint::CKM1024TestFactroty>;

struct Family {
    const char* name;
    Make make;
    std::vector<int> accepted;
    std::vector<int> printing; // codes whose pattern exists
};

TEST_F(LabelListFamilyTest, EachFamilyAcceptsItsCodes) {
    const Family families[] = {
        {"two-bit", twoBit, {0, 1, 6, 14}, {0}},
        {"wcv", wcv, {0, 1, 2, 3, 4, 5, 6, 14}, {0, 2, 3, 4}},
        {"row-cross", rowCross, {0, 1, 5, 6, 9, 14}, {0, 1, 5, 6, 9, 14}},
        {"km1024", km, {0}, {0}},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        std::vector<int> accepted, printing;
        // The range starts below zero and runs past 14, the highest code listed, so a wrongly
        // accepted neighbour shows up as an extra entry. Codes are collected in ascending order,
        // so the expected lists must be ascending too.
        for (int code = -1; code <= 20; ++code) {
            auto factory = f.make(param);
            if (!factory->Accepts(code))
                continue;
            accepted.push_back(code);
            // RowOf is dereferenced unchecked, hence only after Accepts has passed. An accepted
            // code may still have an empty create: two-bit takes 0, 1, 6 and 14, but only 0 counts
            // as printing.
            if (factory->RowOf(code)->create)
                printing.push_back(code);
        }
        EXPECT_EQ(accepted, f.accepted);
        EXPECT_EQ(printing, f.printing);
    }
}

TEST_F(LabelListFamilyTest, TheTablesShapeEachCode) {
    struct Case {
        const char* what;
        Make make;
        // These are the inputs: the code and the job's values put on the factory. The fields below
        // are the expected results. Two-bit code 6, for example, is given 1440 and 3 but expects
        // 720, total pass 0 and scale 1.0.
        int code, xres, totalPass;
        std::int32_t lines, bytes, taskX, direction, taskTotalPass;
        double scale;
    } cases[] = {
        {"two-bit 0 at twice Cali", twoBit, 0, 1440, 3, 2048, 1600, 1440, 0, 1, 2.0},
        {"two-bit 6 ignores the job", twoBit, 6, 1440, 3, 1024, 650, 720, 0, 0, 1.0},
        {"two-bit 14", twoBit, 14, 720, -1, 1024, 800, 720, 0, 1, 1.0},
        {"wcv 4 generic check", wcv, 4, 1440, 2, 512, 650, 720, 0, 2, 1.0},
        {"wcv 3 job -1", wcv, 3, 720, -1, 512, 500, 720, 0, 0, 1.0},
        {"wcv 6 at Cali", wcv, 6, 1440, 2, 2048, 650, 720, 0, 1, 1.0},
        {"wcv 1", wcv, 1, 1440, 2, 1024, 1920, 1440, 0, 1, 2.0},
        {"row-cross 0", rowCross, 0, 1440, 3, 2048, 1600, 1440, 0, 1, 2.0},
        {"row-cross 5", rowCross, 5, 1440, 3, 1024, 1200, 720, 0, 1, 1.0},
        {"row-cross 6", rowCross, 6, 1440, 3, 1024, 650, 720, 0, 0, 1.0},
        {"row-cross 9 one way", rowCross, 9, 1440, 3, 512, 800, 720, 1, 0, 1.0},
        {"km1024 0", km, 0, 1440, 3, 2048, 1600, 1440, 0, 1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = c.make(param);
        // The job's values go in before PrepareTask, so they are in place when the task is filled.
        f->m_nXResolution = c.xres;
        f->m_nTotalPassIndex = c.totalPass;
        f->PrepareTask(c.code, 1);
        const TaskRecord& t = f->m_Task;
        EXPECT_EQ(t.LineCount, c.lines);
        EXPECT_EQ(t.BytesPerLine, c.bytes);
        // One byte holds eight dots, so 1600 bytes a line mean 12800 pixels.
        EXPECT_EQ(t.PixelWidth, 8 * c.bytes);
        EXPECT_EQ(t.PrintXResolution, c.taskX);
        EXPECT_EQ(t.PrintYResolution, 360);
        EXPECT_EQ(t.DirectionIndex, c.direction);
        EXPECT_EQ(t.TotalPassIndex, c.taskTotalPass);
        EXPECT_EQ(t.ResolutionIndex, 0);
        EXPECT_DOUBLE_EQ(f->m_dScale, c.scale);
    }
}

// Codes outside a family leave the task and the scale alone and print nothing.
TEST_F(LabelListFamilyTest, OtherCodesLeaveTheTaskAlone) {
    for (Make make : {twoBit, wcv, rowCross, km}) {
        auto f = make(param);
        f->m_nXResolution = 1440;
        // No row of the table above expects 77 lines or a scale of 3.0, so a task filled by
        // mistake cannot pass as untouched.
        f->m_Task.LineCount = 77;
        f->m_dScale = 3.0;
        // Code 10 is in none of the four accepted lists.
        f->SetupTestTask(10);
        EXPECT_EQ(f->m_Task.LineCount, 77);
        EXPECT_DOUBLE_EQ(f->m_dScale, 3.0);
        EXPECT_EQ(f->CreatePattern(10), nullptr);
    }
}

} // namespace
