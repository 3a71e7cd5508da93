#pragma once

// The white-colour-varnish family's vertical (head arrangement) test (code 5): on the first pass every
// channel prints labelled line blocks on head groups 0 and 1 beside those of the K channel, from which
// the operator judges each head's position along the feed; on the second every channel prints one solid
// column over all its pass rows, the white and varnish rows under the colour columns.

#include "testprint/testprintbase.h"

#include <cstdint>

namespace testprint {

class CWCVVertTest : public CTestPrintBase {
public:
    explicit CWCVVertTest(const PatternContext& context);
    void PlanPasses() override;
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;

    void DrawVertBlocksWcv(int channel);
    void DrawSolidColumn(int channel);
};

} // namespace testprint
