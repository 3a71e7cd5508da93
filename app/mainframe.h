#pragma once

// The main window: menu, tool bars with their option boxes, status bar and docking bars; the device
// object and the workers it starts and stops; the frame's own commands (options, carriage rise, language,
// help, system login). Commands of later subsystems plug in by id.

#include "app/framestatus.h"
#include "app/framethreads.h"
#include "app/framewaits.h"
#include "app/shortcutbar.h"
#include "control/feedbackmonitor.h"
#include "control/feedcorrection.h"
#include "control/framenotify.h"
#include "control/hotfolder.h"
#include "control/machinecommands.h"
#include "control/maintenance.h"
#include "control/preprint.h"
#include "control/printservice.h"
#include "control/printstart.h"
#include "control/printthreads.h"
#include "control/taskvalidation.h"
#include "control/uvlamps.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/statetimer.h"
#include "platform/events.h"

#include <QMainWindow>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QSettings;
class QTimer;
class QToolBar;
class QToolBox;
struct PrintParam;
struct TaskRecord;

namespace platform {
class AutoResetEvent;
}
namespace device {
class CZorVanDeviceInterface;
}

namespace control {
class UsbFeedbackMonitor;
class RipStreamLink;
} // namespace control

namespace enginewin {
class CRipSetDlg;
}
namespace platform {
class LocalMessageServer;
}
struct RipFileHeader;

namespace taskswin {
class CTaskView;
}
namespace ui {
class PropertyPage;
}
namespace testprint {
struct TestPrintFrame;
struct TestPrintJob;
enum class TestLauncher : std::uint8_t;
} // namespace testprint

namespace app {

// Runs `work` on the frame's thread and returns when it has run (at once when called there).
void RunOnFrame(QObject* frame, const std::function<void()>& work);

class CQuillonDoc;
struct DialogCommand;
class JogControl;
class CMyCoolBar;
class CStateView;
class COutlookSplitterWnd;

// The frame is also what the print engines and the print threads reach it by (machine::FrameServices):
// those members may be called from any thread; and what its dialogs reach it by (machine::FrameLink).
class CMainFrame : public QMainWindow, public machine::FrameServices, public machine::FrameLink {
    Q_OBJECT
public:
    explicit CMainFrame(FrameWaits waits = {});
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
    // Commands 32809, 32810 and 32946.
    void OnLanguageChinese();
    void OnLanguageEnglish();
    void OnLanguageTurkish();
    void OnHelpTopics();
    void OnCarriageRise();
    void OnAbout();
    // " Quillon for <printer>".
    void SetFrameTitle();
    // Another start of the program asked for this window.
    void RaiseFromAnotherStart();

    // Runs the handler of a command as a click on its menu item or button would.
    void RunCommand(int command) override;
    // Command and update handlers of the later subsystems; an update handler enables or ticks the action.
    void SetCommandHandler(int command, std::function<void()> handler);
    void SetUpdateHandler(int command, std::function<void(QAction*)> handler);
    bool HasCommandHandler(int command) const { return handlers_.count(command) != 0; }
    // The dialog of a command of the dialog table (dialogcommands.h): runs it modally and returns true
    // when the operator left it with OK. The frame asks the command's operation first and refreshes
    // afterwards as the table says.
    using DialogOpener = std::function<bool()>;
    void SetDialogOpener(int command, DialogOpener open);
    // True for a command whose dialog or work is still to come: its menu item, button and shortcut-bar
    // item are disabled.
    bool CommandAwaitsDialog(int command) const;
    // Command 32920 is offered by the printer model or the "TarsCleanIfInstall" setting.
    void OnUpdateInkScraping(QAction* action);
    // Refreshes the enable and tick state of every command, as before a menu opens.
    void UpdateCommands();

    // Hooks of later subsystems: the modeless calibration dialog (built anew, hidden), the SYSTEM sheet,
    // the task list load.
    std::function<void()> showCalibrationDialog;
    // Command 32789: shows the calibration dialog.
    void OnShowCalibrationDialog();
    // The calibration sets: the set file exported (32885) or imported (32886), the calibration block saved
    // to the boards (32865) or restored from them (32866).
    void OnExportCalibration();
    void OnImportCalibration();
    void OnSaveParamsToPrinter();
    void OnRestoreParamsFromPrinter();
    // Runs the SYSTEM sheet modally and returns its result: IDOK or IDCANCEL, -2 when the motion page's
    // online upgrade ended it, below 0 when it could not be shown.
    std::function<int()> runSystemSheet;
    // Runs the Setup sheet modally from the document's remembered page; returns its result as above.
    std::function<int()> runSetupSheet;
    // Command 57606.
    void OnSystemSetup();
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

    // WM_FRAME_NOTIFY: runs the notification's frame action on this (the user-interface) thread. `path`
    // is the file argument of the codes that name one.
    void OnFrameNotify(int code, std::intptr_t argument, const std::string& path = {});
    // Posts WM_FRAME_NOTIFY from any thread and returns at once.
    void PostFrameNotify(int code, std::intptr_t argument = 0) override;
    // Sends it: from another thread the call waits until the frame's thread has run it, so `path` need
    // only live until this returns (the codes that name a file).
    void SendFrameNotify(int code, std::intptr_t argument, const std::string& path = {});
    // The shortcut bar's notification (message 21024): kind, then the item or folder index.
    int OnShortcutBarNotify(int kind, int argument);
    void LoadShortcutLabels();
    int ShortcutFolder = 0;

    // The Print command (32778): the checks, the start position, the pre-print steps and the print thread.
    void OnPrint();
    // Notification 1451: a whole group task in continuous loop mode.
    void StartContinuousPrint();
    // The task checks with the frame's media measurement (made by OnCreate).
    control::TaskValidator& Validator() { return *validator_; }
    control::PrePrintSteps& PrePrint() { return *prePrint_; }
    control::MaintenanceSequences& Maintenance() { return *maintenance_; }
    // The state-21 wait of the print start: the boards stop flashing within this time.
    static constexpr int kFlashStopWaitMs = 10000;

    // The machine commands (Cancel, Pause, Continue, Reset, Flash, Return, purge, queries).
    control::MachineCommands& Commands() { return *commands_; }
    void Reconnect();
    void ShowBoardAlarm(int alarmCode);
    void OnUpdateCarriageRise(QAction* action);
    // The device feedback thread's monitor while it runs, else null.
    control::FeedbackMonitor* Monitor() const { return monitor_.get(); }
    CStateView* StateView() const { return stateView_; }

    // Frame actions of later subsystems that notifications run: open a raster file as a task (flag 1:
    // the task to print), remove the task of a file (1: and delete the file), height detection, the
    // cleaning sequence, continuous printing; the layered job's cancel and stop; the rip-stream state;
    // the active document's ink levels.
    std::function<void(const std::string& path, int flag)> openRipFile;
    std::function<void(const std::string& path, int deleteFile)> deleteTaskByFile;
    std::function<void()> detectMediaHeight;
    std::function<void()> runCleaningSequence;
    std::function<void()> startContinuousPrint;
    std::function<void()> setLayeredCancelConfirmed;
    std::function<void()> stopLayeredJob;
    std::function<bool()> ripStreamActive;
    std::function<void(const control::InkLevels&)> setInkLevels;
    std::function<void(const control::InkLevels&)> setInkLevels2;
    std::function<void()> sendUvLampSetup;
    // The layered job's task while it runs (LaminationRunningFlag set); null when there is none.
    std::function<TaskRecord*()> laminationJobTask;
    // The composite set-up of a task that needs a second file: true when it was confirmed.
    std::function<bool(TaskRecord* task)> runCompositeSetup;
    // Starts the print thread of a job that the Print command or the continuous group print granted
    // (the machine is in state 10); false when it could not start.
    control::StartPrintThread startPrintThread;
    // The arrow-key jogging of a key pressed (true) or released, for windows that pass their keys on.
    std::function<void(int key, bool pressed)> jogKey;

    // Jogging (arrow keys, the tool bar's jog buttons, and dialogs that forward their arrow keys).
    void OnKeyDown(int key, int repeat, int flags) override;
    void OnKeyUp(int key, int repeat, int flags) override;
    void StartJog();
    void StopJog();
    bool SendJogStart(int jogCommand);
    void SendJogStop(int jogCommand);
    void SetJogCommand(int jogCommand);
    JogControl& Jog() { return *jog_; }

    // The raster stream of the outside raster image processor: its channel ("ZORVANMESSAGE") and shared
    // block, the message handler (wParam the chunk's byte count, lParam the code; the answer 1 or 0),
    // the settings dialog and the stream print's start.
    bool listenRipChannel = true;
    std::filesystem::path ripChannel; // empty: the user's own channel
    std::string ripBlockName;         // empty: the raster image processor's own block
    bool ListenRipChannel(const std::filesystem::path& channel);
    // Serves whatever the channel's senders have sent meanwhile.
    void PollRipChannel();
    std::int64_t OnRipLinkMessage(std::int64_t wParam, std::int64_t lParam);
    bool ShowRipSetDialog();
    void StartRipStreamPrint();
    void SetRipStreamActive(bool active);
    control::RipStreamLink& RipLink() { return *ripLink_; }

    FrameThreads& Threads() { return threads_; }
    device::CZorVanDeviceInterface* Device() const { return device_.get(); }
    PrintParam* Params() const { return params_; }

    // What the engines and the print threads ask of the frame (any thread).
    machine::MachineGate& Gate() override { return gate_; }
    device::CZorVanDeviceInterface* Device() override { return device_.get(); }
    bool RequestOperation(std::uint8_t type) override { return gate_.RequestOperation(type); }
    void ShowStateText(std::uint16_t id) override { gate_.ShowStateText(id); }
    int PurgeHeads(std::uint8_t type, bool check, const std::atomic<std::uint8_t>* stopFlag,
                   int& resultCode) override;
    void SendUvLampSegments(int feed, const TaskRecord* task, int mode) override;
    void ApplyFeedCorrection(std::int32_t& pulses) override;
    bool IsRipStreamActive() override { return ripStreamActive && ripStreamActive(); }
    int ScrapingMode() override { return scraperMode_; }
    void SetPassCommandsSent(int value) override { passCommandsSent_ = value; }
    int PassCommandsSent() override { return passCommandsSent_; }
    void PumpMessages() override;

    // The UV lamps: segments, set-up, levels, idle switch-off.
    void SendUvLampSetup() { lamps_.SendUvLampSetup(); }
    void ApplyUvLampLevels() { lamps_.ApplyUvLampLevels(); }
    void DimUvLamps() { lamps_.DimUvLamps(); }
    control::UvLampControl& Lamps() { return lamps_; }

    // The print threads. `createPrintEngine` makes the engine of a job (the task-list engine, or the
    // raster-stream engine of the stream print); StartPrintThread is what `startPrintThread` runs. One
    // print thread at a time: false while the last one has not ended.
    control::PrintEngineFactory createPrintEngine;
    bool StartPrintThread(std::unique_ptr<control::PrintStartRecord> record, control::PrintThreadKind kind);
    bool StartRipStreamPrintThread(std::unique_ptr<control::PrintStartRecord> record);
    bool PrintThreadRunning() const { return print_ && print_->Slot().Running(); }
    // Waits (keeping the window alive) until the print thread has ended; false when it did not in time.
    bool WaitPrintThreadEnded(int timeoutMs);
    // The test prints' start: a launcher that passed the gate (operation 7) hands its job here and the
    // test-print thread runs it in the print-thread slot, with the test's settings set before and put
    // back after it. False, the machine ready again and the settings untouched, for a job without a
    // factory or while the slot is busy.
    bool StartTestPrint(std::unique_ptr<testprint::TestPrintJob>&& job) override;
    // Where StartTestPrint hands the job when set (tests record the launchers' jobs here).
    std::function<bool(std::unique_ptr<testprint::TestPrintJob> job)> startTestPrint;
    // The test prints' gate: the door question (500 ms), the way back from idle flashing, the operation.
    bool OnCleanFlashReturn(int operationType) override;
    // How the test prints reach this frame (made with the printing).
    testprint::TestPrintFrame& TestPrintHooks() { return *testPrint_; }
    // The raster-stream job the stream print thread runs, or null; its data messages go to it, holding
    // it while they run.
    std::shared_ptr<engine::CPrint> RipStreamJob() const { return print_ ? print_->RipStreamJob() : nullptr; }
    // Sets the frame's raster-stream flag (the stream link's).
    std::function<void(bool active)> setRipStreamActive;
    int MachineState() const { return gate_.MachineState(); }
    void SetMachineState(int state) { gate_.SetMachineState(static_cast<std::uint8_t>(state)); }
    int PreviewMode() const { return previewMode_; }
    int ScraperMode() const { return scraperMode_; }
    // Set when the boards have answered the scraper query (3122); the frame's timer asks until then.
    std::atomic<int> ScraperInfoReceived{0};
    void OnTimer();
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

    // The most task rows the "Task" bar starts with, and the fewest it keeps however small the screen.
    static constexpr int kStartTaskRows = 8;
    static constexpr int kLeastTaskRows = 5;
    // The bars as the operator left them (which are shown, where, how large; the splitter of the "Task"
    // bar): brought back from `profile` now, when it holds a layout, and kept there at the close. A
    // layout kept on a larger screen is fitted to this one.
    void KeepLayoutIn(QSettings* profile);

    // The short bars of both tool-bar resources in order (the first of each is "128" and "941").
    std::vector<QToolBar*> ToolBars() const;
    // Puts the tool bars into as many rows as the window's width needs.
    void WrapToolBars();

signals:
    // After a language switch: panes built by later subsystems reload their texts.
    void LanguageChanged();
    // After the system login reloaded the settings: the task list's selection mode is applied again.
    void SettingsReloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QAction* MakeAction(int command);
    void BuildToolBars();
    void SetCheck(int command, bool checked);
    void OnCheckBox(int command);
    void RelabelCheckBoxes();
    void RelabelToolBarButtons();
    void RelabelBars();
    void SizeTaskBar();
    void SaveLayout();
    // Floating bars moved and sized onto the screen.
    void FitFloatingBars();
    // Tells an observer what of the window lies on its screen (ui/observe.h), once it has settled.
    void ObserveLayoutSoon();
    void ObserveLayout();
    void DropHiddenModelessDialogs();
    void ShowStateLine(std::uint16_t id, const QString& text);
    // The status pane's progress and stop hint after the machine state or a loop or layered print changed.
    void RefreshStatusPane();
    void StartFeedbackThread();
    control::CommandHooks MakeCommandHooks();
    control::FrameNotifyActions MakeNotifyActions();
    control::UvLampHooks MakeLampHooks();
    control::PrintThreadHooks MakePrintThreadHooks();
    // What a running job shows of itself: the task list's grid, the status pane and the open dialogs.
    control::PrintTaskLinkHooks MakePrintTaskLinkHooks();
    void SetUpPrinting();
    // The print-thread slot: runs `work` on the print thread at the lowest priority; false while the last
    // one has not ended or when no thread could be started.
    bool RunInPrintSlot(std::function<void()> work);
    void SetUpTestPrints();
    void LaunchTestPrint(testprint::TestLauncher launcher);
    void JoinPrintThread();
    void ConnectShortcutBar();
    void GreyAwaitingShortcutItems();
    void JoinFeedbackThread();
    void StartHotFolderThread();
    void JoinHotFolderThread();
    void CreateJogging();
    void StartUsbFeedbackThread(control::FeedbackFrame frame);
    void CreateRipStreamLink();
    bool AddRipTask(const RipFileHeader& header);
    void OnShortcutItemClicked(int folder, int index);
    void ShowPromptLine(const QString& text);
    bool ReloadAllowed();
    void ReloadParams();
    void UpdatePanels(int refresh);
    static void InstallPanelFactory();
    void CreateBars();
    void CreateDocumentViews();
    void CreateTaskFeatureDialogs();
    void CreateCalibrationDialog();
    // The SYSTEM sheet (32868, behind the service password) and the Setup sheet (57606).
    void CreateSettingsCommands();
    // The settings reloaded after a sheet: title, check boxes, panels, masks.
    void ReloadAfterSettingsSheet();
    void CreateMaintenanceCommands();
    // The media tension (32922), carriage lift (32928) and RV set-up (32964) dialogs; the docked panels are
    // refreshed after each (the dialog table).
    bool OnTensionSetup();
    bool OnCarriageLift();
    bool OnRvSetup();
    void CreateDialogCommands();
    void RunDialogCommand(const DialogCommand& row);
    void CreateLoopDialogs();
    void CreatePrintCommand();
    // Print-start steps of OnPrint and StartContinuousPrint (printcommand.cpp).
    bool AskDoorSignal();
    bool LeaveIdleFlashing();
    bool SecondFileReady(TaskRecord& task);
    void BackToReady();
    bool StartPrintJob(std::int32_t xStart, control::PrintThreadKind kind, TaskRecord* printing);
    // The layered job's hooks into this frame and its dialog's command.
    void SetUpLayeredPrinting();

    PrintParam* params_ = nullptr;
    std::unique_ptr<device::CZorVanDeviceInterface> device_;
    FrameThreads threads_;
    GuiTimers timers_{this};
    const FrameWaits waits_;
    GuiStatusSink sink_;
    machine::MachineGate gate_{&sink_, &timers_};
    std::unique_ptr<machine::StateDurationTimer> stateTimer_;
    std::unique_ptr<control::MachineCommands> commands_;
    std::unique_ptr<control::FrameNotifyTable> notify_;
    std::unique_ptr<control::FeedbackMonitor> monitor_;
    std::unique_ptr<control::UsbFeedbackMonitor> usbMonitor_;
    control::UvLampControl lamps_{MakeLampHooks()};
    std::atomic<int> passCommandsSent_{0};
    std::unique_ptr<testprint::TestPrintFrame> testPrint_;
    std::unique_ptr<control::PrintService> print_;
    std::unique_ptr<control::TaskValidator> validator_;
    std::unique_ptr<control::PrePrintSteps> prePrint_;
    std::unique_ptr<control::MaintenanceSequences> maintenance_;
    std::thread feedbackThread_;
    control::HotFolderThread hotFolder_;
    std::unique_ptr<JogControl> jog_;
    std::unique_ptr<control::RipStreamLink> ripLink_;
    std::unique_ptr<platform::LocalMessageServer> ripServer_;
    enginewin::CRipSetDlg* ripSetDlg_ = nullptr;
    bool RipPrintAcceptedFlag = true;
    bool RipPrintCheckedFlag = false;
    CStateView* stateView_ = nullptr;
    ShortcutLabels shortcutLabels_;
    int previewMode_ = 0;
    int scraperMode_ = 1;
    std::map<int, QAction*> actions_;
    std::map<int, QAction*> placeholders_; // where the tool-bar controls go
    std::map<int, std::function<void()>> handlers_;
    std::map<int, std::function<void(QAction*)>> updaters_;
    std::map<int, DialogOpener> dialogOpeners_;
    std::map<int, QCheckBox*> checkBoxes_;
    QLineEdit* carriageEdit_ = nullptr;
    QToolBar* MainToolBar = nullptr;
    QToolBar* MachineToolBar = nullptr;
    std::vector<QToolBar*> mainToolBars_;
    std::vector<QToolBar*> machineToolBars_;
    QToolBox* ShortcutBar_ = nullptr;
    COutlookSplitterWnd* TaskSplitter_ = nullptr;
    std::array<CMyCoolBar*, 5> bars_{};
    QSettings* layoutProfile_ = nullptr;
    QTimer* layoutObserver_ = nullptr;
    std::unique_ptr<CQuillonDoc> doc_;
    taskswin::CTaskView* taskList_ = nullptr;
};

} // namespace app
