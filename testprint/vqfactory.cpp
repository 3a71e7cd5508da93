/*
 * Ties the test codes of the generic family to their task geometry, their line width and the
 * function that creates the pattern. The factory hands the finished table to its base class. Rows
 * come either as literals or from GenericLikeRow, which other families can call with their own
 * total-pass index and creator. A row with base width 0 names a width function instead, and those
 * functions derive the width from the media through MediaBytes.
 */
#include "testprint/vqfactory.h"

#include "testprint/vqhori.h"
#include "testprint/vqlevel.h"
#include "testprint/vqstep.h"
#include "testprint/vqvert.h"

#include <cmath>

namespace testprint {

namespace {

// Converts millimetres to inches, dots and then bytes, dropping a partial byte: 100 mm at 720 dpi
// is 2834.6 dots, or 354.3 bytes, and gives 354.
std::int32_t MediaBytes(double mm, const PrintParam& param) {
    return static_cast<std::int32_t>(std::trunc(mm / 25.4 * param.MachineSettings.CaliResolutionX * 0.125));
}

const TestCodeRow kGenericRows[] = {
    GenericLikeRow(code::kHoriAlign, PassIndexFrom::Zero, &Create<CVqTestHori>),
    GenericLikeRow(code::kHoriCheck, PassIndexFrom::Zero, &Create<CVqHoriSmartTest>),
    {code::kFeedStep, 2048, 700, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepTest>, nullptr},
    {code::kFeedStepShort, 512, 500, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepSmartTest>, nullptr},
    {code::kFeedStepCheck, 1024, 650, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepCheck>, nullptr},
    GenericLikeRow(code::kVertArrange, PassIndexFrom::Zero, &Create<CVqVertTest>),
    GenericLikeRow(code::kNozzleCheck, PassIndexFrom::Zero, &Create<CVqJetHoleTest>),
    {code::kPlatformLevel, 512, 0, kCali, 0, PassIndexFrom::Zero, kZero, &Create<CVqLevelTest>,
     &PlatformLevelWidth},
    GenericLikeRow(code::kSkew, PassIndexFrom::Zero, &Create<VqLeanCheck>),
    GenericLikeRow(code::kBidiEffect, PassIndexFrom::Zero, &Create<CVqTestBidiEffect>),
    {code::kFeedStepFull, 512, 0, kCali, 0, PassIndexFrom::Job, kZero, &Create<CVqStepFullCheck>,
     &FullCheckWidth},
    {code::kFeedStepWholeTable, 1024, 650, kCali, 0, PassIndexFrom::Zero, kZero, &Create<CVqStepWholeFlat>,
     nullptr},
    {code::kSpecial, 1024, 0, kCali, 0, PassIndexFrom::Zero, kZero, &Create<CVqTestSpecial01>, &SpecialWidth},
};

} // namespace

TestCodeRow GenericLikeRow(TestPrintCode code, PassIndexFrom totalPass, PatternCreator create) {
    struct Geometry {
        TestPrintCode code;
        std::int32_t lines, baseWidth;
        XResolutionFrom x;
        std::int32_t direction;
    };
    static constexpr Geometry kGeometry[] = {
        {code::kHoriAlign, 960, 800, kJob, 0},      {code::kHoriCheck, 512, 960, kJob, 0},
        {code::kVertArrange, 1536, 1200, kCali, 0}, {code::kNozzleCheck, 1024, 650, kCali, 0},
        {code::kSkew, 512, 800, kCali, 1},          {code::kBidiEffect, 1280, 800, kJob, 0},
    };
    // A code missing from the geometry table falls through to a row with code -1 and a null
    // creator, so callers have to check the code before they use the row.
    for (const Geometry& g : kGeometry)
        if (g.code == code)
            return {g.code, g.lines, g.baseWidth, g.x, g.direction, totalPass, kZero, create, nullptr};
    return {-1, 0, 0, kCali, 0, totalPass, kZero, nullptr, nullptr};
}

std::int32_t PlatformLevelWidth(const PrintParam& param, const TaskRecord&) {
    const auto& m = param.MachineSettings;
    return MediaBytes(m.MaxPrintWidth - 100 - m.OriginPos, param);
}

// The bit factor is applied after truncation, which keeps the width a whole multiple of the
// one-bit width: 354 bytes at 2 bits give 708. GreyBits 0 and 1 leave it unchanged.
std::int32_t FullCheckWidth(const PrintParam& param, const TaskRecord& task) {
    const std::int32_t m = SpecialWidth(param, task);
    return task.GreyBits >= 2 ? m * task.GreyBits : m;
}

// Leaves the bits per pixel out: FullCheckWidth multiplies the result itself, and CVqTestSpecial01
// does so in its constructor. A factor added here would count twice.
std::int32_t SpecialWidth(const PrintParam& param, const TaskRecord&) {
    return MediaBytes(param.MachineSettings.MaxPrintWidth - 300.0, param);
}

CVqTestFactrory::CVqTestFactrory(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kGenericRows, std::move(param)) {}

} // namespace testprint
