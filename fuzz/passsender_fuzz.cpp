// The pass sender's sizes from what the card and the pass loop report: the card's capacity register of
// any value, output word counts and widths of any value; the parts must cover the pass exactly.

#include "engine/passsender.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t capacity = 0;
    std::int32_t words = 0, width = 0;
    if (size < sizeof capacity + sizeof words + sizeof width)
        return 0;
    std::memcpy(&capacity, data, sizeof capacity);
    std::memcpy(&words, data + 4, sizeof words);
    std::memcpy(&width, data + 8, sizeof width);
    const std::int64_t limit = engine::PartLimitForCapacity(capacity);
    if (limit != engine::kSmallPartLimit && limit != engine::kLargePartLimit)
        std::abort();
    const std::int64_t bytes = engine::PassByteCount(words < 0 ? 0 : words, width,
                                                     size > 12 && data[12] % 2 ? "Kyocera-KJ4A" : "KM512i");
    const engine::PassParts parts = engine::SplitPass(bytes, limit);
    if (parts.count < 1 || parts.lastBytes > limit || (parts.count - 1) * limit + parts.lastBytes != bytes)
        std::abort();
    return 0;
}
