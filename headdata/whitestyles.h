#pragma once

// Which part of a head stack prints colour, white or oil under each white print style. A colour's
// nozzles are counted through its whole stack (positions); the filters say whether the row of the
// nozzle at a position keeps its image (1) or is cleared (0).

#include <cstdint>

class CDataTransfer;

namespace headdata {

// The split points and switches of one colour's stack that the filters read.
struct WhiteStylePoints {
    std::int64_t R = 0;  // TotalNozzles
    std::int64_t R2 = 0; // R / 3 x 2 when two rows print colour and white and one varnish, else R
    bool reverse = false;
    bool twoWhiteRow8 = false;
    std::int64_t third[3] = {};
    std::int64_t fifth[5] = {};
    std::int64_t quarter[4] = {};

    static WhiteStylePoints Of(const CDataTransfer& packer);
};

int KeepRowStyle01(const WhiteStylePoints& s, std::int64_t p0);
int KeepRowHalves(const WhiteStylePoints& s, std::int64_t p0, int side, int enhance);
int KeepRowThirds(const WhiteStylePoints& s, std::int64_t p, int white, int oil, int enhance);
int KeepRowFifths(const WhiteStylePoints& s, std::int64_t p, int white, int oil, bool firstColour);
int KeepRowThirdsOil(const WhiteStylePoints& s, std::int64_t p, int kind, int oil);
int KeepRowQuarters(const WhiteStylePoints& s, std::int64_t p, int kind, int oil);

// One nozzle row as the style filter sees it.
struct WhiteStyleRow {
    int style = 0;            // WhiteHeadPrintStyle
    bool white = false;       // a white (or oil) channel
    bool firstColour = false; // colour channel 0
    int oil = 0;              // oil printing on this white channel (IsOilRow and OilInkPrintMode 1)
    int oilRow = 0;           // IsOilRow of the channel
    int enhance = 0;          // WhiteHalfEnhance
    bool vxMode = false;      // PrintHead2RowCW1RowVXMode 1
    std::int64_t p0 = 0;      // position without the ink order
    std::int64_t p = 0;       // position
};

// The filter of the row's style: 1 keeps the row, 0 clears its image part. Styles without a filter
// keep every row.
int KeepRowForStyle(const WhiteStylePoints& s, const WhiteStyleRow& row);

} // namespace headdata
