#pragma once

// The eight-colour family: heads arranged in head levels. The only family that answers both the
// vertical correction (code 10) and the step full check (code 15), which prints as the step check.

#include "testprint/testfactory.h"

namespace testprint {

class CEightColorTestFactrory : public CTestFactroryBase {
public:
    explicit CEightColorTestFactrory(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
