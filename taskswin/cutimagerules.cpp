/*
 * Works out sizes, selections and texts for cutting a rectangle out of a print task, with no
 * window involved. A drag becomes a rectangle in display pixels, a separate check decides whether
 * it can be used, and the text turns it into millimetres by the share of the display it covers.
 * Nothing is remembered between calls, so the caller carries the selection and the size from one
 * step to the next.
 */
#include "taskswin/cutimagerules.h"

#include "params/textutil.h"

#include "params/printparam.h"
#include "res/strings.h"
#include "res/windowtexts.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <cstdio>

namespace taskswin {

namespace {

int32_t ToInt(double value) {
    // NaN fails both comparisons, so the negated test sends it to 0 along with values outside
    // int32, whose conversion would be undefined.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return int32_t(value);
}

} // namespace

CutTaskSize CutTaskSizeOf(const TaskRecord& task, const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    // Two whole-number resolutions stand for fractional ones: 36286 pixels at 362 give 2540 mm,
    // where dividing by 362 itself would give 2546.
    double x = task.PrintXResolution == 362   ? 362.8571
               : task.PrintXResolution == 725 ? 725.7143
                                              : task.PrintXResolution + 0.0000001;
    CutTaskSize size;
    if (task.PrintXResolution > 0)
        size.WidthMm = ToInt(task.PixelWidth / x * 25.4);
    if (m.PrinterResolution > 0) {
        // The ratio is rounded to the nearest whole number, so 1200 over 600 gives 2. A ratio
        // below one half gives 0 and leaves the height at 0.
        int32_t r = ToInt(double(task.PrintYResolution) / m.PrinterResolution + 0.5);
        if (r > 0 && m.RealPrinterResolution > 0)
            size.HeightMm = ToInt(task.LineCount / (r * m.RealPrinterResolution) * 25.4);
    }
    return size;
}

FittedPicture FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t frameWidth,
                         int32_t frameHeight) {
    FittedPicture fit;
    if (pictureWidth <= 0 || pictureHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return fit;
    // The larger ratio wins so that both sides fit: 4000 x 1000 in 400 x 200 gives scale 10 and
    // 400 x 100.
    fit.Scale = std::max(double(pictureWidth) / frameWidth, double(pictureHeight) / frameHeight);
    fit.Width = std::max(1, int32_t(pictureWidth / fit.Scale));
    fit.Height = std::max(1, int32_t(pictureHeight / fit.Scale));
    return fit;
}

tasks::CutSelectionRecord SelectionFromDrag(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                                            int32_t width, int32_t height) {
    tasks::CutSelectionRecord s;
    s.CutSet = true;
    auto axis = [](int32_t a, int32_t b, int32_t limit, int32_t& at, int32_t& length) {
        if (a > b)
            std::swap(a, b);
        at = a;
        length = b - a;
        if (at > limit)
            at = 0;
        // With a limit of 400, a drag from 350 to 450 keeps its start and is shortened to 50.
        if (at + length > limit)
            length = limit - at;
    };
    axis(startX, endX, width, s.X, s.Width);
    axis(startY, endY, height, s.Y, s.Height);
    return s;
}

bool CutSelectionValid(const tasks::CutSelectionRecord& s, int32_t width, int32_t height) {
    // A drag may start left of or above the frame, but the cut must still cover part of the picture.
    return s.CutSet && s.Width > 0 && s.Height > 0 && s.X + s.Width <= width && s.Y + s.Height <= height &&
           s.X + s.Width > 0 && s.Y + s.Height > 0;
}

bool WhiteOrReversePrinting(const PrintParam& settings) {
    const auto& m = settings.MachineSettings;
    const auto& h = m.HeadArrangement;
    // While white is printed, a nonzero head position settles the answer alone; the
    // reverse-printing test below is then not reached.
    if (h.IfPrintWhite == 1 && h.WhiteHeadVerPos != 0)
        return h.WhiteHeadPrintStyle == 1 && h.WhiteHeadVerPos > 0;
    if (h.IfPrintWhite == 1 && h.PrintHeadRowWCVMode == 1)
        return h.WhiteHeadPrintStyle == 1;
    return m.ForcePrintYDir != 0 && (m.PrintVer == 5 || m.CurrentPrinter.PrinterSeries == "RV");
}

std::string CutInfoText(const tasks::CutSelectionRecord& s, const CutTaskSize& size, int32_t width,
                        int32_t height, int32_t horizontalCopies, int32_t verticalCopies) {
    char text[512];
    if (s.CutSet && width > 0 && height > 0) {
        int32_t cutWidth = ToInt(float(size.WidthMm) * float(s.Width) / float(width));
        // The product is formed in 64 bits so it cannot overflow: 1000 mm with 50 of 400 display
        // rows gives 125 mm.
        int32_t cutHeight = int32_t(int64_t(size.HeightMm) * s.Height / height);
        const std::string format =
            res::LoadString(res::DialogTextId(kCutDialog, res::kStaticTexts + kCutInfoText));
        // The format comes from the string table, so its placeholders must match these six
        // integers in order.
        std::snprintf(text, sizeof text, format.c_str(), cutWidth, cutHeight, horizontalCopies,
                      verticalCopies, SaturatingProduct(horizontalCopies, cutWidth),
                      SaturatingProduct(verticalCopies, cutHeight));
    } else {
        const std::string format =
            res::LoadString(res::DialogTextId(kCutDialog, res::kStaticTexts + kNoCutInfoText));
        std::snprintf(text, sizeof text, format.c_str(), horizontalCopies, verticalCopies);
    }
    return text;
}

bool CutButtonsEnabled(int machineState) {
    return machineState != 10 && machineState != 11 && machineState != 22;
}

} // namespace taskswin
