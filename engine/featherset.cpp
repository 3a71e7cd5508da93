#include "engine/featherset.h"

#include "headdata/feathercurve.h"
#include "headdata/feathermask.h"
#include "headdata/masklist.h"
#include "headdata/maskrandom.h"
#include "params/logwriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

MaskRowTable MakeTable(int rows, int rowBytes) {
    return MaskRowTable(static_cast<std::size_t>(rows),
                        std::vector<std::uint8_t>(static_cast<std::size_t>(rowBytes) + kFeatherRowSlack));
}

// Sets dot `d` of a row: 1 bit, or 2 bits of value 3.
inline void SetDot(std::uint8_t* row, std::int64_t d, int bitsPerDot) {
    if (bitsPerDot == 2)
        row[d >> 2] |= static_cast<std::uint8_t>(0xC0 >> (2 * (d & 3)));
    else
        row[d >> 3] |= static_cast<std::uint8_t>(0x80 >> (d & 7));
}

// Draws with the process-wide generator through a copy held for the loop, stored back when done.
class Draws {
public:
    Draws() : rng_(headdata::ProcessMaskRandom()) {}
    ~Draws() { headdata::ProcessMaskRandom() = rng_; }
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;
    int Next() { return rng_.Next(); }

private:
    headdata::MaskRandom rng_;
};

// Splits every dot column of a zone between two pairs of tables: row j of a column goes to `lower`
// when j is below the column's draw mod (rows + 1), else to `upper`.
void SplitColumns(std::initializer_list<MaskRowTable*> lower, std::initializer_list<MaskRowTable*> upper,
                  int rows, int rowBytes, int bitsPerDot, bool skipRepeatedDraws) {
    const std::int64_t dots = std::int64_t{rowBytes} * 8 / bitsPerDot;
    Draws rng;
    int previous = 0;
    for (std::int64_t d = 0; d < dots; ++d) {
        for (int j = 0; j < rows; ++j) {
            int draw = rng.Next();
            if (skipRepeatedDraws && draw == previous)
                draw = rng.Next();
            previous = draw;
            for (MaskRowTable* table : j < draw % (rows + 1) ? lower : upper)
                SetDot((*table)[j].data(), d, bitsPerDot);
        }
    }
}

const char* ModeText(int kind) {
    switch (kind) {
    case 0:
        return ",  Mode: Random";
    case 1:
        return ",  Mode: Average";
    case 2:
        return ",  Mode: Cos";
    case 3:
        return ",  Mode: Sqrt";
    case 4:
        return ",  Mode: Image";
    default:
        return "";
    }
}

// The edge of a wave or curve feather: rows of column d above `edge` go to mask B, rows past
// edge + span - 1 to mask A, the rows between by a draw mod `span` each.
void DrawEdgeColumn(FeatherMaskPlane& a, FeatherMaskPlane& b, std::int64_t d, int bitsPerDot, int edge,
                    int span, Draws& rng) {
    for (int j = 0; j < a.Rows(); ++j) {
        const int k = j - edge;
        const bool toB = k < 0 ? true : k > span - 1 ? false : k < rng.Next() % span;
        SetDot(toB ? b.Row(j) : a.Row(j), d, bitsPerDot);
    }
}

} // namespace

void FeatherMaskSet::Free() {
    RowStore1.clear();
    RowStore2.clear();
    RowStore3.clear();
    HalfMaskA.clear();
    HalfMaskB.clear();
    CwcMask1.clear();
    CwcMask2.clear();
    CwcMask3.clear();
    CwcMask4.clear();
    MaskA = nullptr;
    MaskB = nullptr;
    DestroyFeatherMaskBuilder();
    ZoneRows = 0;
    ZoneRowBytes = 0;
    BuiltKind = 0;
    HasRowStores = 0;
}

bool FeatherMaskSet::Prepare(int rows, int rowBytes, int wantRowStores, int halfMasks) {
    Free();
    rows = std::max(rows, 0);
    rowBytes = std::max(rowBytes, 0);
    HasRowStores = wantRowStores;
    ZoneRows = rows;
    ZoneRowBytes = rowBytes;
    if (!CreateFeatherMaskBuilder(rows, rowBytes)) {
        Free();
        return false;
    }
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    MaskA = &builder->FirstMask(kFeatherK);
    MaskB = &builder->SecondMask(kFeatherK);
    try {
        if (CwcLayout)
            for (MaskRowTable* t : {&CwcMask1, &CwcMask2, &CwcMask3, &CwcMask4})
                *t = MakeTable(rows, rowBytes);
        if (halfMasks) {
            HalfMaskA = MakeTable(rows / 2, rowBytes);
            HalfMaskB = MakeTable(rows / 2, rowBytes);
        }
        if (wantRowStores)
            for (std::vector<MaskRowTable>* store : {&RowStore1, &RowStore2, &RowStore3})
                store->assign(kColourSlots, MakeTable(rows, rowBytes));
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    } catch (const std::length_error&) {
        Free();
        return false;
    }
    return true;
}

bool FeatherMaskSet::BuildRandom(int rows, int rowBytes, int wantRowStores, int bitsPerDot,
                                 int whiteOverlap) {
    if (!Prepare(rows, rowBytes, wantRowStores, whiteOverlap))
        return false;
    headdata::SeedMaskRandomWithTime();
    const auto start = std::chrono::steady_clock::now();

    const AppliedMaskRecord mask = GetAppliedMask();
    const float s = static_cast<float>(mask.nStartPercent / 100.0);
    if (!GetFeatherMaskBuilder()->BuildFeatherMask(bitsPerDot, mask.nMaskKind, s, 1.0f - s, mask.nAddScale,
                                                   mask.nNiose, mask.nBigX, mask.nBigY, mask.nSpColorMode,
                                                   mask)) {
        Free();
        return false;
    }
    const int bits = bitsPerDot == 2 ? 2 : 1;
    if (!CwcMask1.empty())
        SplitColumns({&CwcMask2, &CwcMask4}, {&CwcMask1, &CwcMask3}, ZoneRows, ZoneRowBytes, bits, bits == 1);
    if (!HalfMaskA.empty())
        SplitColumns({&HalfMaskB}, {&HalfMaskA}, ZoneRows / 2, ZoneRowBytes, bits, false);

    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char line[128];
    int n = std::snprintf(line, sizeof line, "Feather build time: %.3f sec", ms / 1000.0);
    if (mask.nMaskKind == 5)
        std::snprintf(line + n, sizeof line - n, ",  Mode: Big point %dx%d", mask.nBigX, mask.nBigY);
    else
        std::snprintf(line + n, sizeof line - n, "%s", ModeText(mask.nMaskKind));
    params::WriteLog(params::kPassTimeLog, line, false);
    BuiltKind = 1;
    return true;
}

bool FeatherMaskSet::BuildWave(int rows, int rowBytes, double xDpi, double waveLengthMm, int wantRowStores,
                               int bitsPerDot) {
    if (!Prepare(rows, rowBytes, wantRowStores, 0))
        return false;
    headdata::SeedMaskRandomWithTime();
    const int bits = bitsPerDot == 2 ? 2 : 1;
    const int b = (ZoneRows + 1) / 8;
    const int w = ZoneRows - 2 * b;
    const double waveDots = FeatherWaveLengthDots(xDpi, waveLengthMm);
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    FeatherMaskPlane& a = builder->FirstMask(kFeatherK);
    FeatherMaskPlane& bMask = builder->SecondMask(kFeatherK);
    const std::int64_t dots = std::int64_t{ZoneRowBytes} * 8 / bits;
    Draws rng;
    for (std::int64_t d = 0; d < dots; ++d) {
        const double y = std::sin(2 * std::numbers::pi * static_cast<double>(d) * bits / waveDots);
        DrawEdgeColumn(a, bMask, d, bits, b + static_cast<int>(std::trunc(y * b)), w + 2, rng);
    }
    BuiltKind = 2;
    return true;
}

bool FeatherMaskSet::BuildCurve(int rows, int rowBytes, double xDpi, double waveLengthMm, int wantRowStores) {
    if (!Prepare(rows, rowBytes, wantRowStores, 0))
        return false;
    headdata::SeedMaskRandomWithTime();
    const int e = (ZoneRows + 1) / 2;
    const int g = FeatherCurveWaveLengthDots(xDpi, waveLengthMm);
    const std::int64_t columns = std::int64_t{ZoneRowBytes} * 8;
    std::vector<CurveSample> samples;
    {
        Draws rng;
        std::vector<CurvePoint> points{{0.0, static_cast<double>(rng.Next() % (e + 1))}};
        for (std::int64_t x = 0; x < columns; x += 3 * std::int64_t{g})
            for (int i = 1; i <= 3; ++i)
                points.push_back({static_cast<double>(x + i * std::int64_t{g}),
                                  static_cast<double>(rng.Next() % (e + 1))});
        try {
            BuildClosedCurve(points, samples, 1.0 / g);
        } catch (const std::bad_alloc&) {
            Free();
            return false;
        }
    }
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    FeatherMaskPlane& a = builder->FirstMask(kFeatherK);
    FeatherMaskPlane& b = builder->SecondMask(kFeatherK);
    Draws rng;
    for (std::int64_t i = 0; i < columns && i < static_cast<std::int64_t>(samples.size()); ++i)
        DrawEdgeColumn(a, b, i, 1, samples[static_cast<std::size_t>(i)].y, e + 1, rng);
    BuiltKind = 2;
    return true;
}

} // namespace engine
