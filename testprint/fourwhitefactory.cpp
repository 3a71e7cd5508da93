#include "testprint/fourwhitefactory.h"

#include "testprint/fourwhitehori.h"
#include "testprint/vqfactory.h"

namespace testprint {

namespace {

// The patterns of codes 1, 5, 6, 9 and 14 are not part of this family yet: those codes are accepted and
// print nothing.
const TestCodeRow kFourWhiteRows[] = {
    GenericLikeRow(code::kHoriAlign, PassIndexFrom::One, &Create<CFourWhiteTestHori>),
    GenericLikeRow(code::kHoriCheck, PassIndexFrom::One, nullptr),
    GenericLikeRow(code::kVertArrange, PassIndexFrom::One, nullptr),
    GenericLikeRow(code::kNozzleCheck, PassIndexFrom::One, nullptr),
    GenericLikeRow(code::kSkew, PassIndexFrom::One, nullptr),
    GenericLikeRow(code::kBidiEffect, PassIndexFrom::One, nullptr),
};

} // namespace

CFourWhiteTestFactroty::CFourWhiteTestFactroty(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kFourWhiteRows, std::move(param)) {}

} // namespace testprint
