/*
 * Shows a build's progress as green blocks in a small frameless window. CreateWait sets the size
 * and starts a new block sequence, each Step adds a block and repaints at once, and paintEvent
 * draws the frame first and then the kept blocks over it.
 */
#include "app/runwaitwnd.h"

#include <QPainter>

namespace app {

CRunWaitWnd::CRunWaitWnd()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {}

void CRunWaitWnd::CreateWait(int width, int height) {
    width_ = width;
    height_ = height;
    barTop_ = height / 2 - 5;
    // The step distance is carried over, since replacing steps_ would lose one set earlier.
    const double step = steps_.step;
    steps_ = RunWaitSteps(width);
    steps_.step = step;
    setFixedSize(width, height);
    show();
    raise();
}

void CRunWaitWnd::Step() {
    blocks_.push_back(steps_.Step());
    // the builder does not return to the event loop until it is done
    repaint();
}

void CRunWaitWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnPaint(painter);
    for (const auto& block : blocks_)
        DrawBlock(painter, block);
}

void CRunWaitWnd::DrawBlock(QPainter& painter, const RunWaitSteps::Block& block) {
    painter.fillRect(block.x, barTop_, block.width, 10, QColor(0, 255, 0));
}

void CRunWaitWnd::OnPaint(QPainter& painter) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRect(0, 0, width_ - 1, height_ - 1), 5, 5);
    // The frame's edges in four shades of orange.
    const QRect r(1, 1, width_ - 2, height_ - 2);
    painter.fillRect(r.left(), r.top(), 3, r.height(), QColor(250, 196, 88));
    painter.fillRect(r.right() - 2, r.top(), 3, r.height(), QColor(251, 202, 106));
    painter.fillRect(r.left(), r.top(), r.width(), 2, QColor(252, 210, 121));
    painter.fillRect(r.left(), r.bottom() - 1, r.width(), 2, QColor(229, 151, 0));
    const int top = 2, bottom = height_ - 2;
    for (int y = top; y < bottom; ++y) {
        const int i = (y - top) * 63 / std::max(1, bottom - top);
        // Drawn last, the gradient leaves one pixel of each orange edge visible. As i reaches at
        // most 62, the colour runs from white to about (235, 235, 243).
        painter.fillRect(2, y, width_ - 4, 1, QColor(255 - i / 3, 255 - i / 3, 255 - i / 5));
    }
}

} // namespace app
