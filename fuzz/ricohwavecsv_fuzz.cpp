// "wave.csv" as service staff or any other program may leave it: read into the wave table (never more
// than its eight waves), then checked and built into the board image as Send would; the same bytes as
// the text of an editor field, and the graph's scale of what was read.

#include "headdrive/ricohwave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    headdrive::RicohWaveTable table;
    const auto read = headdrive::ReadRicohWaveCsv(text, table);
    if (read.linesRead < 0 || read.linesRead > 8 || read.linesIgnored < 0)
        std::abort();
    if (!headdrive::FirstValueOutOfRange(table)) {
        const auto block = headdrive::MakeRicohWaveBlock(table, {});
        const auto back = headdrive::RicohWaveTableOf(block);
        for (std::size_t e = 0; e < headdrive::kRicohWaveEntries; ++e)
            if (back.V[e] > headdrive::kRicohWaveMax || back.T[e] > headdrive::kRicohWaveMax)
                std::abort();
    }
    (void)headdrive::WriteRicohWaveCsv(table);
    (void)headdrive::LeadingReal(text);
    for (int group : {0, 1}) {
        const auto scale = headdrive::RicohGraphScaleOf(table, group, {});
        if (scale.timeUnits < 1 || scale.voltUnits < 1 || scale.flagTimeUnits < 1)
            std::abort();
    }
    return 0;
}
