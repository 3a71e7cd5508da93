#pragma once

// The eight-colour family's patterns along the feed. CEightColorVertTest (code 5), the vertical
// head-arrangement test: in its first pass every channel prints the block figure; after an empty pass
// that feeds the media past it, every channel prints one solid block per head level, narrowed on every
// second level, so that the level boundaries show. CEightColorVertCorrectTest (code 10), the vertical
// correction, is the one vertical-correction class with this family's configuration: pass p measures
// channel p + 1 beside channel 0's ruler.

#include "testprint/konicavert.h"
#include "testprint/testprintbase.h"

namespace testprint {

class CEightColorVertTest : public CTestPrintBase {
public:
    explicit CEightColorVertTest(const PatternContext& context);
    void DrawChannel(int pass, int channel) override;
    std::int32_t GetPassFeed(int pass) override;
};

extern const VertCorrectConfig kEightColorVertCorrect;

class CEightColorVertCorrectTest : public CKonicaVertCorrectTest {
public:
    explicit CEightColorVertCorrectTest(const PatternContext& context);
};

} // namespace testprint
