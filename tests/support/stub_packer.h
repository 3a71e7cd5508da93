#pragma once

// A packer whose packing slots do nothing: the pass rows, their layout and the drawing of the base,
// for tests and fuzz targets.

#include "headdata/datatransfer.h"

namespace testsupport {

class StubPacker : public CDataTransfer {
public:
    bool PackPass16(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass32(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass24(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass48(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass64(std::uint8_t*, int, PassChannelTable*, std::int32_t) override { return true; }
    bool PackPass32Dual(std::uint8_t*, std::uint8_t*, int, PassChannelTable*, PassChannelTable*,
                        std::int32_t) override {
        return true;
    }
    bool PackPass64Dual(std::uint8_t*, std::uint8_t*, int, PassChannelTable*, PassChannelTable*,
                        std::int32_t) override {
        return true;
    }
};

} // namespace testsupport
