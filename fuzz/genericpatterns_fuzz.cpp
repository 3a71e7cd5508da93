// The generic family's patterns on any settings the files can hold: head layouts, pass lists of any text,
// feather line lists and step selections, split and boost modes, bed sizes and resolutions. A pattern is
// made or refused with a message; a made one gives its feeds, and where its rows stay small it is laid
// out and drawn (first, second and last pass) without a dot beside the image part of any row.

#include "params/printparam.h"
#include "platform/messagebox.h"
#include "tasks/taskrecord.h"
#include "testprint/testprintbase.h"
#include "testprint/vqfactory.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/patternsettings.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

const testprint::TestPrintCode kCodes[] = {2, 3, 4, 5, 6, 8, 9, 14, 15, 17, 18};
using namespace fuzzpatterns;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPatternRun();
    fuzzing::Input in{data, size};
    auto param = PatternSettings(in);
    const testprint::TestPrintCode code = kCodes[static_cast<std::uint32_t>(in.Int()) % 11];

    testprint::CVqTestFactrory factory(param);
    factory.m_nXResolution = kResolutions[static_cast<std::uint32_t>(in.Int()) % 3];
    factory.m_nTotalPassIndex = in.Small();
    factory.m_Options.fontFolder = fuzzsupport::ProgramFolder() / "nofonts";
    factory.PrepareTask(code, 1 + (in.Small() & 1));
    std::unique_ptr<testprint::CTestPrintBase> pattern = factory.CreatePattern(code);
    if (!pattern) {
        fuzzsupport::TrimLogs();
        return 0;
    }
    DrawSome(*pattern, factory.m_Task, *param);
    fuzzsupport::TrimLogs();
    return 0;
}
