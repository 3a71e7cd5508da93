#pragma once

// The extra-white family: layouts whose white channels count among all channels and whose white heads
// stand in line with the colour heads. The generic geometry, total-pass entry 0 for the head figures
// (codes 5, 6, 9) and 1 for the others, and the Konica vertical correction for code 10.

#include "testprint/testfactory.h"

namespace testprint {

class CxWhiteHeadHoriArray : public CTestFactroryBase {
public:
    explicit CxWhiteHeadHoriArray(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
