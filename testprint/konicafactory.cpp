/*
 * Maps the Konica test codes to their print geometry and pattern classes. KonicaLikeRow looks a
 * code up in a fixed table and joins the geometry to the creator it is given; the factory's own
 * rows are built that way once and handed to the base class.
 */
#include "testprint/konicafactory.h"

#include "testprint/konicachecks.h"
#include "testprint/konicahori.h"
#include "testprint/konicavert.h"
#include "testprint/levelplan.h"

namespace testprint {

namespace {

// Filled by calls during static initialisation. KonicaLikeRow can run that early because its
// geometry table is constexpr and needs no set-up of its own.
const TestCodeRow kKonicaRows[] = {
    KonicaLikeRow(code::kHoriAlign, &Create<CKonicaTestHori>),
    KonicaLikeRow(code::kHoriCheck, &Create<CKonicaHoriSmartTest>),
    KonicaLikeRow(code::kVertArrange, &Create<CKonicaVertTest>),
    KonicaLikeRow(code::kNozzleCheck, &Create<CKonicaJetHoleTest>),
    KonicaLikeRow(code::kSkew, &Create<CKonicaLeanCheck>),
    KonicaLikeRow(code::kVertCorrection, &Create<CKonicaVertCorrectTest>),
    KonicaLikeRow(code::kBidiEffect, &Create<CKonicaTestBidiEffect>),
};

} // namespace

TestCodeRow KonicaLikeRow(TestPrintCode code, PatternCreator create) {
    constexpr auto kJob = XResolutionFrom::Job;
    constexpr auto kCali = XResolutionFrom::Calibration;
    struct Geometry {
        TestPrintCode code;
        std::int32_t lines, baseWidth;
        XResolutionFrom x;
        std::int32_t direction;
        ResolutionIndexFrom resolution;
    };
    // Only the skew row has direction 1, and only the vertical correction takes its resolution
    // index from the setting.
    static constexpr Geometry kGeometry[] = {
        {code::kHoriAlign, 2048, 800, kJob, 0, ResolutionIndexFrom::Zero},
        {code::kHoriCheck, 1024, 960, kJob, 0, ResolutionIndexFrom::Zero},
        {code::kVertArrange, 1024, 1200, kCali, 0, ResolutionIndexFrom::Zero},
        {code::kNozzleCheck, 2048, 650, kCali, 0, ResolutionIndexFrom::Zero},
        {code::kSkew, 1536, 800, kCali, 1, ResolutionIndexFrom::Zero},
        {code::kVertCorrection, 1536, 650, kJob, 0, ResolutionIndexFrom::Setting},
        {code::kBidiEffect, 1024, 800, kJob, 0, ResolutionIndexFrom::Zero},
    };
    for (const Geometry& g : kGeometry)
        if (g.code == code)
            return {g.code,       g.lines, g.baseWidth, g.x, g.direction, PassIndexFrom::One,
                    g.resolution, create,  nullptr};
    // The creator is null here, so test the code for -1 before using the row.
    return {-1, 0, 0, kCali, 0, PassIndexFrom::One, ResolutionIndexFrom::Zero, nullptr, nullptr};
}

CKonicaTestFactroty::CKonicaTestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kKonicaRows, std::move(param)) {}

} // namespace testprint
