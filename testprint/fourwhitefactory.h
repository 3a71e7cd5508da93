#pragma once

// The four-white family: the generic geometry with its own total-pass entry and patterns.

#include "testprint/testfactory.h"

namespace testprint {

class CFourWhiteTestFactroty : public CTestFactroryBase {
public:
    explicit CFourWhiteTestFactroty(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
