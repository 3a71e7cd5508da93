#pragma once

// The small top-most window with a growing green bar that shows the progress of a preview build.

#include "app/coolbarlayout.h"
#include "tasks/ripread.h"

#include <QWidget>

#include <vector>

class QPainter;

namespace app {

class CRunWaitWnd : public QWidget, public PreviewWaitWindow {
    Q_OBJECT
public:
    CRunWaitWnd();
    // Sizes the window and shows it on top, without a caption or border.
    void CreateWait(int width, int height) override;
    // The distance between blocks; the owner sets it before the first Step.
    void SetStep(double step) override { steps_.step = step; }
    // Draws the next block of the bar.
    void Step() override;
    void Destroy() override { hide(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The frame and its gradient, and one green block of the bar.
    void OnPaint(QPainter& painter);
    void DrawBlock(QPainter& painter, const RunWaitSteps::Block& block);

    int width_ = 0;
    int height_ = 0;
    int barTop_ = 0;
    RunWaitSteps steps_{0};
    std::vector<RunWaitSteps::Block> blocks_;
};

} // namespace app
