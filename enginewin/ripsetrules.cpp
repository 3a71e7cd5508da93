/*
 * Works out a stream's printed width and length in whole millimetres, each guarded separately so
 * that one bad divisor leaves the other figure intact.
 */
#include "enginewin/ripsetrules.h"

#include "params/printparam.h"
#include "platform/saturate.h"

#include <cmath>
#include <cstdio>

namespace enginewin {

namespace {

// A millimetre figure kept inside the int range.
int Millimetres(double value) {
    return platform::SaturateFinite<int>(value);
}

} // namespace

std::string RipStreamSizeText(const RipFileHeader& header, const PrintParam& param) {
    const auto& m = param.MachineSettings;
    const int width =
        header.XResolution > 0 ? Millimetres(double(header.Width) / header.XResolution * 25.4) : 0;
    int length = 0;
    if (m.PrinterResolution > 0) {
        // Rounds to the nearest whole multiple: 1200 over 600 gives 2, but 200 over 600 gives 0,
        // which leaves the length at 0.
        const double multiple = std::trunc(double(header.YResolution) / m.PrinterResolution + 0.5);
        const double perLine = multiple * m.RealPrinterResolution;
        if (perLine > 0)
            length = Millimetres(static_cast<float>(header.Lines) / perLine * 25.4);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d * %d", width, length);
    return text;
}

} // namespace enginewin
