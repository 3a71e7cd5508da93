#pragma once

// The vertical-offset family: head layouts whose colour rows are staggered along the feed by the
// per-head VerOffset list. The patterns print the level channels and the offset channels in separate
// passes.

#include "testprint/testfactory.h"

namespace testprint {

// Code 9's width: 900 bytes for the white-colour-varnish rows of twelve channels, eight of them white;
// 800 otherwise (both times the X scale, which is 1 for code 9).
std::int32_t VerOffsetSkewWidth(const PrintParam& param, const TaskRecord& task);

class CVerOffsetTestFactroty : public CTestFactroryBase {
public:
    explicit CVerOffsetTestFactroty(std::shared_ptr<const PrintParam> param = PrintParamSnapshot());
};

} // namespace testprint
