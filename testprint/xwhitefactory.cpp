#include "testprint/xwhitefactory.h"

#include "testprint/konicavert.h"
#include "testprint/vqfactory.h"
#include "testprint/xwhitehori.h"

namespace testprint {

namespace {

// The horizontal check, the vertical test, the nozzle check, the skew check and the bidirectional test
// of this family come later: their codes are accepted and print nothing yet.
const TestCodeRow kExtraWhiteRows[] = {
    GenericLikeRow(code::kHoriAlign, PassIndexFrom::One, &Create<CxWhiteTestHori>),
    GenericLikeRow(code::kHoriCheck, PassIndexFrom::One, nullptr),
    GenericLikeRow(code::kVertArrange, PassIndexFrom::Zero, nullptr),
    GenericLikeRow(code::kNozzleCheck, PassIndexFrom::Zero, nullptr),
    GenericLikeRow(code::kSkew, PassIndexFrom::Zero, nullptr),
    {code::kVertCorrection, 1536, 650, XResolutionFrom::Job, 0, PassIndexFrom::One,
     ResolutionIndexFrom::Setting, &Create<CKonicaVertCorrectTest>, nullptr},
    GenericLikeRow(code::kBidiEffect, PassIndexFrom::One, nullptr),
};

} // namespace

CxWhiteHeadHoriArray::CxWhiteHeadHoriArray(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kExtraWhiteRows, std::move(param)) {}

} // namespace testprint
