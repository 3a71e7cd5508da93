#pragma once

// A stand-in test family for the tests of the test-print framework: one small pattern whose passes
// carry a figure of their own in every channel and head group, and a table that accepts codes 0
// (X resolution from the job) and 6 (from the calibration resolution).

#include "headdata/datatransfer.h"
#include "testprint/testfactory.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The 19 glyph font files in `folder`, each cell carrying its index: every byte of cell i is i + 1,
// except the number cells of the colour label fonts (101 + the number) and the white label fonts
// (201 + the cell).
inline void WriteGlyphFonts(const std::filesystem::path& folder) {
    auto write = [&folder](const std::string& name, const std::vector<std::pair<int, int>>& cells) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        for (const auto& [size, value] : cells)
            out << std::string(static_cast<std::size_t>(size), static_cast<char>(value));
    };
    struct Sizes {
        const char* suffix;
        int numberPart, namePart, numberCell;
    } sizes[] = {{"H", 10, 20, 15}, {"L", 6, 10, 10}, {"M", 4, 7, 7}, {"S", 3, 5, 5}};
    for (const Sizes& s : sizes) {
        std::vector<std::pair<int, int>> label, white, numbers;
        for (int n = 0; n < 16; ++n) {
            label.push_back({s.namePart * 32, n + 1});
            white.push_back({s.namePart * 32, 201 + n});
        }
        for (int d = 0; d < 100; ++d)
            label.push_back({s.numberPart * 32, 101 + d});
        for (int v = 0; v < 41; ++v)
            numbers.push_back({s.numberCell * 20, v + 1});
        write(std::string("ZiMoC") + s.suffix + ".bin", label);
        write(std::string("ZiMoW") + s.suffix + ".bin", white);
        write(std::string("DiGi") + s.suffix + ".bin", numbers);
    }
    std::vector<std::pair<int, int>> digits;
    for (int d = 0; d < 10; ++d)
        digits.push_back({2 * 12, d + 1});
    write("DiGiSS.bin", digits);
    const std::pair<const char*, int> texts[] = {{"ZimoASC3220.bin", 4 * 20},  {"ZimoASC4828.bin", 6 * 28},
                                                 {"ZimoASC6432.bin", 8 * 32},  {"ZimoASC6420.bin", 8 * 20},
                                                 {"ZimoASC9628.bin", 12 * 28}, {"ZimoASC12832.bin", 16 * 32}};
    for (const auto& [name, size] : texts) {
        std::vector<std::pair<int, int>> cells;
        for (int c = 0; c < 96; ++c)
            cells.push_back({size, c + 1});
        write(name, cells);
    }
}

class StandInPattern : public testprint::CTestPrintBase {
public:
    static inline int passes = 3;
    static inline int drawCalls = 0;

    explicit StandInPattern(const testprint::PatternContext& context) : CTestPrintBase(context) {
        m_nPassCount = passes;
        Task().ColorOffsetFlag = 0;
    }
    // Pass p, channel c, group g: a bar of nozzles 4 .. 20 + p at column 4 + 16c + 3p + g, and a line on
    // nozzle 30 + c from column 2 to column 40 + 8p.
    void DrawChannel(int pass, int channel) override {
        ++drawCalls;
        CDataTransfer& t = *Transfer(channel);
        for (int g = 0; g < GroupCount(); ++g) {
            t.SetNozzleDots(g, 4 + 16 * channel + 3 * pass + g, 4, 20 + pass);
            t.DrawNozzleLine(g, 30 + channel, 2, 40 + 8 * pass);
        }
    }
    std::int32_t GetPassFeed(int pass) override { return pass + 1 < passes ? 12 * (pass + 1) : 0; }
};

inline constexpr testprint::TestCodeRow kStandInRows[] = {
    {0, 100, 16, testprint::XResolutionFrom::Job, 0, testprint::PassIndexFrom::Zero,
     testprint::ResolutionIndexFrom::Zero, &testprint::Create<StandInPattern>, nullptr},
    {6, 100, 16, testprint::XResolutionFrom::Calibration, 0, testprint::PassIndexFrom::Zero,
     testprint::ResolutionIndexFrom::Zero, &testprint::Create<StandInPattern>, nullptr},
};

class StandInFactory : public testprint::CTestFactroryBase {
public:
    explicit StandInFactory(std::shared_ptr<const PrintParam> param = PrintParamSnapshot())
        : CTestFactroryBase(kStandInRows, std::move(param)) {}
};

} // namespace testsupport
