#pragma once

// An engine whose pass loops do nothing: for tests and benchmarks of what a job prepares before its
// passes (masks, packer views).

#include "engine/print.h"

namespace testsupport {

class IdleEngine : public engine::CPrint {
public:
    using CPrint::CPrint;
    bool RunPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPasses(std::int32_t&, std::int32_t&) override { return true; }
    bool RunCoverPassesAlt(std::int32_t&, std::int32_t&) override { return true; }
    int GetPassCount() override { return Passes(); }
};

} // namespace testsupport
