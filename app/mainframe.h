#pragma once

// The main window: menu, tool bars with their option boxes, status bar and docking bars; the device
// object and the workers it starts and stops; the frame's own commands (options, carriage rise, language,
// help, system login). Commands of later subsystems plug in by id.

#include "app/framestatus.h"
#include "app/framethreads.h"
#include "machine/machinestate.h"
#include "machine/statetimer.h"

#include <QMainWindow>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolBox;
struct PrintParam;

namespace platform {
class AutoResetEvent;
}
namespace device {
class CZorVanDeviceInterface;
}

namespace taskswin {
class CTaskView;
}

namespace app {

class CQuillonDoc;
class CMyCoolBar;
class COutlookSplitterWnd;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Lays out the window and creates the device object and the workers: 0, or -1 when the window
    // cannot be made or the board type has no device object (the start then ends).
    int OnCreate();
    void CreateDevices();
    void BuildMainMenu();
    void CreateToolBarControls();
    // The scraper byte of the boards' answer (0: no ink-scraping unit).
    void ApplyScraperInfo(std::uint8_t scraperByte);

    // The window's close request: false (and the box) while the machine is busy; otherwise the workers
    // are stopped and the device freed.
    bool OnClose();
    void OnSystemLogin();
    void SwitchLanguage(int languageId);
    void OnHelpTopics();
    void OnCarriageRise();
    void OnAbout();
    // " Quillon for <printer>".
    void SetFrameTitle();
    // Another start of the program asked for this window.
    void RaiseFromAnotherStart();

    // Runs the handler of a command as a click on its menu item or button would.
    void RunCommand(int command);
    // Command and update handlers of the later subsystems; an update handler enables or ticks the action.
    void SetCommandHandler(int command, std::function<void()> handler);
    void SetUpdateHandler(int command, std::function<void(QAction*)> handler);
    // Refreshes the enable and tick state of every command, as before a menu opens.
    void UpdateCommands();

    // Hooks of later subsystems: the modeless calibration dialog, the SYSTEM sheet, the task list load.
    std::function<void()> showCalibrationDialog;
    // Runs the SYSTEM sheet modally; false when it could not be shown.
    std::function<bool()> runSystemSheet;
    std::function<void()> loadTasks;
    // The process-wide objects of the later subsystems (device message list, layered job, ink alarms,
    // print schemes), freed in this order when the frame goes, before the mask list and the settings record.
    std::vector<std::function<void()>> releaseSingletons;
    // Where a language switch looks for the language libraries.
    std::vector<std::filesystem::path> libraryFolders;
    // Where the About box's version queries are answered: the reply event the feedback thread sets and
    // the version bytes the answer left.
    platform::AutoResetEvent* commandReplyEvent = nullptr;
    std::function<std::array<std::uint8_t, 3>()> boardVersion;

    FrameThreads& Threads() { return threads_; }
    device::CZorVanDeviceInterface* Device() const { return device_.get(); }
    PrintParam* Params() const { return params_; }
    machine::MachineGate& Gate() { return gate_; }
    int MachineState() const { return gate_.MachineState(); }
    void SetMachineState(int state) { gate_.SetMachineState(static_cast<std::uint8_t>(state)); }
    int PreviewMode() const { return previewMode_; }
    int ScraperMode() const { return scraperMode_; }
    std::atomic<int> ScraperInfoReceived{0};
    // The panes of the "Task" bar's splitter: the status panel and the task list.
    QWidget* StatusPanel = nullptr;
    QWidget* TaskView = nullptr;
    std::atomic<int> CarriageRiseRequest{0};

    QAction* Action(int command) const;
    QCheckBox* CheckBox(int command) const;
    CMyCoolBar* Bar(const QString& objectName) const;
    COutlookSplitterWnd* TaskSplitter() const { return TaskSplitter_; }
    // The document and the task list (made by OnCreate).
    CQuillonDoc* Document() const { return doc_.get(); }
    taskswin::CTaskView* TaskList() const { return taskList_; }
    QToolBox* ShortcutBar() const { return ShortcutBar_; }

signals:
    // After a language switch: panes built by later subsystems reload their texts.
    void LanguageChanged();
    // After the system login reloaded the settings: the task list's selection mode is applied again.
    void SettingsReloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* MakeAction(int command);
    void BuildToolBars();
    void SetCheck(int command, bool checked);
    void OnCheckBox(int command);
    void RelabelCheckBoxes();
    void RelabelToolBarButtons();
    void ShowStateLine(const QString& text);
    void ShowPromptLine(const QString& text);
    bool ReloadAllowed();
    void ReloadParams();
    void UpdatePanels(int refresh);
    void CreateBars();
    void CreateDocumentViews();

    PrintParam* params_ = nullptr;
    std::unique_ptr<device::CZorVanDeviceInterface> device_;
    FrameThreads threads_;
    GuiTimers timers_{this};
    GuiStatusSink sink_;
    machine::MachineGate gate_{&sink_, &timers_};
    std::unique_ptr<machine::StateDurationTimer> stateTimer_;
    int previewMode_ = 0;
    int scraperMode_ = 1;
    std::map<int, QAction*> actions_;
    std::map<int, QAction*> placeholders_; // where the tool-bar controls go
    std::map<int, std::function<void()>> handlers_;
    std::map<int, std::function<void(QAction*)>> updaters_;
    std::map<int, QCheckBox*> checkBoxes_;
    QLineEdit* carriageEdit_ = nullptr;
    QToolBar* MainToolBar = nullptr;
    QToolBar* MachineToolBar = nullptr;
    QToolBox* ShortcutBar_ = nullptr;
    COutlookSplitterWnd* TaskSplitter_ = nullptr;
    std::array<CMyCoolBar*, 5> bars_{};
    std::unique_ptr<CQuillonDoc> doc_;
    taskswin::CTaskView* taskList_ = nullptr;
};

} // namespace app
