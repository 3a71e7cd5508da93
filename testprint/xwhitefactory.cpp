/*
 * Ties seven test codes to the pattern classes that draw them and hands that table, with the print
 * parameters, to the base factory at construction.
 */
#include "testprint/xwhitefactory.h"

#include "testprint/konicavert.h"
#include "testprint/vqfactory.h"
#include "testprint/xwhitechecks.h"
#include "testprint/xwhitehori.h"

namespace testprint {

namespace {

// The vertical correction is spelled out field by field, so a change to GenericLikeRow does not
// reach it. The table is static and outlives a factory made at run time.
const TestCodeRow kExtraWhiteRows[] = {
    GenericLikeRow(code::kHoriAlign, PassIndexFrom::One, &Create<CxWhiteTestHori>),
    GenericLikeRow(code::kHoriCheck, PassIndexFrom::One, &Create<CxWhiteSmartTest>),
    GenericLikeRow(code::kVertArrange, PassIndexFrom::Zero, &Create<CxWhiteVertTest>),
    GenericLikeRow(code::kNozzleCheck, PassIndexFrom::Zero, &Create<CxWhiteHeadJetHoleTest>),
    GenericLikeRow(code::kSkew, PassIndexFrom::Zero, &Create<CxWhiteLeanCheck>),
    {code::kVertCorrection, 1536, 650, XResolutionFrom::Job, 0, PassIndexFrom::One,
     ResolutionIndexFrom::Setting, &Create<CKonicaVertCorrectTest>, nullptr},
    GenericLikeRow(code::kBidiEffect, PassIndexFrom::One, &Create<CxWhiteTestBidiEffect>),
};

} // namespace

CxWhiteHeadHoriArray::CxWhiteHeadHoriArray(std::shared_ptr<const PrintParam> param)
    : CTestFactroryBase(kExtraWhiteRows, std::move(param)) {}

} // namespace testprint
