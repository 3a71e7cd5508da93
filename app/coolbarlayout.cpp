/*
 * Computes bar sizes and block positions as plain arithmetic, without touching a window.
 * FitContent sets the sizes, the layout calls answer from them, and a finished drag or some
 * dynamic modes write a new size back for later answers.
 */
#include "app/coolbarlayout.h"

#include <algorithm>

namespace app {

void CoolBarLayout::FitContent(BarSize content, BarSize floatingSize) {
    // The content size put into the minimum here is overwritten by the next line. For content 100
    // high, the height docked at the top becomes 100 + 6 + 3 = 109.
    horizontal = vertical = minimum = content;
    minimum = {50, 50};
    floating = floatingSize;
    horizontal.cy = content.cy + kEdgeWidth + kBorderInset;
    vertical.cx = content.cx + kEdgeWidth + kBorderInset;
}

BarSize CoolBarLayout::CalcFixedLayout(DockSide side, bool stretch, int dockWidth, int dockHeight) const {
    switch (side) {
    case DockSide::Floating:
        return floating;
    case DockSide::Top:
    case DockSide::Bottom:
        return {stretch ? kStretch : dockWidth + 4, horizontal.cy};
    default:
        return {vertical.cx, stretch ? kStretch : dockHeight + 4};
    }
}

BarSize CoolBarLayout::CalcDynamicLayout(int length, Mode mode) {
    switch (mode) {
    case Mode::MostRecentWidth:
        return floating;
    case Mode::Commit:
        floating.cx = length;
        return floating;
    case Mode::LengthIsHeight:
        floating.cy = std::max(length, minimum.cy);
        return floating;
    default:
        // This width is only an answer and is not kept; the floating width changes on Commit.
        return {std::max(length, minimum.cx), floating.cy};
    }
}

int CoolBarLayout::DockedSize(DockSide side) const {
    return side == DockSide::Top || side == DockSide::Bottom ? horizontal.cy : vertical.cx;
}

int CoolBarLayout::StopTracking(DockSide side, int from, int to, int dockExtent) {
    if (side == DockSide::Floating)
        return 0;
    const int current = DockedSize(side);
    int size = current;
    switch (side) {
    case DockSide::Top:
    case DockSide::Left:
        size = current + (to - from);
        break;
    default:
        // Right and bottom bars have their sizing edge on the low-coordinate side, so the sign
        // turns round: a bottom bar of 200 dragged from 500 to 470 becomes 230.
        size = current + (from - to);
        break;
    }
    const bool across = side == DockSide::Top || side == DockSide::Bottom;
    const int lowest = across ? minimum.cy : minimum.cx;
    // The minimum is applied last and wins over the upper limit.
    size = std::max(std::min(size, current + dockExtent), lowest);
    (across ? horizontal.cy : vertical.cx) = size;
    return size;
}

void RunWaitSteps::SetBlocks(int blocks) {
    // A width of 220 and 10 blocks give a step of 20. Zero or fewer blocks keep the old step,
    // which also avoids dividing by zero.
    if (blocks > 0)
        step = static_cast<double>(width_ - 20) / blocks;
}

RunWaitSteps::Block RunWaitSteps::Step() {
    // Once a block would cross the right margin it is pulled back to end there, so further calls
    // repeat the last place. With width 100 and step 10 the blocks start at 10 to 80, and the
    // ninth is at 80 again.
    if (static_cast<int>(step + position_) > width_ - 10)
        position_ = width_ - 10 - step;
    // The extra pixel closes the gaps that cutting off fractional positions would leave.
    Block block{static_cast<int>(position_), step > 1 ? static_cast<int>(step + 1) : 1};
    position_ += step;
    return block;
}

} // namespace app
