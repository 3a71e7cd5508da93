#pragma once

// Cut printing: the rectangle the operator selects on a task's preview, and the request that carries it
// to the print command as fractions of the image.

#include <cstdint>

struct TaskRecord;

namespace tasks {

// The selection in display pixels of the fitted preview, y counted from the top.
struct CutSelectionRecord {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool CutSet = false;
};

// Fractions 0 to 1 of the image's width and height; the print command takes a pending request.
struct CutRegionRequestRecord {
    uint8_t Pending = 0;
    float Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// One of each per program, used on the user-interface thread only.
extern CutSelectionRecord CutSelection;
extern CutRegionRequestRecord CutRegionRequest;

// The request for `selection` of a W x H display; with PreviewDir 0 the selection is first mirrored in
// both directions (and keeps the mirrored values).
CutRegionRequestRecord MakeCutRegionRequest(CutSelectionRecord& selection, int32_t width, int32_t height,
                                            int32_t previewDir);

// The print command's side: a pending request is cleared and becomes the task's cut fields; without one
// the task prints whole.
void TakeCutRegionRequest(CutRegionRequestRecord& request, TaskRecord& task);

// The selection that shows the task's cut again on a W x H display: the whole picture without a cut, or
// when the task's byte or line count leaves no span to divide by.
CutSelectionRecord SelectionOfTaskCut(const TaskRecord& task, int32_t width, int32_t height,
                                      int32_t previewDir);

} // namespace tasks
