#pragma once

// The families whose horizontal alignment measures every head by its label ("K,0", "W2,5"): two-bit
// (grey-level heads), white-colour-varnish, row-cross and KM1024. Each is a table of its test codes.

#include "testprint/testfactory.h"

namespace testprint {

class CTwoBitTestFactroty : public CTestFactroryBase {
public:
    explicit CTwoBitTestFactroty(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

class CWCVTestFactroty : public CTestFactroryBase {
public:
    explicit CWCVTestFactroty(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

class CRowCrossTestFactrory : public CTestFactroryBase {
public:
    explicit CRowCrossTestFactrory(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

class CKM1024TestFactroty : public CTestFactroryBase {
public:
    explicit CKM1024TestFactroty(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
