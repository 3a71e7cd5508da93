/*
 * Turns a row of points into a closed smooth curve of integer samples, and wave lengths in
 * millimetres into dots. A first pass places two control points around each point; a second joins
 * neighbours with cubic Bezier segments and samples them. No state is kept between calls.
 */
#include "headdata/feathercurve.h"

#include "platform/saturate.h"

#include <cmath>

namespace {

constexpr double kMmPerInch = 25.4;
// Wave lengths are held to this (about a metre), wider than any row, so that the curve feather samples a
// bounded number of points whatever the setting says.
constexpr double kMaxWaveDots = 1 << 20;

double Bezier(double t, double start, double first, double second, double end) {
    double u = 1 - t;
    return u * u * u * end + 3 * t * u * u * second + 3 * t * t * u * first + t * t * t * start;
}

CurvePoint Mid(CurvePoint a, CurvePoint b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The control point pulled toward its point: p + truncation of ((c - p) x 0.6), per coordinate.
CurvePoint Pulled(CurvePoint p, CurvePoint c) {
    return {p.x + std::trunc((c.x - p.x) * 0.6), p.y + std::trunc((c.y - p.y) * 0.6)};
}

} // namespace

double CubicBezierX(double t, const BezierSegment& s) {
    return Bezier(t, s.start.x, s.firstControl.x, s.secondControl.x, s.end.x);
}

double CubicBezierY(double t, const BezierSegment& s) {
    return Bezier(t, s.start.y, s.firstControl.y, s.secondControl.y, s.end.y);
}

bool BuildClosedCurve(std::span<const CurvePoint> p, std::vector<CurveSample>& out, double step) {
    size_t n = p.size();
    if (n == 0 || !(step > 0))
        return false;
    std::vector<CurvePoint> mid(n), before(n), after(n);
    for (size_t k = 0; k < n; ++k)
        mid[k] = Mid(p[k], p[(k + 1) % n]);
    for (size_t k = 0; k < n; ++k) {
        // The end points have no midpoint across the closing edge here, so they average with their
        // own. Testing k == 0 first keeps a single point from reaching mid[n - 2].
        CurvePoint centre = k == 0       ? Mid(p[0], mid[0])
                            : k == n - 1 ? Mid(p[n - 1], mid[n - 2])
                                         : Mid(mid[k], mid[k - 1]);
        CurvePoint shift{std::trunc(p[k].x - centre.x), std::trunc(p[k].y - centre.y)};
        CurvePoint b = mid[(k + n - 1) % n];
        CurvePoint a = mid[k];
        // For (20, 20) between (0, 0) and (40, 0), the midpoints (10, 10) and (30, 10) shift by
        // (0, 10), giving controls (14, 20) and (26, 20): opposite sides, so no corner.
        before[k] = Pulled(p[k], {b.x + shift.x, b.y + shift.y});
        after[k] = Pulled(p[k], {a.x + shift.x, a.y + shift.y});
    }
    // Needs the finished first pass, as each segment ends on the next point's `before`.
    for (size_t k = 0; k < n; ++k) {
        size_t next = (k + 1) % n;
        BezierSegment s{p[k], after[k], before[next], p[next]};
        for (double t = 1; t >= 0; t -= step)
            out.push_back(
                {platform::Saturate32(CubicBezierX(t, s)), platform::Saturate32(CubicBezierY(t, s))});
    }
    return true;
}

double FeatherWaveLengthDots(double xDpi, double waveLengthMm) {
    double dots = xDpi * waveLengthMm / kMmPerInch;
    // Negated so that NaN also gives one dot.
    if (!(dots >= 1))
        return 1;
    return std::fmin(dots, kMaxWaveDots);
}

int FeatherCurveWaveLengthDots(double xDpi, double waveLengthMm) {
    // The bounds above make the cast fit: 300 dpi and 10 mm give 118.11, so 118.
    return static_cast<int>(std::trunc(FeatherWaveLengthDots(xDpi, waveLengthMm)));
}
