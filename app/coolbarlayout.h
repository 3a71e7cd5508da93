#pragma once

// The sizes of a docking bar of the main frame: what it asks for docked and floating, and how a drag of
// its sizing edge changes its docked size. The window applies the answers.

namespace app {

struct BarSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const BarSize&) const = default;
};

enum class DockSide { Top, Left, Right, Bottom, Floating };

// Dock bar ids of the four sides.
inline constexpr int kDockTop = 59419, kDockLeft = 59420, kDockRight = 59421, kDockBottom = 59422;

class CoolBarLayout {
public:
    static constexpr int kEdgeWidth = 6;
    static constexpr int kGripperWidth = 20;
    static constexpr int kBorderInset = 3;
    static constexpr int kStretch = 32767;

    BarSize minimum{50, 50};
    BarSize horizontal{200, 200}; // docked at the top or bottom: its height is used
    BarSize vertical{175, 200};   // docked left or right: its width is used
    BarSize floating{250, 400};

    // The size of a bar with content of `content`: all sizes take it, the docked ones grown by the
    // sizing edge and border inset, the floating one given.
    void FitContent(BarSize content, BarSize floatingSize);

    // `dockWidth` / `dockHeight` are the width of the top dock site and the height of the left one.
    BarSize CalcFixedLayout(DockSide side, bool stretch, int dockWidth, int dockHeight) const;

    enum class Mode { MostRecentWidth, Commit, LengthIsHeight, LengthIsWidth };
    // The floating answers; a commit or a height keeps the new floating size.
    BarSize CalcDynamicLayout(int length, Mode mode);

    // The docked size after the sizing edge was dragged from `from` to `to` (the coordinate across the
    // edge): held between the minimum and the current size plus the dock site's extent, and kept.
    int StopTracking(DockSide side, int from, int to, int dockExtent);

    int DockedSize(DockSide side) const;
};

// The block positions of the wait window's green bar.
class RunWaitSteps {
public:
    explicit RunWaitSteps(int width) : width_(width) {}
    // The step that spreads `blocks` blocks over the window between its 10-pixel margins.
    void SetBlocks(int blocks);
    double step = 10.0;
    // Where the next block goes (x) and how wide it is; advances the position.
    struct Block {
        int x;
        int width;
    };
    Block Step();

private:
    int width_;
    double position_ = 10.0;
};

} // namespace app
