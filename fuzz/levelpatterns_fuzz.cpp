// The Konica and four-white checks on any head layout the settings can hold: group counts up to eight on
// any head levels, odd head sizes, white channels ahead of or behind the colours, dummy white heads, the
// eight-white flag and the colour-white-colour rows, two bits a dot and any X resolution. A pattern is
// made or refused with a message; a made one gives its feeds, and where its rows stay small every pass is
// drawn without a dot beside the image part of any row.

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "tasks/taskrecord.h"
#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/testprintbase.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

const testprint::TestPrintCode kKonicaCodes[] = {1, 6, 9, 14};
const testprint::TestPrintCode kFourWhiteCodes[] = {1, 5, 6, 9, 14};
const int kNozzles[] = {64, 128, 256, 320, 382, 512};
const int kResolutions[] = {360, 720, 1440};
constexpr std::int64_t kRowBitsCap = std::int64_t{1} << 24; // bits of a channel's rows drawn per input

void Layout(PrintParam& p, fuzzing::Input& in) {
    auto& m = p.MachineSettings;
    m.OutputBitWidth = 16;
    m.OutputCardNum = 1;
    m.PrinterResolution = 360;
    m.CaliResolutionX = 720;
    m.MmPerPulseX = 0.01;
    m.MmPerPulseY = 0.01;
    m.PrintVer = 3;
    m.CurrentPrinter.HeadManufacturer = "KM512i";
    m.NewTestPicNotUse = in.Small() & 1;
    auto& h = m.HeadArrangement;
    h.ColorNo = 1 + static_cast<std::uint8_t>(in.Int()) % 12;
    h.WhiteColorNo = static_cast<std::uint8_t>(in.Int()) % (h.ColorNo + 1);
    h.GroupNo = 1 + static_cast<std::uint8_t>(in.Int()) % 8;
    const int size = in.Int();
    h.HeadHoleNo = size & 1 ? kNozzles[static_cast<std::uint32_t>(size >> 1) % 6] : 1 + (size >> 1 & 0x1FF);
    h.WhiteHeadVerPos = in.Medium();
    h.WhiteHeadNoDummy = in.Small() % 3;
    h.EightWhiteFlag = in.Small() & 1;
    h.PrintHeadRowCWCMode = in.Small() & 1;
    h.PrintHead2RowCW1RowVXMode = in.Small() % 3;
    // Each group on a level of its own choosing (0 to 3), or the groups spread evenly over L + 1 levels.
    const int levels = static_cast<std::uint8_t>(in.Int()) % 4;
    const bool even = in.Small() & 1;
    for (int c = 0; c < h.ColorNo; ++c)
        for (int g = 0; g < h.GroupNo; ++g) {
            h.HeadArrayOrder.push_back(std::to_string(c) + "," + std::to_string(g));
            const int perLevel = std::max(1, h.GroupNo / (levels + 1));
            h.HeadLevelList.push_back(even ? std::min(levels, g / perLevel) : in.Small() & 3);
            h.HeadPrintInkOrder.push_back(g);
            h.MergeBit.push_back(-1);
            h.MergeBit.push_back((c * h.GroupNo + g) % 16);
        }
}

// No dot of a row lies beside its image part.
void ExpectOnlyImageDots(const testprint::CTestPrintBase& pattern) {
    for (int c = 0; c < pattern.ChannelCount(); ++c) {
        const CDataTransfer& t = *pattern.Transfer(c);
        for (const auto& row : t.Rows)
            for (std::size_t b = 0; b < row.size(); ++b)
                if (row[b] != 0 && (b < static_cast<std::size_t>(t.ImageStartByte) ||
                                    b >= static_cast<std::size_t>(t.ImageStartByte + t.ImageBytes)))
                    std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::SetMessageBoxHandler([](std::string_view, std::string_view, platform::MessageButtons) {
            return platform::MessageAnswer::Ok;
        });
        return true;
    }();
    (void)quiet;
    (void)fuzzsupport::ProgramFolder();
    fuzzing::Input in{data, size};
    auto param = std::make_shared<PrintParam>();
    Layout(*param, in);
    const bool konica = in.Small() & 1;
    const std::uint32_t pick = static_cast<std::uint32_t>(in.Int());
    const testprint::TestPrintCode code = konica ? kKonicaCodes[pick % 4] : kFourWhiteCodes[pick % 5];

    std::unique_ptr<testprint::CTestFactroryBase> factory;
    if (konica)
        factory = std::make_unique<testprint::CKonicaTestFactroty>(param);
    else
        factory = std::make_unique<testprint::CFourWhiteTestFactroty>(param);
    factory->m_nXResolution = kResolutions[static_cast<std::uint32_t>(in.Int()) % 3];
    factory->m_Options.fontFolder = fuzzsupport::ProgramFolder() / "nofonts";
    factory->PrepareTask(code, 1 + (in.Small() & 1));
    std::unique_ptr<testprint::CTestPrintBase> pattern = factory->CreatePattern(code);
    if (!pattern) {
        fuzzsupport::TrimLogs();
        return 0;
    }
    if (pattern->m_nPassCount < 0)
        std::abort();
    for (int pass = 0; pass < std::min(pattern->m_nPassCount, 64); ++pass)
        if (pattern->GetPassFeed(pass) == testprint::CTestPrintBase::kYMotorMoveFeed)
            std::abort(); // none of these patterns moves the Y motor

    const auto& h = param->MachineSettings.HeadArrangement;
    const std::int64_t rowBits = std::int64_t{factory->m_Task.BytesPerLine} * 8 * h.HeadHoleNo * h.GroupNo;
    if (factory->m_Task.BytesPerLine > 0 && rowBits <= kRowBitsCap && pattern->PrepareWithoutDevice())
        for (int pass = 0; pass < std::min(pattern->m_nPassCount, 20); ++pass) {
            pattern->DrawPass(pass);
            ExpectOnlyImageDots(*pattern);
        }
    fuzzsupport::TrimLogs();
    return 0;
}
