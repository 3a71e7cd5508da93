#pragma once

// The eight-colour family's feed-step patterns, the shared step patterns with this family's layouts:
// the vernier in K, C and M one after the other (CEightColorStepTest, code 2), the joining blocks of
// every colour channel (CEightColorStepSmartTest, code 3) and the staircase of short lines with the
// feather boost and the split modes (CEightColorStepCheck, codes 4 and 15).

#include "testprint/stepset.h"

namespace testprint {

class CEightColorStepTest : public StepVernierPattern {
public:
    explicit CEightColorStepTest(const PatternContext& context);
};

class CEightColorStepSmartTest : public StepBlocksPattern {
public:
    explicit CEightColorStepSmartTest(const PatternContext& context);
};

class CEightColorStepCheck : public StepCheckPattern {
public:
    explicit CEightColorStepCheck(const PatternContext& context);
};

} // namespace testprint
