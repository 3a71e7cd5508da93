#pragma once

// The generic family: the test codes of the plain head layouts, their task geometry and patterns.

#include "testprint/testfactory.h"

namespace testprint {

// The row the generic family gives codes 0, 1, 5, 6, 9 and 14; the four-white, extra-white and
// vertical-offset families use the same geometry with a total-pass index and patterns of their own.
// Any other code gives a row with code -1.
TestCodeRow GenericLikeRow(TestPrintCode code, PassIndexFrom totalPass, PatternCreator create);

// The widths that follow from the media (bytes per line at CaliResolutionX): code 8 from the origin to
// 100 mm short of MaxPrintWidth, codes 15 and 18 to 300 mm short of it (code 15 times the task's bits per
// pixel from 2 on).
std::int32_t PlatformLevelWidth(const PrintParam& param, const TaskRecord& task);
std::int32_t FullCheckWidth(const PrintParam& param, const TaskRecord& task);
std::int32_t SpecialWidth(const PrintParam& param, const TaskRecord& task);

class CVqTestFactrory : public CTestFactroryBase {
public:
    explicit CVqTestFactrory(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
