#pragma once

// The curves of the wave and curve feathers: cubic Bezier segments, a closed smooth curve through a
// row of points, and the wave lengths in dots.

#include <cstdint>
#include <span>
#include <vector>

struct CurvePoint {
    double x = 0;
    double y = 0;
};

struct CurveSample {
    int32_t x = 0;
    int32_t y = 0;
};

struct BezierSegment {
    CurvePoint start;
    CurvePoint firstControl;
    CurvePoint secondControl;
    CurvePoint end;
};

// The coordinates at t: t = 1 gives the start point, t = 0 the end point.
double CubicBezierX(double t, const BezierSegment& segment);
double CubicBezierY(double t, const BezierSegment& segment);

// Appends to `out` a closed smooth curve through `points`: one segment from each point to the next,
// the last closing the curve, each sampled at t = 1, 1 - step, 1 - 2 step, ... down to 0, coordinates
// truncated. False, with nothing appended, without points or for a step that is not above 0.
bool BuildClosedCurve(std::span<const CurvePoint> points, std::vector<CurveSample>& out, double step);

// The wave length of the wave feather in dots, xDpi x mm / 25.4; at least one dot, so the wave always
// has a period.
double FeatherWaveLengthDots(double xDpi, double waveLengthMm);
// The same truncated, for the curve feather's points and sampling step; at least one dot, so its point
// loop advances and its step stays finite.
int FeatherCurveWaveLengthDots(double xDpi, double waveLengthMm);
