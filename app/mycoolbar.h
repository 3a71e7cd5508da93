#pragma once

// The docking bars of the main frame and what they host: the shortcut bar, the status/task splitter and
// the print set-up panels.

#include "app/coolbarlayout.h"

#include <QDockWidget>
#include <QSplitter>

#include <functional>

class QScrollArea;
class QToolBox;

namespace app {

class CMainFrame;

// The splitter of the "Task" bar: the status panel on the left, the task list on the right, drawn flat.
class COutlookSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kStatusPaneWidth = 270;

    explicit COutlookSplitterWnd(QWidget* parent = nullptr);
    // Pane (0, column): the status panel (0) or the task list (1).
    QWidget* GetPane(int row, int column) const;
    // Replaces the placeholder of a pane when its window is built.
    void SetPane(int column, QWidget* pane);

private:
    void KeepStatusPaneWidth();
};

class CMyCoolBar : public QDockWidget {
    Q_OBJECT
public:
    enum Content { OutlookBar = 3, Splitter = 4, SetupPanel = 5 };

    CMyCoolBar(const QString& title, int windowId, QWidget* parent);

    // The shortcut bar: a tool box with one page per folder of `folders` (the first string the folder's
    // name, the others its items).
    bool CreateOutlookBar(QToolBox* control, int controlId, int folderCount,
                          const std::vector<std::vector<QString>>& folders);
    bool CreateSplitterBar(COutlookSplitterWnd* splitter);
    // A print set-up panel of `selector` (20001-20003), made by the panel factory when the settings
    // panels exist; the bar alone otherwise.
    bool CreatePanelBar(int selector);

    // Reloads (refresh 1) or re-creates (refresh 0, after a language switch) the hosted panel; 0 when the
    // bar hosts none or it cannot be made.
    int UpdatePanels(int refresh);

    // Builds the set-up panel of a selector, and reloads one from the settings; installed by the settings
    // panels' subsystem.
    using PanelFactory = std::function<QWidget*(int selector, QWidget* bar)>;
    using PanelReload = std::function<void(QWidget* panel)>;
    static void SetPanelFactory(PanelFactory factory, PanelReload reload);

    Content ContentKind() const { return content_; }
    // A set-up panel bar whose panel was made (not only its placeholder).
    bool HasPanel() const { return content_ == SetupPanel && hasPanel_; }
    // The set-up panel (or its placeholder) in the bar's scrolled view; null for the other contents.
    QWidget* Panel() const;
    // Lets the panel go while the frame's device and settings are still there.
    void DeletePanel();
    int PanelSelector() const { return selector_; }
    CoolBarLayout& Layout() { return layout_; }
    QSize sizeHint() const override;

private:
    // A set-up panel or a shortcut bar taller than the bar scrolls inside it instead of making the bar,
    // and the window, taller.
    void SetContent(QWidget* content);

    CoolBarLayout layout_;
    QScrollArea* scroll_ = nullptr;
    Content content_ = OutlookBar;
    int selector_ = 0;
    bool hasPanel_ = false;
};

} // namespace app
