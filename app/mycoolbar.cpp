/*
 * Provides the frame's docking bars and the two-pane splitter that one of them can host. A bar is
 * constructed empty, and one of its three creation methods then decides its content kind, its
 * layout sizes and its widget. Tool boxes and set-up panels go into a scroll area that is made on
 * demand, while the splitter is set directly. Set-up panels come from a factory shared by all
 * bars; a bar created before the factory is installed shows a placeholder until a later update
 * with refresh 0 replaces it.
 */
#include "app/mycoolbar.h"

#include "ui/controls.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBox>

namespace app {

namespace {

CMyCoolBar::PanelFactory& Factory() {
    // Made on first use and returned by reference, so the installer assigns through it and every
    // bar sees the same factory. The reload function below works alike.
    static CMyCoolBar::PanelFactory factory;
    return factory;
}
CMyCoolBar::PanelReload& Reload() {
    static CMyCoolBar::PanelReload reload;
    return reload;
}

QWidget* Placeholder(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

COutlookSplitterWnd::COutlookSplitterWnd(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName("TaskSplitter");
    setChildrenCollapsible(false);
    // Drawn flat in the button face colour.
    setStyleSheet("QSplitter::handle { background: palette(button); border: 1px solid palette(mid); }");
    // Both panes need a widget from the start, because the splitter counts panes by the widgets
    // added and SetPane can only replace an existing one.
    addWidget(Placeholder(this));
    addWidget(Placeholder(this));
    widget(0)->setMinimumWidth(10);
    widget(1)->setMinimumWidth(10);
    widget(0)->resize(113, 200);
    widget(1)->resize(1100, 200);
    resize(500, 200);
    KeepStatusPaneWidth();
    // Of the starting width of 500, 270 goes to the status pane and 230 to the task list.
    setSizes({kStatusPaneWidth, 500 - kStatusPaneWidth});
}

QWidget* COutlookSplitterWnd::GetPane(int row, int column) const {
    // There is only one row, so any other row gives null, as does a column without a widget.
    return row == 0 ? widget(column) : nullptr;
}

void COutlookSplitterWnd::SetPane(int column, QWidget* pane) {
    // Remembered because putting in another widget can change how the width is shared; the sizes
    // are put back at the end.
    const auto sizesBefore = sizes();
    QWidget* old = replaceWidget(column, pane);
    // The replaced widget comes back without a parent, so nothing else would delete it.
    if (old)
        old->deleteLater();
    pane->setMinimumWidth(10);
    // The stretch factor belongs to the widget in the pane, not to the pane, so it has to be set
    // again for the new one.
    KeepStatusPaneWidth();
    setSizes(sizesBefore);
}

// The status pane keeps a width that holds a print's progress at a glance; a wider window goes to the
// task list.
void COutlookSplitterWnd::KeepStatusPaneWidth() {
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
}

CMyCoolBar::CMyCoolBar(const QString& title, int windowId, QWidget* parent) : QDockWidget(title, parent) {
    ui::SetControlId(this, windowId);
    setMinimumSize(layout_.minimum.cx, layout_.minimum.cy);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
}

bool CMyCoolBar::CreateOutlookBar(QToolBox* control, int controlId, int folderCount,
                                  const std::vector<std::vector<QString>>& folders) {
    ui::SetControlId(control, controlId);
    control->setStyleSheet("QToolBox { background: rgb(128, 128, 128); }");
    int image = 0;
    // Stops at the smaller of the stated count and the folders actually given.
    for (int i = 0; i < folderCount && i < static_cast<int>(folders.size()); ++i) {
        const auto& folder = folders[static_cast<std::size_t>(i)];
        auto* items = new QListWidget(control);
        for (std::size_t k = 1; k < folder.size(); ++k) {
            auto* item = new QListWidgetItem(folder[k], items);
            // The number runs on across folders: if the first has three items they get 0, 1 and 2,
            // and the second folder starts at 3.
            item->setData(Qt::UserRole, image++);
        }
        control->addItem(items, folder.empty() ? QString() : folder.front());
    }
    if (control->count() > 0)
        control->setCurrentIndex(0);
    control->resize(140, 200);
    SetContent(control);
    layout_.FitContent({140, 200}, {220, 380});
    content_ = OutlookBar;
    return true;
}

bool CMyCoolBar::CreateSplitterBar(COutlookSplitterWnd* splitter) {
    setWidget(splitter);
    layout_.FitContent({500, 200}, {680, 280});
    content_ = Splitter;
    return true;
}

bool CMyCoolBar::CreatePanelBar(int selector) {
    selector_ = selector;
    content_ = SetupPanel;
    // An unknown selector gives 0: the bar is then marked as a panel bar but gets no widget, and
    // the call still returns true.
    const int width = selector == 20001 ? 189 : selector == 20002 ? 180 : selector == 20003 ? 430 : 0;
    if (width == 0)
        return true;
    layout_.vertical = {width, 200};
    QWidget* panel = Factory() ? Factory()(selector, this) : nullptr;
    // Kept separately because Panel() also returns the placeholder, so a non-null result there
    // does not prove that a real panel exists.
    hasPanel_ = panel != nullptr;
    SetContent(panel ? panel : Placeholder(this));
    return true;
}

void CMyCoolBar::SetContent(QWidget* content) {
    if (!scroll_) {
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName("BarView");
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(scroll_);
    }
    // the old content goes once the events under way are done with it; till then it stays a hidden child
    QWidget* old = scroll_->takeWidget();
    // The scroll area has given the widget up without deleting it. Hiding it and making the bar
    // its parent keeps it from turning into a window of its own and ties its life to the bar.
    if (old) {
        old->hide();
        old->setParent(this);
    }
    scroll_->setWidget(content);
    // as wide as the content and its scroll bar: only its height scrolls
    scroll_->setMinimumWidth(content->minimumSizeHint().width() +
                             scroll_->verticalScrollBar()->sizeHint().width());
    if (old)
        old->deleteLater();
}

QWidget* CMyCoolBar::Panel() const {
    // Both tests are needed: a shortcut bar has a scroll area too, but its content is no panel,
    // and an unknown selector leaves a panel bar without a scroll area.
    return content_ == SetupPanel && scroll_ ? scroll_->widget() : nullptr;
}

void CMyCoolBar::DeletePanel() {
    if (HasPanel())
        delete Panel();
    hasPanel_ = false;
}

int CMyCoolBar::UpdatePanels(int refresh) {
    if (content_ != SetupPanel || !Factory())
        return 0;
    if (refresh == 1) {
        if (Reload() && Panel())
            Reload()(Panel());
        return 1;
    }
    QWidget* panel = Factory()(selector_, this);
    // The new panel is built before the old one is touched, so when the factory returns null the
    // bar keeps what it shows.
    if (!panel)
        return 0;
    hasPanel_ = true;
    SetContent(panel);
    return 1;
}

void CMyCoolBar::SetPanelFactory(PanelFactory factory, PanelReload reload) {
    // Bars that already exist do not change by this; they use the new functions at their next
    // UpdatePanels.
    Factory() = std::move(factory);
    Reload() = std::move(reload);
}

QSize CMyCoolBar::sizeHint() const {
    if (isFloating())
        return {layout_.floating.cx, layout_.floating.cy};
    // A docked bar takes its width from the vertical layout and its height from the horizontal
    // one. The bar of selector 20003 thus asks for a width of 430, and the 200 stored beside it is
    // not used here.
    return {layout_.vertical.cx, layout_.horizontal.cy};
}

} // namespace app
