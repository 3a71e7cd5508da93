#pragma once

// The settings of the test-pattern fuzz targets: head layouts (levels stacked now and then), the
// settings the patterns read, and the check that a drawn pass keeps its dots in the image part of its
// rows.

#include "headdata/datatransfer.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"
#include "testprint/testprintbase.h"

#include "fuzz/fuzzinput.h"
#include "fuzz/fuzzsupport.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace fuzzpatterns {

inline const int kNozzles[] = {64, 128, 256, 320, 382, 512};
inline const int kResolutions[] = {360, 720, 1440};
inline constexpr std::int64_t kRowBitsCap = std::int64_t{1} << 24; // bits of a channel's rows drawn per input

// Once per program: message boxes answer at once, and the program folder exists.
inline void QuietPatternRun() {
    static const bool quiet = [] {
        platform::SetMessageBoxHandler([](std::string_view, std::string_view, platform::MessageButtons) {
            return platform::MessageAnswer::Ok;
        });
        return true;
    }();
    (void)quiet;
    (void)fuzzsupport::ProgramFolder();
}

inline std::string SmallText(fuzzing::Input& in) {
    std::string text;
    const int length = static_cast<std::uint8_t>(in.Int()) % 6;
    for (int i = 0; i < length; ++i)
        text.push_back(static_cast<char>(in.Int()));
    return text;
}

inline void Layout(PrintParam& p, fuzzing::Input& in) {
    auto& m = p.MachineSettings;
    m.OutputBitWidth = 16;
    m.OutputCardNum = 1;
    m.PrinterResolution = 360;
    m.CaliResolutionX = 720;
    m.MmPerPulseX = 0.01;
    m.MmPerPulseY = 0.01;
    m.CurrentPrinter.HeadManufacturer = "KM512i";
    auto& h = m.HeadArrangement;
    h.ColorNo = 1 + static_cast<std::uint8_t>(in.Int()) % 10;
    h.WhiteColorNo = static_cast<std::uint8_t>(in.Int()) % (h.ColorNo + 1);
    h.GroupNo = 1 + static_cast<std::uint8_t>(in.Int()) % 6;
    const int size = in.Int();
    h.HeadHoleNo = size & 1 ? kNozzles[static_cast<std::uint32_t>(size >> 1) % 6] : 1 + (size >> 1 & 0xFF);
    h.WhiteHeadVerPos = in.Small();
    h.PrintHeadRowCWCMode = in.Small() & 1;
    h.IfPrintWhite = in.Small() & 1;
    h.PrintHead2RowCW1RowVXMode = in.Small() % 3;
    for (int c = 0; c < h.ColorNo; ++c)
        for (int g = 0; g < h.GroupNo; ++g) {
            h.HeadArrayOrder.push_back(std::to_string(c) + "," + std::to_string(g));
            h.HeadPrintInkOrder.push_back(g);
            h.HeadLevelList.push_back(0);
            h.MergeBit.push_back(-1);
            h.MergeBit.push_back((c * h.GroupNo + g) % 16);
        }
    // A level list that stacks the groups, now and then.
    if (in.Small() & 1)
        for (std::size_t i = 0; i < h.HeadLevelList.size(); ++i) {
            h.HeadLevelList[i] = static_cast<std::int32_t>(i % static_cast<std::size_t>(h.GroupNo));
            h.HeadPrintInkOrder[i] = 0;
        }
}

inline void Settings(PrintParam& p, fuzzing::Input& in) {
    auto& m = p.MachineSettings;
    auto& cal = m.Calibration;
    m.PrintVer = in.Small();
    m.RealPrinterResolution = in.Medium() / 4.0;
    m.MaxVerticalLength = in.Medium();
    m.MaxPrintWidth = in.Medium();
    m.OriginPos = in.Small();
    m.NewTestPicNotUse = in.Small() & 1;
    m.FeatherBoostMode = in.Small();
    cal.WhiteStepCheckType = in.Small();
    cal.StepCheckOption = in.Small();
    cal.StepFeatherIndex = in.Small();
    const int feathers = static_cast<std::uint8_t>(in.Int()) % 6;
    for (int i = 0; i < feathers; ++i)
        cal.StepPass_FeatherLinesList.push_back(in.Medium());
    const int passes = static_cast<std::uint8_t>(in.Int()) % 4;
    for (int i = 0; i < passes; ++i)
        p.PrintModeLists.ToTalPassList.push_back(SmallText(in));
    for (int i = 0; i < 4; ++i)
        cal.VerErr.push_back(in.Small());
}

// A head layout and the settings the patterns read, from the input.
inline std::shared_ptr<PrintParam> PatternSettings(fuzzing::Input& in) {
    auto param = std::make_shared<PrintParam>();
    Layout(*param, in);
    Settings(*param, in);
    return param;
}

// No dot of a row lies beside its image part.
inline void ExpectOnlyImageDots(const testprint::CTestPrintBase& pattern) {
    for (int c = 0; c < pattern.ChannelCount(); ++c) {
        const CDataTransfer& t = *pattern.Transfer(c);
        for (const auto& row : t.Rows)
            for (std::size_t b = 0; b < row.size(); ++b)
                if (row[b] != 0 && (b < static_cast<std::size_t>(t.ImageStartByte) ||
                                    b >= static_cast<std::size_t>(t.ImageStartByte + t.ImageBytes)))
                    std::abort();
    }
}

// The pattern's feeds, then, where its rows stay small, its first, second and last pass laid out and
// drawn, each keeping its dots in the image part of its rows.
inline void DrawSome(testprint::CTestPrintBase& pattern, const TaskRecord& task, const PrintParam& param) {
    if (pattern.m_nPassCount < 0)
        std::abort();
    for (int pass = 0; pass < std::min(pattern.m_nPassCount, 64); ++pass)
        (void)pattern.GetPassFeed(pass);
    const auto& h = param.MachineSettings.HeadArrangement;
    const std::int64_t rowBits = std::int64_t{task.BytesPerLine} * 8 * h.HeadHoleNo * h.GroupNo;
    if (task.BytesPerLine <= 0 || rowBits > kRowBitsCap || !pattern.PrepareWithoutDevice())
        return;
    const int last = pattern.m_nPassCount - 1;
    for (const int pass : {0, 1, last})
        if (pass >= 0 && pass <= last) {
            pattern.DrawPass(pass);
            ExpectOnlyImageDots(pattern);
        }
}

} // namespace fuzzpatterns
