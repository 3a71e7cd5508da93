/*
 * Turns the settings record into values for a print job: gaps between tasks, feather line counts,
 * arc tables, a lamp range check and ink colours. The feather path first works out how the layers
 * divide the nozzle rows, then scales and rounds the line counts to suit the pass count. The arc
 * path checks its inputs and derives feed and angle once; the offsets and the drive pulses are
 * both built from these. Overloads without a record use CurrentPrintParam() and give a neutral
 * result when there is none.
 */
#include "params/jobvalues.h"

#include "params/calibration.h"
#include "params/headlayout.h"

#include "params/settingslog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>

namespace {

// Truncates towards zero like a cast, but a value that no int can hold (NaN, infinite, too large)
// gives false instead of undefined behaviour.
bool TruncToInt(double value, int32_t& out) {
    if (!std::isfinite(value) || value <= static_cast<double>(INT32_MIN) - 1.0 ||
        value >= static_cast<double>(INT32_MAX) + 1.0)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Nozzle rows of all groups: HeadHoleNo x GroupNo (both may be up to 99999999).
int32_t NozzleRows(const HeadArrangementRecord& h) {
    return SaturatingProduct(h.HeadHoleNo, h.GroupNo);
}

// Effective nozzle rows of a layer and the factor by which the layers divide the heads.
struct Layer {
    // rows settles the remainder that feathered line counts must leave, factor divides the counts
    // themselves. rows is cut to a whole number, so the two may differ slightly.
    int32_t rows;
    float factor;
};

// The layer split of a job that prints white, by the white print style.
Layer WhiteLayer(const PrintParam& p, int32_t n) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const int32_t t = static_cast<int32_t>(2LL * n / 3);
    // With vx the layers share two thirds of the rows, which makes the factor 1.5 times the plain
    // one for styles 0 to 5. For n = 1200 and style 2, t is 800, the layer has 400 rows and the
    // factor is 1200 / 400 = 3.
    const bool vx = h.PrintHead2RowCW1RowVXMode == 1;
    switch (h.WhiteHeadPrintStyle) {
    case 0:
    case 1:
        return vx ? Layer{t, 1.5f} : Layer{n, 1.0f};
    case 2:
    case 3:
        return vx ? Layer{t / 2, 3.0f} : Layer{n / 2, 2.0f};
    case 4:
        if (IsTwoWhiteRowLayout8(p, true))
            return {n / 4, 4.0f};
        return vx ? Layer{t / 3, 4.5f} : Layer{n / 3, 3.0f};
    case 5:
        return vx ? Layer{t / 5, 7.5f} : Layer{n / 5, 5.0f};
    case 6:
        return {n / 3, 3.0f};
    case 7:
        return vx ? Layer{t / 3, 4.5f} : Layer{n / 4, 4.0f};
    default:
        return {n, 1.0f};
    }
}

// A varnish row that prints takes the groups of the last row that have a merge partner.
void ApplyVarnishLayer(const PrintParam& p, Layer& layer) {
    const auto& h = p.MachineSettings.HeadArrangement;
    const int last = h.ColorNo - 1;
    // Group 0 stands for the whole last row: when its head is missing or does not print, the layer
    // stays as it is.
    const int head = GetHeadIndex(p, last, 0);
    if (h.IfHasOil != 1 || head < 0 || static_cast<size_t>(head) >= h.IsPrinted.size() ||
        h.IsPrinted[static_cast<size_t>(head)] == 0)
        return;
    int merged = 0;
    for (int group = 0; group < h.GroupNo; ++group) {
        int k = GetHeadIndex(p, last, group);
        if (k >= 0 && GetMergePartner(p, k) != kNoMergePartner)
            ++merged;
    }
    // With 8 groups of which 2 are merged, split is 4: a quarter of the rows, four times the
    // factor. No merged group leaves the layer unchanged.
    int split = merged > 0 ? h.GroupNo / merged : 1;
    if (split == 0)
        split = 1;
    layer.rows /= split;
    layer.factor *= static_cast<float>(split);
}

// The share of a line count that is added on top of it; each mode not listed, 1 included, adds an
// eighth.
float BoostFactor(int boostMode) {
    switch (boostMode) {
    case 0:
        return 0.0f;
    case 2:
        return 0.2f;
    case 3:
        return 0.33f;
    case 4:
        return 0.5f;
    default:
        return 0.125f;
    }
}

bool IsFeatherPassCount(int passes) {
    static constexpr int kCounts[] = {2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};
    return std::find(std::begin(kCounts), std::end(kCounts), passes) != std::end(kCounts);
}

int32_t TruncOrZero(double value) {
    int32_t out = 0;
    return TruncToInt(value, out) ? out : 0;
}

// Line counts of levels 1 to 3 for a feathered pass count: each brought down to the nearest count that
// leaves the layer's remainder, never below it. A colour-white-colour layout printing without white
// feathers on half the nozzle rows at every level.
void FeatherLevels(IntList& lines, const Layer& layer, float boost, int passes, bool cwcWithoutWhite,
                   int32_t nozzleRows) {
    // passes has passed IsFeatherPassCount(), so it is never 0 here. With 1000 rows and 6 passes
    // the remainder is 4; a count of 100 boosted by 0.2 is 120, which comes down to 4 + 6 * 19 =
    // 118, and the other 882 rows make 6 feeds of 147.
    const int32_t remainder = (cwcWithoutWhite ? layer.rows / 2 : layer.rows) % passes;
    for (size_t level = 1; level < 4; ++level) {
        // Without white this layout ignores the listed counts, so levels 1 to 3 end up equal.
        const int32_t base = cwcWithoutWhite ? nozzleRows / 2 : lines[level];
        const float boosted =
            static_cast<float>(TruncOrZero(static_cast<float>(base) * boost)) + static_cast<float>(base);
        const int32_t t = TruncOrZero(boosted / layer.factor);
        lines[level] = remainder + passes * ((std::max(t, remainder) - remainder) / passes);
    }
}

// Line counts of every level for other pass counts: whole multiples of the pass count.
void PlainLevels(IntList& lines, const Layer& layer, int passes) {
    // A pass count below 1 would spoil the division. For 7 passes, a count of 100 and factor 3
    // give 33 lines, brought down to 28.
    const int step = passes < 1 ? 1 : passes;
    for (size_t level = 0; level < 4; ++level)
        lines[level] = step * (TruncOrZero(static_cast<float>(lines[level]) / layer.factor) / step);
}

} // namespace

void GetTaskGapOffsets(const PrintParam& record, std::span<int32_t> gaps, std::span<int32_t> gapBytes,
                       int taskCount, int scale, int resolution) {
    size_t count = std::min({static_cast<size_t>(std::max(taskCount, 0)), gaps.size(), gapBytes.size()});
    std::fill_n(gaps.begin(), count, 0);
    std::fill_n(gapBytes.begin(), count, 0);
    const IntList& list = record.MachineSettings.TaskGapHoriList;
    // The first task has no gap before it, so entry 0 stays 0. The last list entry serves all
    // later tasks: {10, 20} at scale 1 gives four tasks the gaps 0, 10, 20, 20.
    for (size_t i = 1; i < count && !list.empty(); ++i) {
        const long long gap = static_cast<long long>(scale) * list[std::min(i - 1, list.size() - 1)];
        int32_t bytes = 0;
        // A gap of 254 at resolution 720 gives 254 / 25.4 * 720 / 8 = 900 bytes.
        if (gap < INT32_MIN || gap > INT32_MAX ||
            !TruncToInt(static_cast<double>(gap) / 25.4 * resolution * 0.125, bytes)) {
            params::LogSettingsFault("TaskGapHoriList: the gap before task " + std::to_string(i) +
                                     " is too large; no gap used");
            continue;
        }
        gaps[i] = static_cast<int32_t>(gap);
        gapBytes[i] = bytes;
    }
}

void GetTaskGapOffsets(std::span<int32_t> gaps, std::span<int32_t> gapBytes, int taskCount, int scale,
                       int resolution) {
    const PrintParam* p = CurrentPrintParam();
    if (p) {
        GetTaskGapOffsets(*p, gaps, gapBytes, taskCount, scale, resolution);
        return;
    }
    size_t count = std::min({static_cast<size_t>(std::max(taskCount, 0)), gaps.size(), gapBytes.size()});
    std::fill_n(gaps.begin(), count, 0);
    std::fill_n(gapBytes.begin(), count, 0);
}

// Compares the travel with the width needed on each side. True also means that there was nothing
// to check: no record, the warning turned off, or UVLampCtrl other than 1.
bool IsUvLampRangeCovered() {
    const PrintParam* p = CurrentPrintParam();
    if (!p)
        return true;
    const auto& m = p->MachineSettings;
    if (m.UVIfShowWarning == 0 || m.UVLampCtrl != 1)
        return true;
    // A largest head position of 400 and a MaxAccDist of 100 give a travel of 650; a need of
    // exactly 650 on either side still counts as covered.
    const double travel = GetMaxHeadHoriPos(*p) + 2.0 * m.MaxAccDist + 50;
    const double base = 2 * m.UVlampWidth + m.UVPlateWidth;
    double right = base + m.UVMarginRight + m.UVLampExtendDis;
    double left = base + m.UVMarginLeft + m.UVLampExtendDis;
    if (m.IfUseOldLightPara == 0) {
        right += m.LeftRearCloseDelay;
        left += m.RightFrontCloseDelay;
    }
    return !(travel < left || travel < right);
}

int BuildFeatherSetting(FeatherSetting& out, int passCount, bool layered) {
    const PrintParam* p = CurrentPrintParam();
    if (!p) {
        out = FeatherSetting{};
        return 0;
    }
    return BuildFeatherSetting(*p, out, passCount, layered);
}

int BuildFeatherSetting(const PrintParam& settings, FeatherSetting& out, int passCount, bool layered) {
    const PrintParam* p = &settings;
    const auto& m = p->MachineSettings;
    const auto& h = m.HeadArrangement;
    const auto& record = m.FeatherSetting;
    const int32_t n = NozzleRows(h);
    const int32_t twoThirds = static_cast<int32_t>(2LL * n / 3);

    Layer layer{n, 1.0f};
    int boostMode = m.FeatherBoostMode;
    // White printing outranks the other two layouts, and only it takes the varnish split. A job
    // that is not layered keeps all rows and factor 1.
    if (layered && h.IfPrintWhite == 1) {
        layer = WhiteLayer(*p, n);
        ApplyVarnishLayer(*p, layer);
    } else if (layered && h.PrintHeadRowCWCMode == 1) {
        // FeatherLevels() halves these rows when no white prints: for n = 1200, 800 becomes 400,
        // the third that matches factor 3.
        layer = {twoThirds, 3.0f};
        if (boostMode != 0)
            boostMode = 3;
    } else if (layered && h.PrintHead2RowCW1RowVXMode == 1) {
        layer = {twoThirds, 1.5f};
    }

    // Filled apart and moved at the end, so that out may be the record's own FeatherSetting.
    FeatherSetting result;
    result.LineCount = record.LineCount;
    result.FeatherMode = record.FeatherMode < 0 || record.FeatherMode > 3 ? 0 : record.FeatherMode;
    result.FeatherWaveLength = record.FeatherWaveLength;
    result.FeatherLinesList = record.FeatherLinesList;
    if (result.FeatherLinesList.size() < 4) // a load always gives four; a record built by hand may not
        result.FeatherLinesList.resize(4, 0);

    if (IsFeatherPassCount(passCount)) {
        const bool cwcWithoutWhite = h.PrintHeadRowCWCMode == 1 && h.IfPrintWhite == 0;
        FeatherLevels(result.FeatherLinesList, layer, BoostFactor(boostMode), passCount, cwcWithoutWhite, n);
    } else {
        PlainLevels(result.FeatherLinesList, layer, passCount);
    }
    // Mode 0, which also replaces a mode out of range, must give no feather lines; PlainLevels()
    // may have left some.
    result.FeatherLinesList[0] = 0;
    out = std::move(result);
    return out.FeatherMode;
}

namespace {

// The inputs of the arc tables, checked; false (with a log line) when they give no arc.
struct ArcGeometry {
    double feed = 0;   // s: feed per pass in mm
    double radius = 0; // R
    double angle = 0;  // theta: angle of one pass on the cylinder
};

bool ArcGeometryOf(const PrintParam& p, int passes, ArcGeometry& arc) {
    const auto& m = p.MachineSettings;
    if (passes < 1) {
        params::LogSettingsFault("arc printing: pass count " + std::to_string(passes) + "; no arc offsets");
        return false;
    }
    if (!(m.RealPrinterResolution > 0)) {
        params::LogSettingsFault("RealPrinterResolution is 0; no arc offsets");
        return false;
    }
    if (!(m.ArcRadius > 0)) {
        params::LogSettingsFault("ArcRadius is 0; no arc offsets");
        return false;
    }
    const auto& lines = m.FeatherSetting.FeatherLinesList;
    const int mode = m.FeatherSetting.FeatherMode;
    const int32_t featherLines =
        mode >= 0 && static_cast<size_t>(mode) < lines.size() ? lines[static_cast<size_t>(mode)] : 0;
    // 1300 nozzle rows less 100 feather lines at resolution 600 are 50.8 mm, so 4 passes feed 12.7
    // mm each.
    arc.feed = (static_cast<double>(NozzleRows(m.HeadArrangement)) - featherLines) / m.RealPrinterResolution *
               25.4 / passes;
    arc.radius = m.ArcRadius;
    // a pass longer than the radius has no chord height (and beyond twice the radius no angle)
    if (!(std::fabs(arc.feed) <= arc.radius)) {
        params::LogSettingsFault("arc printing: feed per pass " + std::to_string(arc.feed) +
                                 " mm exceeds ArcRadius; no arc offsets");
        return false;
    }
    // The feed is taken as a chord of the circle: a feed equal to the radius gives 60 degrees.
    arc.angle = 2 * std::asin(arc.feed / (2 * arc.radius));
    return true;
}

// Follows a point (c, b) that starts at (0, k): each pass turns it by theta, lowers it by h and
// then moves it on by the feed. The tables hold the change before that feed. If c does not reach j
// within 100 passes, firstPass and excess keep the caller's values.
void FillArcOffsets(const PrintParam& p, const ArcGeometry& arc, int passes, ArcOffsetTable& y,
                    ArcOffsetTable& z, int& firstPass, double& excess) {
    const auto& m = p.MachineSettings;
    const double s = arc.feed, r = arc.radius, theta = arc.angle, k = m.ArcBedToGlassK;
    const double h = r - std::sqrt(r * r - s * s);
    const double v = r * std::sin((m.ArcLength - 2 * m.ArcStartPosY) / (2 * r));
    const double d0 = (0.5 * passes - 1) * s;
    double c = 0, b = k;
    bool reached = false;
    for (int pass = 1; pass <= 100; ++pass) {
        const size_t i = static_cast<size_t>(pass - 1);
        const double e = std::cos(theta) * c + std::sin(theta) * b;
        // Two mirrored halves: pass 1 fills entries 100 and 99, pass 100 fills 199 and 0. z
        // changes its sign between them, y does not.
        y[100 + i] = y[99 - i] = e - c;
        const double f = std::cos(theta) * b - std::sin(theta) * c - h;
        z[100 + i] = f - b;
        z[99 - i] = -(f - b);
        c = s + e;
        b = f;
        const double j = k * std::sin(pass * theta) + v * std::cos(pass * theta) + d0;
        if (!reached && c >= j) {
            reached = true;
            firstPass = pass;
            excess = c - j;
        }
    }
}

// Angle of the arc drive's output lever for crank angle phi (the linkage's own geometry); NaN where
// the linkage cannot reach.
double LinkageAngle(double phi) {
    // The constants hang together: 1463.0625 is 38.25 squared and 5852.25 is four times that, so
    // they can only change as a group. A negative root or an asin argument beyond 1 gives the NaN
    // that LinkagePulses() turns into false.
    const double r = std::sqrt(62824.0);
    const double x = r * std::cos(phi) - 225;
    const double y = r * std::sin(phi) + 122.5;
    const double l2 = x * x + y * y;
    const double t = l2 + 1463.0625 - 20164;
    return std::asin((t * y - x * std::sqrt(5852.25 * l2 - t * t)) / (2 * l2) / 38.25);
}

// Pulses between two crank angles; false where the linkage cannot reach them.
bool LinkagePulses(double from, double to, double anglePerPulse, int32_t& pulses) {
    constexpr double kPi = 3.1415927410125732; // the drive was calibrated with the single-precision pi
    const double degrees = std::fabs(LinkageAngle(from) - LinkageAngle(to)) / kPi * 180;
    // fabs() keeps the value from being negative, so adding 0.5 before truncating rounds to the
    // nearest pulse: 12.6 becomes 13.
    return TruncToInt(degrees * 18.9 / anglePerPulse + 0.5, pulses);
}

bool FillArcPulses(const PrintParam& p, double theta, ArcPulseTable& pulses) {
    const double perPulse = p.MachineSettings.ArcAnglePerPulse;
    if (!(perPulse > 0)) {
        params::LogSettingsFault("ArcAnglePerPulse is 0; no arc drive pulses");
        return false;
    }
    const double phi0 = std::atan(0.072);
    int unreachable = 0;
    for (int i = 1; i <= 100; ++i) {
        // Mirrored like the offset tables. Each step is computed between its own two crank angles,
        // because equal crank steps do not turn the lever equally.
        const size_t up = 100 - static_cast<size_t>(i), down = 99 + static_cast<size_t>(i);
        // an entry the linkage cannot reach keeps its 0
        unreachable += !LinkagePulses(phi0 + i * theta, phi0 + (i - 1) * theta, perPulse, pulses[up]);
        unreachable += !LinkagePulses(phi0 - i * theta, phi0 - (i - 1) * theta, perPulse, pulses[down]);
    }
    if (unreachable)
        params::LogSettingsFault("arc printing: " + std::to_string(unreachable) +
                                 " passes lie beyond the arc drive's reach; their pulses are 0");
    return true;
}

} // namespace

bool GetArcPassOffsets(ArcOffsetTable& yOffsets, ArcOffsetTable& zOffsets, ArcPulseTable& pulses,
                       int passCount, int& firstPass, double& excess) {
    return GetArcPassOffsets(CurrentPrintParam(), yOffsets, zOffsets, pulses, passCount, firstPass, excess);
}

bool GetArcPassOffsets(const PrintParam* p, ArcOffsetTable& yOffsets, ArcOffsetTable& zOffsets,
                       ArcPulseTable& pulses, int passCount, int& firstPass, double& excess) {
    // Cleared before the checks, so a failure there leaves zeros instead of an earlier job's
    // values.
    yOffsets.fill(0);
    zOffsets.fill(0);
    pulses.fill(0);
    ArcGeometry arc;
    if (!p || !ArcGeometryOf(*p, passCount, arc))
        return false;
    FillArcOffsets(*p, arc, passCount, yOffsets, zOffsets, firstPass, excess);
    // When this gives false for want of ArcAnglePerPulse, the y and z offsets are already filled.
    return FillArcPulses(*p, arc.angle, pulses);
}

void SwapStepRows(PrintParam& record, int a, int b) {
    const int passes = static_cast<int>(record.PrintModeLists.ToTalPassList.size());
    if (!params::ExchangeStepRows(record.MachineSettings.Calibration, passes, a, b))
        params::LogSettingsFault("step tables: rows " + std::to_string(a) + " and " + std::to_string(b) +
                                 " missing in a table; not exchanged there");
}

void SwapStepRows(int a, int b) {
    if (PrintParam* p = CurrentPrintParam())
        SwapStepRows(*p, a, b);
}

uint32_t GetInkDisplayColor(std::string_view ink) {
    // Keys match by exact case: "Gr" and "Br" are found as ChannelRowToName() writes them, while
    // "GR" gets the fallback 0xFFFFFF.
    static const std::unordered_map<std::string_view, uint32_t> kColors = {
        {"K", 0x151822},  {"C", 0xE9A000}, {"M", 0x7F00E4}, {"Y", 0x00F1FF},  {"LC", 0xF4CE7E},
        {"LM", 0xC29EF1}, {"W", 0xE0E0E6}, {"V", 0xD4D4D4}, {"B", 0xFF0000},  {"G", 0x808080},
        {"R", 0x0000CC},  {"O", 0x0099FF}, {"F", 0xF0D4D4}, {"Gr", 0x00FF00}, {"Br", 0x2D52A0},
    };
    auto it = kColors.find(ink);
    return it == kColors.end() ? 0xFFFFFF : it->second;
}
