#include "headdata/maskrandom.h"

#include <ctime>

namespace headdata {

MaskRandom& ProcessMaskRandom() {
    static MaskRandom generator;
    return generator;
}

void SeedMaskRandomWithTime() {
    ProcessMaskRandom().Seed(static_cast<uint32_t>(std::time(nullptr)));
}

} // namespace headdata
