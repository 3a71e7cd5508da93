#pragma once

// The generic family's patterns as RunTestPrint makes them, drawn without a device.

#include "tests/testprint/family_fixture.h"

#include "testprint/passsnapshot.h"
#include "testprint/vqfactory.h"

#include <memory>
#include <vector>

namespace testsupport {

class GenericFamilyTest : public FamilyPatternTest<testprint::CVqTestFactrory> {
protected:
    std::unique_ptr<testprint::CVqTestFactrory> Family() {
        return std::make_unique<testprint::CVqTestFactrory>(param);
    }
    // A test print of the family on the recording machine.
    bool RunFamily(testprint::TestPrintCode code, std::int32_t totalPass = -1) {
        auto f = Family();
        f->m_Options.parts = SenderParts();
        f->m_Options.pacing = false;
        return f->RunTestPrint(hooks, code, totalPass, -1, 720, 1);
    }
};

} // namespace testsupport
