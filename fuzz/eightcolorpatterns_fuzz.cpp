// The eight-colour family's step, nozzle-check, vertical, vertical-correction, skew and bidirectional
// patterns on odd layouts: stacked head levels, the colour-white-colour rows, white rows in line or
// offset, heads that print or not, any head size and bits a dot, debug on or off, and a nozzle-check
// header made of any bytes the head type and drop volume may hold, short or long. A pattern is made or
// refused with a message; a made one gives its feeds and, where its rows stay small, draws its first,
// second and last pass (the header in the text fonts) without a dot beside the image part of any row.

#include "params/printparam.h"
#include "platform/messagebox.h"
#include "tasks/taskrecord.h"
#include "testprint/eightcolorfactory.h"
#include "testprint/testprintbase.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/patternsettings.h"

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace fuzzpatterns;

const testprint::TestPrintCode kCodes[] = {2, 3, 4, 5, 6, 9, 10, 14, 15};

// Text fonts whose every cell is inked, so that the header's lines reach the rows.
const std::filesystem::path& TextFonts() {
    static const std::filesystem::path folder = [] {
        const auto path = fuzzsupport::ProgramFolder() / "eightcolorfonts";
        std::filesystem::create_directories(path);
        const std::pair<const char*, int> fonts[] = {
            {"ZimoASC3220.bin", 4 * 20}, {"ZimoASC4828.bin", 6 * 28},  {"ZimoASC6432.bin", 8 * 32},
            {"ZimoASC6420.bin", 8 * 20}, {"ZimoASC9628.bin", 12 * 28}, {"ZimoASC12832.bin", 16 * 32}};
        for (const auto& [name, cell] : fonts)
            fuzzsupport::WriteFile(path / name, std::string(static_cast<std::size_t>(96 * cell), '\x5A'));
        return path;
    }();
    return folder;
}

// A header text of any bytes: a few, or the same few many times over.
std::string HeaderText(fuzzing::Input& in) {
    const std::string piece = SmallText(in);
    std::string text;
    const int repeats = in.Small() & 1 ? 1 + static_cast<std::uint8_t>(in.Int()) % 64 : 1;
    for (int i = 0; i < repeats; ++i)
        text += piece;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPatternRun();
    fuzzing::Input in{data, size};
    auto param = PatternSettings(in);
    auto& m = param->MachineSettings;
    auto& h = m.HeadArrangement;
    m.CurrentPrinter.HeadManufacturer = in.Small() & 1 ? std::string("Ricoh Gen5") : HeaderText(in);
    m.CurrentPrinter.OneDropVol = HeaderText(in);
    param->SystemSettings.IsDebug = in.Small() % 3;
    for (std::size_t i = 0; i < h.HeadArrayOrder.size(); ++i)
        h.IsPrinted.push_back(in.Small() % 3);
    // Now and then a head without a merge partner, or two levels over the groups.
    if (!h.MergeBit.empty() && (in.Small() & 1))
        h.MergeBit[static_cast<std::size_t>(in.Small()) % h.MergeBit.size() | 1] = -1;
    if (in.Small() & 1)
        for (std::size_t i = 0; i < h.HeadLevelList.size(); ++i)
            h.HeadLevelList[i] =
                static_cast<std::int32_t>(i % static_cast<std::size_t>(h.GroupNo)) >= h.GroupNo / 2;
    const int bits = 1 + (in.Small() & 1);
    const testprint::TestPrintCode code = kCodes[static_cast<std::uint32_t>(in.Int()) % 9];

    testprint::CEightColorTestFactrory factory(param);
    factory.m_nXResolution = kResolutions[static_cast<std::uint32_t>(in.Int()) % 3];
    factory.m_nTotalPassIndex = in.Small();
    factory.m_Options.fontFolder = TextFonts();
    factory.m_Options.clock = [] { return std::chrono::system_clock::time_point{}; };
    factory.PrepareTask(code, bits);
    std::unique_ptr<testprint::CTestPrintBase> pattern = factory.CreatePattern(code);
    if (pattern)
        DrawSome(*pattern, factory.m_Task, *param);
    fuzzsupport::TrimLogs();
    return 0;
}
