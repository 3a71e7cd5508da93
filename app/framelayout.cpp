// The frame's layout across runs: the bars as the operator left them, kept in the profile and fitted to
// the screen of the next start; and what of the window an observer sees on the screen.

#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "app/stateview.h"
#include "taskswin/taskview.h"
#include "ui/observe.h"

#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

// Raised when the bars change so that an older layout no longer fits them; an older one is then left.
constexpr int kLayoutVersion = 1;
const char* const kBarsKey = "Layout/Bars";
const char* const kTaskSplitterKey = "Layout/TaskSplitter";

constexpr int kObserveAfterMs = 300;

QRect OnScreen(const QWidget* widget) {
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->screen() ? global & widget->screen()->geometry() : global;
}

} // namespace

void CMainFrame::KeepLayoutIn(QSettings* profile) {
    layoutProfile_ = profile;
    if (!profile)
        return;
    const QByteArray bars = profile->value(kBarsKey).toByteArray();
    if (bars.isEmpty() || !restoreState(bars, kLayoutVersion))
        return;
    TaskSplitter_->restoreState(profile->value(kTaskSplitterKey).toByteArray());
    // a panel bar whose panel is not there would be an empty pane, whatever the last run showed
    if (!bars_[0]->HasPanel())
        bars_[0]->hide();
    // once the bars are shown, with their window frames
    QTimer::singleShot(0, this, &CMainFrame::FitFloatingBars);
}

void CMainFrame::SaveLayout() {
    if (!layoutProfile_)
        return;
    layoutProfile_->setValue(kBarsKey, saveState(kLayoutVersion));
    layoutProfile_->setValue(kTaskSplitterKey, TaskSplitter_->saveState());
    layoutProfile_->sync();
}

// A bar left floating on a larger screen, or beyond this one's edge, is brought whole onto the screen,
// its window frame included once the frame is known. Docked bars need nothing: the window is never
// larger than its screen, and the docks share what it has.
void CMainFrame::FitFloatingBars() {
    for (CMyCoolBar* bar : bars_) {
        if (!bar || !bar->isFloating() || !bar->isVisible())
            continue;
        const QScreen* screen = bar->screen() ? bar->screen() : this->screen();
        if (!screen)
            continue;
        const QRect outer = bar->frameGeometry(), inner = bar->geometry();
        QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
        // not framed by the window manager yet: room for its title bar
        if (frame.isNull() && !bar->windowFlags().testFlag(Qt::FramelessWindowHint))
            frame.setTop(bar->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, bar));
        const QRect room = screen->availableGeometry().marginsRemoved(frame);
        QRect place = inner;
        place.setSize(place.size().boundedTo(room.size()).expandedTo(bar->minimumSize()));
        place.moveLeft(
            std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - place.width() + 1)));
        place.moveTop(
            std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - place.height() + 1)));
        if (place != inner)
            bar->setGeometry(place);
        // shown before the window it belongs to, it would stay behind it
        bar->raise();
    }
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    ObserveLayoutSoon();
}

void CMainFrame::ObserveLayoutSoon() {
    if (!layoutObserver_) {
        layoutObserver_ = new QTimer(this);
        layoutObserver_->setSingleShot(true);
        connect(layoutObserver_, &QTimer::timeout, this, &CMainFrame::ObserveLayout);
    }
    layoutObserver_->start(kObserveAfterMs);
}

// "<frame x,y wxh> screen <wxh> state <wxh on the screen> rows <task rows on the screen>"
void CMainFrame::ObserveLayout() {
    if (!isVisible() || !screen() || !stateView_ || !taskList_)
        return;
    const QRect frame = frameGeometry();
    const QRect screenArea = screen()->geometry();
    const QRect state = stateView_->isVisible() ? OnScreen(stateView_) : QRect();
    const QTableWidget* grid = taskList_->Grid();
    const int rowHeight = std::max(grid->verticalHeader()->defaultSectionSize(), 1);
    const int rows = taskList_->isVisible() ? OnScreen(grid->viewport()).height() / rowHeight : 0;
    ui::Observe("layout", QString("%1,%2 %3x%4 screen %5x%6 state %7x%8 rows %9")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(screenArea.width())
                              .arg(screenArea.height())
                              .arg(std::max(state.width(), 0))
                              .arg(std::max(state.height(), 0))
                              .arg(rows));
}

} // namespace app
