#pragma once

// The Konica family: heads standing on one or more head levels, the geometry of its seven test codes.

#include "testprint/testfactory.h"

namespace testprint {

// The Konica geometry of codes 0, 1, 5, 6, 9, 10 and 14 with a pattern of the caller's; other families
// on these heads reuse it. Any other code gives a row with code -1.
TestCodeRow KonicaLikeRow(TestPrintCode code, PatternCreator create);

class CKonicaTestFactroty : public CTestFactroryBase {
public:
    explicit CKonicaTestFactroty(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
