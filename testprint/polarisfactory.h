#pragma once

// The Polaris family: machines with "Polaris512" heads. Besides the calibration patterns it owns the
// Y-motor calibration print (code 16), which the X-Y motor calibration starts through it whatever the
// head type.

#include "testprint/testfactory.h"

namespace testprint {

class CPolarisTestFactory : public CTestFactroryBase {
public:
    explicit CPolarisTestFactory(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
