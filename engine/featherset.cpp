#include "engine/featherset.h"

#include "headdata/feathercurve.h"
#include "headdata/feathermask.h"
#include "headdata/masklist.h"
#include "headdata/maskrandom.h"
#include "params/logwriter.h"

#include <algorithm>
#include <cstring>
#include <bit>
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

using headdata::Modulo;

// Draws of the process-wide generator, made ahead for the loop and stored back when it is done.
class Draws : public headdata::DrawStream {
public:
    Draws() : DrawStream(headdata::ProcessMaskRandom()) {}
    ~Draws() { headdata::ProcessMaskRandom() = State(); }
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;
};

// Splits every dot column of a zone between two pairs of tables: row j of a column goes to `lower`
// when j is below the column's draw mod (rows + 1), else to `upper`.
void SplitColumns(std::initializer_list<MaskRowTable*> lower, std::initializer_list<MaskRowTable*> upper,
                  int rows, int rowBytes, int bitsPerDot, bool skipRepeatedDraws) {
    const std::int64_t dots = std::int64_t{rowBytes} * 8 / bitsPerDot;
    Draws rng;
    const Modulo modulo(static_cast<std::uint32_t>(rows) + 1);
    int previous = 0;
    for (std::int64_t d = 0; d < dots; ++d) {
        rng.Reserve(2 * static_cast<std::size_t>(rows));
        const std::uint16_t* r = rng.Here();
        std::size_t at = 0;
        for (int j = 0; j < rows; ++j) {
            int draw = r[at++];
            if (skipRepeatedDraws && draw == previous)
                draw = r[at++];
            previous = draw;
            for (MaskRowTable* table : j < static_cast<int>(modulo(draw)) ? lower : upper)
                SetDot((*table)[j].data(), d, bitsPerDot);
        }
        rng.Take(at);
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

// One dot column of a zone, a byte a row: 1 (mask B) for the rows above `from`; for the rows from `from`
// to `to`, 1 where j - edge is below the row's draw mod the span; 0 (mask A) below them.
__attribute__((always_inline)) inline void EdgeColumnOf(std::uint8_t* out, int rows, int from, int to, int edge,
                                                        const std::uint16_t* draws, Modulo mod) {
    for (int j = 0; j < from; ++j)
        out[j] = 1;
    for (int j = from; j < to; ++j)
        out[j] = static_cast<std::uint32_t>(j - edge) < mod(draws[j - from]) ? 1 : 0;
    for (int j = to; j < rows; ++j)
        out[j] = 0;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void EdgeColumnAvx2(std::uint8_t* out, int rows, int from, int to, int edge,
                                                    const std::uint16_t* draws, Modulo mod) {
    EdgeColumnOf(out, rows, from, to, edge, draws, mod);
}
#endif

void EdgeColumn(std::uint8_t* out, int rows, int from, int to, int edge, const std::uint16_t* draws,
                Modulo mod) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        EdgeColumnAvx2(out, rows, from, to, edge, draws, mod);
        return;
    }
#endif
    EdgeColumnOf(out, rows, from, to, edge, draws, mod);
}

// The edge of a wave or curve feather, dot column by dot column: rows of column d above edgeOf(d) go to
// mask B, rows past edgeOf(d) + span - 1 to mask A, the rows between by a draw mod `span` each, drawn
// in column and then row order. Every dot of the row goes to one of the two masks. The columns of a
// byte are made a byte a row and then combined eight rows at a time into a small buffer of every row,
// which is written out row by row a few bytes at a time.
template <typename EdgeOf>
void DrawEdges(FeatherMaskPlane& a, FeatherMaskPlane& b, int rowBytes, int bitsPerDot, int span,
               EdgeOf edgeOf) {
    static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
    constexpr int kBlockBytes = 16;
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
    const int rows = a.Rows();
    const int dotsPerByte = 8 / bitsPerDot;
    const std::size_t columnBytes = (static_cast<std::size_t>(rows) + 7) / 8 * 8;
    std::vector<std::uint8_t> toB(static_cast<std::size_t>(rows) * kBlockBytes);
    std::vector<std::uint8_t> columns(columnBytes * dotsPerByte);
    const Modulo modulo(static_cast<std::uint32_t>(span));
    Draws rng;
    for (int first = 0; first < rowBytes; first += kBlockBytes) {
        const int bytes = std::min(kBlockBytes, rowBytes - first);
        for (int byte = 0; byte < bytes; ++byte) {
            for (int k = 0; k < dotsPerByte; ++k) {
                const std::int64_t d = std::int64_t{first + byte} * dotsPerByte + k;
                const int edge = edgeOf(d);
                const int drawFrom = std::clamp(edge, 0, rows);
                const int drawTo =
                    static_cast<int>(std::clamp<std::int64_t>(std::int64_t{edge} + span, drawFrom, rows));
                const auto between = static_cast<std::size_t>(drawTo - drawFrom);
                rng.Reserve(between);
                EdgeColumn(columns.data() + k * columnBytes, rows, drawFrom, drawTo, edge, rng.Here(), modulo);
                rng.Take(between);
            }
            // a cell of 0 or 1 times 255 is its dot's mask, which never carries into the next byte
            for (std::size_t j0 = 0; j0 < columnBytes; j0 += 8) {
                std::uint64_t cells = 0;
                for (int k = 0; k < dotsPerByte; ++k) {
                    std::uint64_t column;
                    std::memcpy(&column, columns.data() + k * columnBytes + j0, 8);
                    const auto bits = static_cast<std::uint64_t>(bitsPerDot == 2 ? 0xC0 >> (2 * k) : 0x80 >> k);
                    cells |= column * 0xFF & bits * kEveryByte;
                }
                const std::size_t n = std::min<std::size_t>(8, static_cast<std::size_t>(rows) - j0);
                for (std::size_t r = 0; r < n; ++r)
                    toB[(j0 + r) * kBlockBytes + byte] = static_cast<std::uint8_t>(cells >> (8 * r));
            }
        }
        for (int j = 0; j < rows; ++j) {
            const std::uint8_t* cells = toB.data() + static_cast<std::size_t>(j) * kBlockBytes;
            std::uint8_t* rowA = a.Row(j) + first;
            std::uint8_t* rowB = b.Row(j) + first;
            for (int k = 0; k < bytes; ++k) {
                rowB[k] = cells[k];
                rowA[k] = static_cast<std::uint8_t>(~cells[k]);
            }
        }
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
    DrawEdges(builder->FirstMask(kFeatherK), builder->SecondMask(kFeatherK), ZoneRowBytes, bits, w + 2,
              [&](std::int64_t d) {
                  const double y = std::sin(2 * std::numbers::pi * static_cast<double>(d) * bits / waveDots);
                  return b + static_cast<int>(std::trunc(y * b));
              });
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
    // (the curve runs past the row's last column; a missing sample would take the last one)
    CFeatherMaskBuilder* builder = GetFeatherMaskBuilder();
    DrawEdges(builder->FirstMask(kFeatherK), builder->SecondMask(kFeatherK), ZoneRowBytes, 1, e + 1,
              [&](std::int64_t i) {
                  const auto n = static_cast<std::int64_t>(samples.size());
                  return n == 0 ? 0 : samples[static_cast<std::size_t>(std::min(i, n - 1))].y;
              });
    BuiltKind = 2;
    return true;
}

} // namespace engine
