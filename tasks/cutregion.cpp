#include "tasks/cutregion.h"

#include "tasks/taskrecord.h"

#include <algorithm>

namespace tasks {

CutSelectionRecord CutSelection;
CutRegionRequestRecord CutRegionRequest;

// The offsets 3.4, 4.25 and 0.85 make this and SelectionOfTaskCut inverse to each other.
CutRegionRequestRecord MakeCutRegionRequest(CutSelectionRecord& s, int32_t width, int32_t height,
                                            int32_t previewDir) {
    if (previewDir == 0) {
        s.X = width - s.X - s.Width;
        s.Y = height - s.Y - s.Height;
    }
    CutRegionRequestRecord r;
    if (width <= 0 || height <= 0)
        return r;
    const float w = float(width), h = float(height);
    r.Pending = 1;
    r.Right = 1.0f - (float(s.X) + 3.4f) / w;
    r.Left = 1.0f - float(s.X + s.Width) / w;
    r.Bottom = 1.0f - (float(s.Y) + 4.25f) / h;
    r.Top = 1.0f - (float(s.Y + s.Height) + 0.85f) / h;
    // A selection reaching past the picture's left or top edge would give fractions above 1 and cut
    // fields past the line's last byte or the file's last line: every fraction is kept within 0 to 1.
    for (float* f : {&r.Left, &r.Right, &r.Top, &r.Bottom})
        *f = std::clamp(*f, 0.0f, 1.0f);
    return r;
}

namespace {

// The byte or line of a cut edge; damaged counts and fractions stay within the int range.
int32_t CutIndex(int32_t count, float fraction) {
    const float at = float(std::max<int64_t>(int64_t{count} - 1, 0)) * fraction;
    if (!(at > 0))
        return 0;
    return int32_t(std::min(at, 2147483520.0f)); // the largest float below 2^31
}

} // namespace

void TakeCutRegionRequest(CutRegionRequestRecord& request, TaskRecord& task) {
    if (!request.Pending) {
        task.CutEnabled = false;
        task.CutWidthFraction = 1;
        task.CutHeightFraction = 1;
        return;
    }
    request.Pending = 0;
    task.CutEnabled = true;
    task.ResumeRequested = false;
    task.CutFirstByte = CutIndex(task.BytesPerLine, request.Left);
    task.CutLastByte = CutIndex(task.BytesPerLine, request.Right);
    task.CutWidthFraction = request.Right - request.Left;
    task.CutFirstLine = CutIndex(task.LineCount, request.Top);
    task.CutLastLine = CutIndex(task.LineCount, request.Bottom);
    task.CutHeightFraction = request.Bottom - request.Top;
}

CutSelectionRecord SelectionOfTaskCut(const TaskRecord& task, int32_t width, int32_t height,
                                      int32_t previewDir) {
    CutSelectionRecord s{0, 0, width, height, false};
    const double u = double(task.BytesPerLine) - 1, t = double(task.LineCount) - 1;
    // A task one byte wide or one line long has nothing to divide by: shown whole.
    if (task.CutFirstByte == task.CutLastByte || task.CutFirstLine == task.CutLastLine || u < 1 || t < 1)
        return s;
    auto within = [](int32_t v, double high) { return v >= 0 && v <= high; };
    if (!within(task.CutFirstByte, u) || !within(task.CutLastByte, u) || !within(task.CutFirstLine, t) ||
        !within(task.CutLastLine, t))
        return s;
    s.X = int32_t(width * (1 - task.CutLastByte / u) - 3.4);
    s.Y = int32_t(height * (1 - task.CutLastLine / t) - 4.25);
    s.Width = int32_t(width * (1 - task.CutFirstByte / u) - s.X);
    s.Height = int32_t(height * (1 - task.CutFirstLine / t) - s.Y - 0.85);
    s.CutSet = true;
    if (previewDir == 0) {
        s.X = width - s.Width - s.X;
        s.Y = height - s.Height - s.Y;
    }
    return s;
}

} // namespace tasks
