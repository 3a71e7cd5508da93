#pragma once

// The engine's members that tests and fuzz targets set up or look at directly, for the cases whose fault
// would not show through the engine's operations.

#include "engine/print.h"

namespace engine {

struct CPrintTestPeer {
    using BufferPair = std::array<std::vector<std::uint8_t>, 2>;
    static BufferPair& Out16(CPrint& p) { return p.m_pOut16; }
    static BufferPair& Out32(CPrint& p) { return p.m_pOut32; }
    static BufferPair& Out32Card2(CPrint& p) { return p.m_pOut32Card2; }
    static std::int32_t& FillIndex(CPrint& p) { return p.m_nFillIndex; }
    static std::vector<std::uint8_t>& Table(CPrint& p, int card) {
        return card == 0 ? p.m_pRowBuffer : p.m_pRowBufferCard2;
    }
    static bool& WindowTables(CPrint& p) { return p.m_bWindowTables; }
    static std::int32_t& SendIndex(CPrint& p) { return p.m_nSendIndex; }
    static std::int64_t& SendWords(CPrint& p) { return p.m_nSendWords; }
    static CLoadData*& Loader(CPrint& p) { return p.m_pLoader; }
    static CRipStreamBuffer*& RipStream(CPrint& p) { return p.m_pRipStream; }
    static void* RipView(const CPrint& p) { return p.m_pRipView; }
    static std::int32_t RipChunkSize(const CPrint& p) { return p.m_nRipChunkSize; }
    static std::int32_t& FeatherlessLines(CPrint& p) { return p.m_nFeatherlessLines; }
    static FeatherMaskSet& FeatherMasks(CPrint& p) { return p.m_featherMasks; }
    static std::uint8_t& RandomMasks(CPrint& p) { return p.m_bRandomMasks; }
    static std::int32_t& MaskRowOffset(CPrint& p) { return p.m_nMaskRowOffset; }
};

} // namespace engine
