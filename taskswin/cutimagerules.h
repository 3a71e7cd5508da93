#pragma once

// The rules of the cut-print dialog, without its window: the task's printed size, fitting the preview,
// turning a mouse drag into a selection, the checks before Print and the dialog's text.

#include "tasks/cutregion.h"

#include <cstdint>
#include <string>

struct PrintParam;
struct TaskRecord;

namespace taskswin {

// The task's printed size in millimetres, 0 where its resolutions leave nothing to divide by.
struct CutTaskSize {
    int32_t WidthMm = 0, HeightMm = 0;
};
CutTaskSize CutTaskSizeOf(const TaskRecord& task, const PrintParam& settings);

// The picture fitted into a frame: picture pixels per display pixel and the display size.
struct FittedPicture {
    double Scale = 1;
    int32_t Width = 0, Height = 0;
};
FittedPicture FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t frameWidth,
                         int32_t frameHeight);

// The selection of a drag between two points given relative to the frame's top left, ordered and cut to
// the W x H display.
tasks::CutSelectionRecord SelectionFromDrag(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                                            int32_t width, int32_t height);

// A cut is set and lies inside the display.
bool CutSelectionValid(const tasks::CutSelectionRecord& selection, int32_t width, int32_t height);

// White underprint or reverse printing is on; several copies then cannot be cut.
bool WhiteOrReversePrinting(const PrintParam& settings);

// The dialog's text about the cut and the copies, in the current language.
std::string CutInfoText(const tasks::CutSelectionRecord& selection, const CutTaskSize& size, int32_t width,
                        int32_t height, int32_t horizontalCopies, int32_t verticalCopies);

// Texts of the cut print dialog (dialog 1050) besides its controls.
inline constexpr int kCutDialog = 1050;
inline constexpr int kCutInfoText = 1, kNoCutInfoText = 2, kCutInfoWrongText = 3, kCutCopiesRefusedText = 4,
                     kNoImageText = 5;

// The buttons are usable unless the machine prints or is paused in a print (states 10, 11, 22).
bool CutButtonsEnabled(int machineState);

} // namespace taskswin
