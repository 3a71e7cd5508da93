// Waveform files as anybody may leave them: the same bytes read as a Kyocera text file and as a Ricoh
// ".dat" file. A file either gives a whole block or is refused with a place inside it.

#include "headdrive/wavefiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto kyocera = headdrive::ReadKyoceraWave(text, 3, 1);
    using K = headdrive::KyoceraWaveRead::Status;
    if (kyocera.status == K::BadValue && (kyocera.line < 1 || kyocera.line > 224))
        std::abort();
    if (kyocera.status == K::Ok) {
        const std::span<const std::uint8_t> values(kyocera.block.data() + 2, headdrive::kKyoceraWaveValues);
        if (!headdrive::KyoceraWaveSame(headdrive::KyoceraReadbackText(values), values))
            std::abort();
    }
    const auto ricoh = headdrive::ReadRicohDat(std::span(data, size));
    using R = headdrive::RicohDatRead::Status;
    if (ricoh.status == R::BadValue && (ricoh.record < 1 || ricoh.record > 64))
        std::abort();
    if (ricoh.status == R::TooShort && size >= headdrive::kRicohDatSize)
        std::abort();
    return 0;
}
