/*
 * Builds the main window, sends its commands to the code that handles them and takes the window
 * down in a fixed order. OnCreate makes the settings, menu, tool bars, docks and device in turn,
 * and later steps use what earlier ones left in the maps of actions, check boxes and bars. A click
 * on an action or check box ends in RunCommand, while UpdateCommands refreshes enabled and ticked
 * states from the settings twice a second. State texts arrive through the sink and go to the
 * status bar and the state pane. Worker threads are joined before the device and the settings
 * record go.
 */
#include "app/mainframe.h"

#include "app/quillondoc.h"

#include "app/aboutdlg.h"
#include "app/dialogcommands.h"
#include "app/jogging.h"
#include "app/language.h"
#include "app/menumodel.h"
#include "app/mycoolbar.h"
#include "app/settingsnotice.h"
#include "app/stateview.h"
#include "app/statuspane.h"
#include "app/toolbaroptions.h"
#include "app/toolbarwrap.h"
#include "calibrationwin/calibrationowner.h"
#include "control/deviceinfolist.h"
#include "control/hotfolder.h"
#include "control/inkalarm.h"
#include "control/ripstreamlink.h"
#include "control/usbfeedback.h"
#include "device/devicefactory.h"
#include "device/pciedevice.h"
#include "enginewin/ripsetdlg.h"
#include "headdata/masklist.h"
#include "headdrivewin/dlgpasswordinput.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/logwriter.h"
#include "params/paramload.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/localchannel.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "settingswin/setuppanels.h"
#include "taskswin/dbsidedlgs.h"
#include "taskswin/multipletaskdlg.h"
#include "taskswin/taskloopsetup.h"
#include "taskswin/taskview.h"
#include "testprint/testfactory.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QUrl>

#include <cstdio>

namespace app {

namespace {

// The SYSTEM sheet ended by the motion page's online upgrade: the frame leaves the settings alone.
constexpr int kSheetEndedByUpgrade = -2;

// Tool-bar resources: button commands in order, 0 a separator.
constexpr int kMainToolBarButtons[] = {
    57601, 32873, 57606, 32892, 32792, 32870, 32917, 32948, 32920, 32922, 32964, 0, 32937, 32936, 0,    32780,
    32781, 32782, 32783, 0,     32854, 32851, 32869, 32852, 0,     32931, 32930, 0, 57667, 0,     32874};
constexpr int kMachineToolBarButtons[] = {32791, 32789, 0,     32778, 32829, 32830, 32779, 32784,
                                          0,     32944, 32945, 0,     32956, 32957, 0,     32947};

// The machine commands of the menu, the tool bars and their accelerators.
constexpr std::pair<int, void (*)(control::MachineCommands&)> kMachineCommands[] = {
    {32779, [](control::MachineCommands& c) { c.OnCancel(); }},
    {32829, [](control::MachineCommands& c) { c.OnPause(); }},
    {32830, [](control::MachineCommands& c) { c.OnContinue(); }},
    {32784, [](control::MachineCommands& c) { c.OnReset(); }},
    {32792, [](control::MachineCommands& c) { c.OnFlash(); }},
    {32870, [](control::MachineCommands& c) { c.OnReturn(); }},
};

// The frame's own timer: the scraper query of the older boards.
constexpr int kFrameTimerMs = 1000;

// Each pair is a command and the value previewMode_ takes; the entry whose value matches is the
// one ticked.
constexpr int kPreviewCommands[][2] = {{32828, 0}, {32813, 2}, {32812, 4}, {32814, 8}};

// Texts of the main window: the help file that cannot be opened, commands whose dialogs are still to come.
constexpr int kHelpCannotOpen = 3, kNotAvailableYet = 22;

// The status bar's lock indicators by their pane ids, with their texts (static texts 40 to 42).
constexpr std::pair<int, int> kLockPanes[] = {{59137, 40}, {59138, 41}, {59139, 42}};

using ui::StringText;

// A button's label: its menu text without the shortcut, the mnemonic and the dots.
QString ButtonText(int command) {
    // The shortcut is cut at the tab first, so that the dots stand at the end, then a bracketed
    // mnemonic goes as a whole: "Open(&O)...", a tab and "Ctrl+O" become "Open". Removing the
    // ampersand earlier would leave "(O)" in the label.
    QString text = StringText(kMenuTextBase + command);
    text = text.section('\t', 0, 0);
    text.remove(QRegularExpression("\\(&.\\)|\\.\\.\\.$"));
    return text.remove('&');
}

bool IsCheckBox(int command) {
    for (const auto& box : ToolBarCheckBoxes()) {
        if (box.command == command)
            return true;
    }
    return false;
}

// Handed to the stopping of the threads, so that the window goes on handling events, for up to 50
// ms a call, during the wait.
void PumpOnce() {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

CMainFrame::CMainFrame(FrameWaits waits)
    : waits_(waits), sink_(
                         this, [this](std::uint16_t id, const QString& text) { ShowStateLine(id, text); },
                         [this](const QString& text) { ShowPromptLine(text); }) {
    setObjectName("MainFrame");
    commandReplyEvent = &machine::CommandReplyEvent;
    libraryFolders = LibraryFolders();
    // How the frame stops the workers of the later subsystems: their stop flags and end events. Each
    // subsystem adds how its worker starts.
    threads_.hotFolder.requestStop = [this] { hotFolder_.RequestStop(); };
    threads_.hotFolder.waitEnded = [this](int ms) { return hotFolder_.WaitEnded(ms); };
    threads_.feedback.requestStop = [] { machine::FeedbackStopFlag = 1; };
    threads_.feedback.waitEnded = [](int ms) { return machine::FeedbackEndedEvent.Wait(ms); };
    // Clearing the flag before setting the event means that a thread woken by it already sees the
    // loop as ended. With no loop running the event is left alone.
    threads_.loopPrint.requestStop = [] {
        if (machine::LoopRunningFlag != 0) {
            machine::LoopRunningFlag = 0;
            machine::NextTaskEvent.Set();
        }
    };
    GetMaskConfigList();
    stateTimer_ = std::make_unique<machine::StateDurationTimer>(timers_, [this] { return &gate_; });
    // The notify table below is built on this object, so the commands must exist first.
    commands_ = std::make_unique<control::MachineCommands>(gate_, MakeCommandHooks());
    notify_ = std::make_unique<control::FrameNotifyTable>(*commands_, MakeNotifyActions());
    threads_.feedback.start = [this] { StartFeedbackThread(); };
    threads_.hotFolder.start = [this] { StartHotFolderThread(); };
    boardVersion = [] { return machine::BoardReplies().Latest().BoardVersion; };
    releaseSingletons.push_back(control::DeviceInfoList::DestroyInstance);
    releaseSingletons.push_back(control::CInkAlarmStatus::DestroyInstance);
    SetUpdateHandler(kCarriageRiseCommand, [this](QAction* action) { OnUpdateCarriageRise(action); });
}

CMainFrame::~CMainFrame() {
    // The set-up panels go first, while the device and the settings are there: a held carriage move is
    // stopped on the device, and nothing of theirs reaches settings already freed.
    for (CMyCoolBar* bar : bars_)
        if (bar)
            bar->DeletePanel();
    calibrationwin::DestroyCalibrationDialog();
    // params_ is null when OnCreate has not run or found no settings, and there is then nothing to
    // stop the threads with. After an accepted close this is the second call, so StopAll has to
    // bear being repeated.
    if (params_)
        threads_.StopAll(*params_, PumpOnce);
    JoinHotFolderThread();
    JoinPrintThread();
    JoinFeedbackThread();
    // The device goes after the three joins, so none of those threads can still be using it.
    device_.reset();
    for (auto& release : releaseSingletons)
        release();
    DestroyMaskConfigList();
    stateTimer_.reset();
    // The record goes last, and with it the pointer GetPrintParam hands out.
    if (params_ && params_ == CurrentPrintParam())
        DestroyPrintParam(params_);
    params_ = nullptr;
}

// Returns 0, or -1 when there are no settings or no device, in which case the steps after that
// point have not run. The order matters: the tool bars reuse the menu's actions, the controls take
// the places the tool bars left, the device step needs the splitter made in CreateBars, and
// UpdateCommands needs all of them.
int CMainFrame::OnCreate() {
    params_ = GetPrintParam();
    if (!params_)
        return -1;
    // The bars take their starting sizes in a window of the screen's size, which the maximised window
    // then keeps; laid out in a smaller one, the docks would start at their least.
    if (const QScreen* shownOn = screen())
        resize(shownOn->availableGeometry().size());
    CreatePrintCommand();
    BuildMainMenu();
    BuildToolBars();
    CreateToolBarControls();
    CreateJogging();
    auto* bar = statusBar();
    bar->setObjectName("59393");
    auto* text = new QLabel(bar);
    text->setObjectName("StatusText");
    bar->addWidget(text, 1);
    for (const auto& [pane, text] : kLockPanes)
        bar->addPermanentWidget(
            ui::SetControlId(new QLabel(ui::StaticText(res::kMainWindow, text), bar), pane));
    CreateBars();
    CreateDocumentViews();
    SizeTaskBar();
    SetUpPrinting();
    CreateRipStreamLink();
    CreateDevices();
    if (!device_)
        return -1;
    if (listenRipChannel)
        ListenRipChannel(ripChannel);
    threads_.InstallHooks();
    // The lamp's id is copied into the handler because this object ends with the block. The tick
    // hook is looked up at each timeout, so it may be set later.
    if (auto lamp = LampIdleTimerFor(*params_)) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString("LampTimer%1").arg(lamp->id));
        connect(timer, &QTimer::timeout, this, [this, id = lamp->id] {
            if (threads_.lampTimerTick)
                threads_.lampTimerTick(id);
        });
        timer->start(lamp->periodMs);
    }

    CreateCalibrationDialog();
    CreateDialogCommands();
    CreateSettingsCommands();

    // Commands and running hints depend on settings and plain flags that cannot announce a change,
    // so both are read again every 500 ms.
    auto* updates = new QTimer(this);
    connect(updates, &QTimer::timeout, this, &CMainFrame::UpdateCommands);
    connect(updates, &QTimer::timeout, this, &CMainFrame::RefreshStatusPane);
    updates->start(500);
    auto* timer = new QTimer(this);
    timer->setObjectName("FrameTimer");
    connect(timer, &QTimer::timeout, this, &CMainFrame::OnTimer);
    timer->start(kFrameTimerMs);
    UpdateCommands();
    WrapToolBars();
    return 0;
}

// The print set-up panels of the bars: the parameter panel (20001), the control panel (20002) or both
// under the tab host (20003), each tied to the frame whose bar holds it.
void CMainFrame::InstallPanelFactory() {
    CMyCoolBar::SetPanelFactory(
        [](int selector, QWidget* bar) -> QWidget* {
            // The factory serves the whole class, not one bar, so the frame is found through the
            // bar's parent. A bar outside a main frame gets no panel.
            auto* frame = qobject_cast<CMainFrame*>(bar->parentWidget());
            if (!frame)
                return nullptr;
            // The start page is only lent: it is set for the set-up command and put back when that
            // returns, so the document keeps its own value.
            settingswin::SetupPageOpener opener = [frame](int page) {
                auto* doc = frame->Document();
                const int32_t saved = doc->SetupStartPage;
                doc->SetupStartPage = page;
                frame->RunCommand(57606);
                doc->SetupStartPage = saved;
            };
            if (selector == 20001) {
                auto* panel = new settingswin::CPrintSetupPro(bar, frame);
                panel->SetSetupPageOpener(std::move(opener));
                return panel;
            }
            if (selector == 20002)
                return new settingswin::CPrintSetupControl(bar, frame);
            if (selector == 20003)
                return new settingswin::CDlgSetupProTab(bar, frame, std::move(opener));
            return nullptr;
        },
        [](QWidget* panel) {
            if (auto* tab = qobject_cast<settingswin::CDlgSetupProTab*>(panel))
                tab->LoadFromParam();
            else if (auto* pro = qobject_cast<settingswin::CPrintSetupPro*>(panel))
                pro->LoadFromParam();
            else if (auto* control = qobject_cast<settingswin::CPrintSetupControl*>(panel))
                control->LoadFromParam();
        });
}

void CMainFrame::CreateBars() {
    // The factory must be in place before the first CreatePanelBar call, which asks for a panel by
    // its selector.
    InstallPanelFactory();
    const int printVer = params_->MachineSettings.PrintVer;
    // Odd values of PrintVer other than 5 give three folders: 3 gives 3, while 4 and 5 give 2.
    const int folderCount = (printVer % 2 == 1 && printVer != 5) ? 3 : 2;
    // The bars keep their system names ("Task11", "Task22", "Task", "Shortcut") as object names; the
    // titles the operator sees come from the string table (RelabelBars).
    auto makeBar = [this](int id, const QString& name) {
        auto* bar = new CMyCoolBar(name, id, this);
        bar->setObjectName(name);
        return bar;
    };
    bars_[0] = makeBar(36, "Task11");
    bars_[0]->CreatePanelBar(20001);
    bars_[1] = makeBar(36, "Task22a");
    bars_[1]->CreatePanelBar(20002);
    bars_[2] = makeBar(36, "Task22b");
    bars_[2]->CreatePanelBar(20003);
    bars_[3] = makeBar(38, "Task");
    TaskSplitter_ = new COutlookSplitterWnd(bars_[3]);
    bars_[3]->CreateSplitterBar(TaskSplitter_);
    bars_[4] = makeBar(36, "Shortcut");
    ShortcutBar_ = new QToolBox(bars_[4]);
    shortcutLabels_ = app::LoadShortcutLabels(params_->MachineSettings.Intercommunication);
    std::vector<std::vector<QString>> folders;
    for (const auto& folder : shortcutLabels_) {
        auto& texts = folders.emplace_back();
        for (const auto& label : folder)
            texts.push_back(ui::ToQString(label));
    }
    bars_[4]->CreateOutlookBar(ShortcutBar_, 37, folderCount, folders);
    ConnectShortcutBar();

    bars_[3]->setAllowedAreas(Qt::BottomDockWidgetArea);
    for (int i : {0, 1, 2, 4})
        bars_[i]->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, bars_[4]);
    addDockWidget(Qt::BottomDockWidgetArea, bars_[3]);
    addDockWidget(Qt::LeftDockWidgetArea, bars_[0]);
    addDockWidget(Qt::RightDockWidgetArea, bars_[1]);
    addDockWidget(Qt::RightDockWidgetArea, bars_[2]);
    for (int i : {1, 2, 4})
        bars_[i]->hide();
    // a panel bar whose panel is not there would be an empty pane
    if (!bars_[0]->HasPanel())
        bars_[0]->hide();
    RelabelBars();
    resizeDocks({bars_[3]}, {bars_[3]->Layout().horizontal.cy}, Qt::Vertical);
    resizeDocks({bars_[0], bars_[4]}, {bars_[0]->Layout().vertical.cx, bars_[4]->Layout().vertical.cx},
                Qt::Horizontal);
}

// The "Task" bar never gets lower than five task rows, so that the state pane and the next jobs stay in
// sight on the smallest screens the machine is run from. It starts eight rows high, or on a low screen
// as high as leaves the panels and the preview above it most of the room.
void CMainFrame::SizeTaskBar() {
    if (!taskList_)
        return;
    const int least = taskList_->HeightForRows(kLeastTaskRows);
    TaskSplitter_->setMinimumHeight(least);
    const int screenHeight = screen() ? screen()->availableGeometry().height() : 0;
    // Three tenths of the screen height, held between the two row heights. If five rows took 150
    // pixels and eight took 240, a screen 700 high would give 210, one of 1080 would give 240
    // instead of 324, and one of 400 would give 150. With no screen the least height is used.
    // std::clamp needs its lower bound not above the upper one, so kLeastTaskRows must not exceed
    // kStartTaskRows.
    const int start = std::clamp(screenHeight * 3 / 10, least, taskList_->HeightForRows(kStartTaskRows));
    // the bar's height holds its title too
    const int title = std::max(bars_[3]->minimumSizeHint().height() - least, 0);
    auto& layout = bars_[3]->Layout();
    layout.horizontal.cy = std::max(layout.horizontal.cy, start + title);
    resizeDocks({bars_[3]}, {layout.horizontal.cy}, Qt::Vertical);
}

void CMainFrame::RelabelBars() {
    // titles by what the bar holds: the panel's selector, the task splitter (39), the shortcut bar (37)
    const int titles[] = {20001, 20002, 20003, 39, 37};
    // Titles go by position, so the array must keep the order in which CreateBars fills bars_, and
    // this can only run once all the bars exist.
    for (std::size_t i = 0; i < bars_.size(); ++i)
        bars_[i]->setWindowTitle(ui::DialogText(res::kMainWindow, titles[i]));
    for (const auto& [pane, text] : kLockPanes) {
        if (auto* label = ui::FindControl<QLabel>(statusBar(), pane))
            label->setText(ui::StaticText(res::kMainWindow, text));
    }
}

// Gives one action per command, made at the first request and owned by the frame. Menu and tool
// bars share it, so its enabled state and tick change in both places, and it survives a rebuilding
// of the menu. The object name carries the command number, which RelabelToolBarButtons reads back.
QAction* CMainFrame::MakeAction(int command) {
    auto it = actions_.find(command);
    if (it != actions_.end())
        return it->second;
    auto* action = new QAction(this);
    action->setObjectName(ui::ControlName(command));
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    actions_[command] = action;
    return action;
}

// Runs at the start and again after each language switch. Actions are reused with new texts, while
// the bar and its popups are made anew.
void CMainFrame::BuildMainMenu() {
    const std::set<int> removed = TrimMainMenu(*params_);
    auto* bar = new QMenuBar(this);
    bar->setObjectName("128");
    const auto& popups = MainMenuPopups();
    std::function<void(QMenu*, const MenuPopupDef&)> fill = [&](QMenu* menu, const MenuPopupDef& popup) {
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        for (int item : popup.items) {
            if (item == kMenuSeparator) {
                menu->addSeparator();
            } else if (item < 0) {
                // A negative item is a submenu: its index in the popup table with the sign turned,
                // so -7 stands for popups[7].
                const auto& sub = popups[static_cast<std::size_t>(-item)];
                QMenu* child = menu->addMenu(StringText(sub.textId));
                child->setObjectName(QString("popup%1").arg(-item));
                fill(child, sub);
            } else if (!removed.count(item)) {
                QAction* action = MakeAction(item);
                action->setText(StringText(kMenuTextBase + item));
                menu->addAction(action);
            }
        }
    };
    for (int i = 0; i < MainMenuTopLevelCount(); ++i) {
        QMenu* menu = bar->addMenu(StringText(popups[static_cast<std::size_t>(i)].textId));
        menu->setObjectName(QString("popup%1").arg(i));
        fill(menu, popups[static_cast<std::size_t>(i)]);
    }
    // UpdateCommands uses at() on these actions and on those of the next loop, so they are made
    // here even if the trimmed menu has no entry for them.
    for (const auto& [command, mode] : kPreviewCommands)
        MakeAction(command)->setCheckable(true);
    for (int command : {32809, 32810, 32946, 59392, 36, 38})
        MakeAction(command)->setCheckable(true);
    for (const Accelerator& accelerator : FrameAccelerators()) {
        auto it = actions_.find(accelerator.command);
        if (it != actions_.end())
            it->second->setShortcut(QKeySequence(accelerator.keys));
    }
    // The old bar may hold the very menu whose language command is still running, so it is deleted
    // only when control is back in the event loop.
    QMenuBar* old = menuBar();
    setMenuBar(bar);
    if (old && old != bar)
        old->deleteLater();
}

// Each resource becomes a row of short bars, one per run between its separators: the first keeps the
// resource's number as its name, the others get ".1", ".2" and so on after it.
void CMainFrame::BuildToolBars() {
    auto make = [this](int id, std::span<const int> buttons) {
        std::vector<QToolBar*> bars;
        for (const auto& segment : ToolBarSegments(buttons)) {
            const QString name =
                bars.empty() ? QString::number(id) : QString("%1.%2").arg(id).arg(bars.size());
            auto* toolBar = addToolBar(name);
            toolBar->setObjectName(name);
            // The segments are shown and hidden together from the View menu, never one by one from the
            // frame's context menu, which would list them under their numbers.
            toolBar->toggleViewAction()->setVisible(false);
            toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
            for (int command : segment) {
                if (!IsCheckBox(command) && command != kCarriageRiseEdit) {
                    toolBar->addAction(MakeAction(command));
                } else {
                    // Placeholder the control replaces (CreateToolBarControls).
                    auto* placeholder = new QAction(toolBar);
                    placeholder->setVisible(false);
                    toolBar->addAction(placeholder);
                    placeholders_[command] = placeholder;
                }
            }
            bars.push_back(toolBar);
        }
        return bars;
    };
    mainToolBars_ = make(kMainToolBar, kMainToolBarButtons);
    machineToolBars_ = make(kMachineToolBar, kMachineToolBarButtons);
    // The first segment stands for its whole row: its visibility decides for the main bars, and
    // the first machine bar marks where a new row must begin.
    MainToolBar = mainToolBars_.front();
    MachineToolBar = machineToolBars_.front();
    RelabelToolBarButtons();
}

std::vector<QToolBar*> CMainFrame::ToolBars() const {
    std::vector<QToolBar*> all = mainToolBars_;
    all.insert(all.end(), machineToolBars_.begin(), machineToolBars_.end());
    return all;
}

void CMainFrame::WrapToolBars() {
    const std::vector<QToolBar*> bars = ToolBars();
    std::vector<int> widths;
    std::vector<bool> startsRow;
    for (QToolBar* bar : bars) {
        // isHidden is true only for a bar that was hidden itself. isVisible would also be false
        // for all bars before the frame is shown, and OnCreate wraps them at a point where that
        // can be so.
        widths.push_back(bar->isHidden() ? 0 : bar->sizeHint().width());
        startsRow.push_back(bar == MachineToolBar);
    }
    const auto starts = ToolBarRowStarts(widths, width(), startsRow);
    // The first bar needs no break before it. For the others the break is changed only where it
    // differs, so a resize that moves no bar leaves the layout alone.
    for (std::size_t i = 1; i < bars.size(); ++i) {
        if (toolBarBreak(bars[i]) == starts[i])
            continue;
        if (starts[i])
            insertToolBarBreak(bars[i]);
        else
            removeToolBarBreak(bars[i]);
    }
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // OnCreate sizes the window before any tool bar exists, so an early resize has nothing to
    // wrap.
    if (!mainToolBars_.empty())
        WrapToolBars();
    ObserveLayoutSoon();
}

void CMainFrame::RelabelToolBarButtons() {
    for (QToolBar* toolBar : ToolBars()) {
        for (QAction* action : toolBar->actions()) {
            bool ok = false;
            const int command = action->objectName().toInt(&ok);
            // Placeholders and the actions of inserted widgets have no number as a name and are
            // left as they are.
            if (!ok)
                continue;
            // a button whose command has no text in the string table has nothing to offer the operator
            const QString text = ButtonText(command);
            // Only the icon text is changed, which text-only buttons show; the menu keeps the full
            // text with its shortcut. The action is shared, so hiding it hides a menu entry too.
            action->setIconText(text);
            action->setVisible(!text.isEmpty());
        }
    }
}

void CMainFrame::CreateToolBarControls() {
    const auto states = InitialCheckStates(*params_);
    for (const ToolBarCheckBox& def : ToolBarCheckBoxes()) {
        // at() throws if a check box has no place, so each command in the check box table must
        // also stand in one of the button lists.
        QAction* place = placeholders_.at(def.command);
        auto* toolBar = qobject_cast<QToolBar*>(place->parent());
        auto* box = new QCheckBox(StringText(def.labelId), toolBar);
        ui::SetControlId(box, def.command);
        box->setEnabled(CheckBoxEnabled(def.command, *params_));
        // clicked is sent for a click but not for setChecked, so SetCheck can tick boxes without
        // running their commands.
        connect(box, &QCheckBox::clicked, this, [this, command = def.command] { RunCommand(command); });
        QAction* placed = toolBar->insertWidget(place, box);
        // A tool bar shows and hides a widget through its action, not through the widget.
        placed->setVisible(!def.hidden);
        checkBoxes_[def.command] = box;
    }
    RelabelCheckBoxes();
    for (const auto& [command, checked] : states)
        SetCheck(command, checked);

    QAction* place = placeholders_.at(kCarriageRiseEdit);
    auto* toolBar = qobject_cast<QToolBar*>(place->parent());
    carriageEdit_ =
        new QLineEdit(ui::ToQString(FormatCarriageRise(params_->MachineSettings.CarriageUp2MM)), toolBar);
    ui::SetControlId(carriageEdit_, kCarriageRiseEdit);
    carriageEdit_->setMinimumSize(38, 18);
    toolBar->insertWidget(place, carriageEdit_);
}

void CMainFrame::RelabelCheckBoxes() {
    const QFontMetrics metrics(font());
    for (const ToolBarCheckBox& def : ToolBarCheckBoxes()) {
        QCheckBox* box = checkBoxes_.at(def.command);
        box->setText(StringText(def.labelId));
        if (def.hidden) {
            box->setFixedWidth(0);
            continue;
        }
        // Room for the tick mark besides the label's own width and the margin.
        const int tick = box->sizeHint().width() - metrics.horizontalAdvance(box->text());
        // The size hint less the text's width is what the tick mark takes. With a hint of 90, a
        // text of 60 and a margin of 10, tick is 30 and the box is 100 wide.
        box->setFixedSize(metrics.horizontalAdvance(box->text()) + def.margin + std::max(tick, 0),
                          def.height);
    }
    for (QToolBar* toolBar : ToolBars())
        toolBar->update();
}

void CMainFrame::SetCheck(int command, bool checked) {
    auto it = checkBoxes_.find(command);
    if (it != checkBoxes_.end())
        it->second->setChecked(checked);
}

void CMainFrame::CreateDevices() {
    for (const auto& [command, checked] : InitialCheckStates(*params_))
        SetCheck(command, checked);
    // A state text shown before this pane exists reaches only the status bar.
    stateView_ = new CStateView;
    TaskSplitter_->SetPane(0, stateView_);
    StatusPanel = stateView_;
    TaskView = TaskSplitter_->GetPane(0, 1);
    if (loadTasks)
        loadTasks();
    gate_.SetMachineState(machine::state::kDisconnected);
    const std::string& boardType = params_->MachineSettings.OutputInterface;
    device_ = device::CreateDevice(boardType, waits_.device);
    if (!device_) {
        // Every part of the program reaches the boards through the device object: without one there is
        // nothing it could drive.
        params::WriteLog("command.log", "no device object for OutputInterface \"" + boardType + "\"");
        platform::ShowMessageBox("", UnknownBoardTypeText(*params_));
        return;
    }
    const auto& m = params_->MachineSettings;
    if (m.Intercommunication > 0) {
        gate_.FillAllowedOperations(m.Intercommunication, params_->SystemSettings.OfflineDebugMode);
        // a frame closed earlier in this process left the stop raised: this frame's monitor would end
        // before it read a single reply
        machine::FeedbackStopFlag = 0;
        // An end signal left from before would make the next wait for the thread return at once.
        // Flag and event are both reset before the threads are started.
        machine::FeedbackEndedEvent.Reset();
    }
    threads_.StartDeviceThreads(*params_);
    gate_.ShowStateText(res::kStateOffline);
}

void CMainFrame::ShowStateLine(std::uint16_t id, const QString& text) {
    if (auto* label = statusBar()->findChild<QLabel*>("StatusText"))
        label->setText(text);
    if (stateView_)
        stateView_->SetStateText(id, text);
    RefreshStatusPane();
}

// Called on each state text and by the polling timer. A stop hint for the machine's state wins;
// without one a layered run goes before a loop, as it does in the operation text. With none of the
// three, both texts are empty.
void CMainFrame::RefreshStatusPane() {
    if (!stateView_)
        return;
    const int state = gate_.MachineState();
    if (!JobUnderWay(state))
        stateView_->ClearPassProgress();
    auto label = [](int n) { return ui::DialogText(res::kMainWindow, res::kStaticTexts + n); };
    const bool layered = machine::LaminationRunningFlag != 0;
    const bool loop = machine::LoopRunningFlag != 0;
    const QString operation = layered ? label(kLayeredRunning) : loop ? label(kLoopRunning) : QString();
    QString hint;
    if (const int stop = StopHintOf(state))
        hint = label(stop);
    else if (layered || loop)
        hint = label(layered ? kStopLayered : kStopLoop);
    stateView_->SetRunningHint(operation, hint);
}

void CMainFrame::ShowPromptLine(const QString& text) {
    statusBar()->showMessage(text);
    if (stateView_ && !text.isEmpty())
        stateView_->ShowPrompt(text);
}

void CMainFrame::ApplyScraperInfo(std::uint8_t scraperByte) {
    // Zero selects mode 1 and sends nothing. Any other byte selects mode 2 and, if there is a
    // device, sends it the scraper settings.
    if (scraperByte == 0) {
        scraperMode_ = 1;
        return;
    }
    scraperMode_ = 2;
    const auto& m = params_->MachineSettings;
    if (!device_)
        return;
    device_->SendCommand(3104, m.ScrapeInt, -1, -1, -1, 0);
    device_->SendCommand(3106, m.ScrapeInkPressSec, -1, -1, -1, 0);
    device_->SendCommand(3102, 2, -1, -1, -1, 0);
    device_->SendCommand(3103, 2, -1, -1, -1, 0);
}

QAction* CMainFrame::Action(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QCheckBox* CMainFrame::CheckBox(int command) const {
    auto it = checkBoxes_.find(command);
    return it == checkBoxes_.end() ? nullptr : it->second;
}

CMyCoolBar* CMainFrame::Bar(const QString& objectName) const {
    for (CMyCoolBar* bar : bars_) {
        if (bar && bar->objectName() == objectName)
            return bar;
    }
    return nullptr;
}

// A later handler for the same command replaces the earlier one. RunCommand asks these before its
// own cases, so a handler also overrides a built-in command; only check boxes are out of its
// reach.
void CMainFrame::SetCommandHandler(int command, std::function<void()> handler) {
    handlers_[command] = std::move(handler);
}

// UpdateCommands calls the updater only when the command has an action, and after the general
// enabling rules, so the updater's choice replaces theirs.
void CMainFrame::SetUpdateHandler(int command, std::function<void(QAction*)> handler) {
    updaters_[command] = std::move(handler);
}

// The first match wins: check box, set handler, dialog table, machine command, preview mode, then
// the cases of the switch. An unknown command does nothing.
void CMainFrame::RunCommand(int command) {
    if (IsCheckBox(command)) {
        OnCheckBox(command);
        return;
    }
    auto custom = handlers_.find(command);
    if (custom != handlers_.end()) {
        custom->second();
        return;
    }
    if (const DialogCommand* row = FindDialogCommand(command)) {
        RunDialogCommand(*row);
        return;
    }
    for (const auto& [machineCommand, run] : kMachineCommands) {
        if (command == machineCommand) {
            run(*commands_);
            return;
        }
    }
    for (const auto& [previewCommand, mode] : kPreviewCommands) {
        if (command == previewCommand) {
            previewMode_ = mode;
            UpdateCommands();
            return;
        }
    }
    switch (command) {
    case 57664:
        OnAbout();
        break;
    case 57665:
        close();
        break;
    case 32868:
        OnSystemLogin();
        break;
    case 32809:
        OnLanguageChinese();
        break;
    case 32810:
        OnLanguageEnglish();
        break;
    case 32946:
        OnLanguageTurkish();
        break;
    case 57667:
        OnHelpTopics();
        break;
    case kCarriageRiseCommand:
        OnCarriageRise();
        break;
    case 59392: {
        // All segments are set to one common state taken from the first, so the row cannot end up
        // half shown. Hidden bars count as zero wide, hence the new wrapping.
        const bool show = !MainToolBar->isVisible();
        for (QToolBar* toolBar : mainToolBars_)
            toolBar->setVisible(show);
        WrapToolBars();
        break;
    }
    case 36:
    case 38: {
        CMyCoolBar* bar = command == 38 ? bars_[3] : bars_[4];
        bar->setVisible(!bar->isVisible());
        break;
    }
    default:
        break;
    }
}

// Rules are applied from general to special: the settings first, then the updaters, and last the
// commands still awaiting a dialog, which end disabled whatever came before. The lookups with at()
// throw for a missing entry, so menu, tool bars and docks must be complete before the first call.
void CMainFrame::UpdateCommands() {
    if (!params_)
        return;
    for (auto& [command, action] : actions_) {
        // No value means that the settings have no say, and the action keeps its state.
        if (auto enabled = CommandEnabled(command, *params_))
            action->setEnabled(*enabled);
    }
    for (int command : {32956, 32957}) {
        if (auto enabled = CommandEnabled(command, *params_))
            checkBoxes_.at(command)->setEnabled(*enabled);
    }
    for (const auto& [command, mode] : kPreviewCommands)
        actions_.at(command)->setChecked(previewMode_ == mode);
    // LanguageIndex gives -1 for a code that is not in the list, which no valid setting equals, so
    // that entry stays unticked.
    const int language = params_->SystemSettings.Language;
    actions_.at(32809)->setChecked(language == LanguageIndex(*params_, "CHS"));
    actions_.at(32810)->setChecked(language == LanguageIndex(*params_, "ENU"));
    actions_.at(32946)->setChecked(language == LanguageIndex(*params_, "TUR"));
    actions_.at(59392)->setChecked(MainToolBar->isVisible());
    actions_.at(36)->setChecked(bars_[4]->isVisible());
    actions_.at(38)->setChecked(bars_[3]->isVisible());
    for (auto& [command, update] : updaters_) {
        if (QAction* action = Action(command))
            update(action);
    }
    const QString awaiting = ui::DialogText(res::kMainWindow, res::kStaticTexts + kNotAvailableYet);
    for (auto& [command, action] : actions_) {
        if (CommandAwaitsDialog(command)) {
            action->setEnabled(false);
            action->setStatusTip(awaiting);
            action->setToolTip(action->iconText() + " - " + awaiting);
        }
    }
    GreyAwaitingShortcutItems();
}

void CMainFrame::OnCheckBox(int command) {
    // The click has already changed the box, so isChecked is the new state. The outcome names the
    // boxes that must follow it. The wait passed in blocks the calling thread.
    QCheckBox* box = checkBoxes_.at(command);
    const CheckBoxOutcome outcome = ApplyCheckBox(command, box->isChecked(), *params_, device_.get(),
                                                  [](int ms) { QThread::msleep(static_cast<unsigned>(ms)); });
    for (const auto& [other, checked] : outcome.boxes)
        SetCheck(other, checked);
}

void CMainFrame::OnCarriageRise() {
    // When parsing returns a rewritten text, the field takes it before the value is used.
    const CarriageRiseValue value = ParseCarriageRise(carriageEdit_->text().toStdString());
    if (value.rewritten)
        carriageEdit_->setText(ui::ToQString(*value.rewritten));
    CarriageRise(value.mm, *params_, device_.get());
    CarriageRiseRequest = 0;
}

void CMainFrame::SetFrameTitle() {
    setWindowTitle(ui::Format(res::DialogTextId(res::kMainWindow, res::kCaption), kProductName,
                              CurrentPrinterName(*params_).c_str()));
}

bool CMainFrame::ReloadAllowed() {
    // Print threads read the parameter lists without a lock: the settings are reloaded only while no job
    // runs.
    if (CloseAllowed(gate_.MachineState()))
        return true;
    gate_.ShowPromptText(res::kPromptNotAllowed);
    return false;
}

void CMainFrame::ReloadParams() {
    ClearParamLists();
    LoadParam();
}

void CMainFrame::UpdatePanels(int refresh) {
    for (int i : {0, 1, 2})
        bars_[i]->UpdatePanels(refresh);
}

void CMainFrame::OnSystemLogin() {
    if (!ReloadAllowed())
        return;
    // the SYSTEM sheet unlocks every machine parameter: service staff only
    if (!headdrivewin::RunServicePasswordGate(this))
        return;
    // Results from 0 up save both parameter sets before the reload. Other negative results,
    // including -1 when no sheet is set, skip the saving, so the reload brings back the stored
    // values and drops unsaved changes. The upgrade result returns before either.
    const int result = runSystemSheet ? runSystemSheet() : -1;
    if (result == kSheetEndedByUpgrade)
        return;
    if (result >= 0) {
        SaveMachineParam();
        SaveParam();
    }
    ReloadAfterSettingsSheet();
}

void CMainFrame::ReloadAfterSettingsSheet() {
    SetFrameTitle();
    ReloadParams();
    // The two boxes form a pair read from the reloaded index: 0 ticks 32956, and any other value,
    // such as 2, ticks 32957.
    SetCheck(32956, params_->MachineSettings.MultiOriginIndex == 0);
    SetCheck(32957, params_->MachineSettings.MultiOriginIndex != 0);
    UpdatePanels(1);
    // Sent after the reload and the panel update, so receivers find the new values in place.
    emit SettingsReloaded();
    CMaskConfigList* masks = GetMaskConfigList();
    masks->ApplyMask(masks->GetDefaultMaskIndex());
}

// The calibration dialog is built anew even when the language stays.
void CMainFrame::OnLanguageChinese() {
    SwitchLanguage(kLangChinese);
    if (showCalibrationDialog)
        showCalibrationDialog();
}

void CMainFrame::OnLanguageEnglish() {
    SwitchLanguage(kLangEnglish);
    if (showCalibrationDialog)
        showCalibrationDialog();
}

void CMainFrame::OnLanguageTurkish() {
    SwitchLanguage(kLangTurkish);
    if (showCalibrationDialog)
        showCalibrationDialog();
}

// Changes the text table first, then the setting, then what is on screen. Until the table is in
// place nothing is altered, so a refused or failed switch leaves the program in its old language.
void CMainFrame::SwitchLanguage(int languageId) {
    auto& library = ResourceLibrary();
    const LanguageSwitch plan =
        PlanLanguageSwitch(languageId, params_->SystemSettings.Language, library != nullptr);
    // The plan is tested first, so choosing the current language gives no refusal prompt during a
    // job.
    if (!plan.change || !ReloadAllowed())
        return;
    if (plan.library) {
        // The new library is in place before the old one goes; a failed load changes nothing.
        auto loaded = LanguageLibrary::Load(*plan.library, libraryFolders);
        if (!loaded) {
            ShowMissingLibrary(*plan.library);
            return;
        }
        loaded->Install();
        library = std::move(loaded);
    } else {
        // The table in use lies in the library, so lookups return to the built-in texts before the
        // library is unloaded.
        res::SetLanguageTable({});
        library.reset();
    }
    params_->SystemSettings.Language = plan.languageValue;
    SaveParam();
    LoadParam();
    // Menu texts come first, labels follow, and the tool bars are wrapped once the new button
    // widths are known. UpdateCommands comes after the labels because it builds its tool tips from
    // them.
    BuildMainMenu();
    RelabelToolBarButtons();
    RelabelCheckBoxes();
    gate_.ShowStateText(gate_.GetShownStateText());
    UpdatePanels(0);
    LoadShortcutLabels();
    SetFrameTitle();
    RelabelBars();
    WrapToolBars();
    UpdateCommands();
    DropHiddenModelessDialogs();
    emit LanguageChanged();
}

// The modeless dialogs are made once and shown again; one that is hidden now is made anew in the new
// language the next time. A shown one keeps its texts until it is closed and the program restarts; the
// loop dialog stays while its loop runs.
void CMainFrame::DropHiddenModelessDialogs() {
    // Returns true when the dialog was deleted, so that a caller holding a plain pointer knows to
    // clear it. Dialogs found with findChild need no such step, as they leave their parent's list
    // when deleted.
    auto drop = [](QWidget* dialog) {
        if (dialog && !dialog->isVisible()) {
            delete dialog;
            return true;
        }
        return false;
    };
    if (drop(ripSetDlg_))
        ripSetDlg_ = nullptr;
    drop(findChild<taskswin::CDbPrintingAdjust*>());
    if (machine::LoopRunningFlag == 0)
        drop(findChild<taskswin::CTaskLoopSetup*>());
    if (taskList_ && drop(taskList_->TaskListDialog))
        taskList_->TaskListDialog = nullptr;
}

void CMainFrame::OnHelpTopics() {
    auto path = HelpFilePath(*params_, platform::ProgramFolder());
    if (!path) {
        params::WriteLog("command.log", "help file: the language code is not a plain name");
        return;
    }
    // A help command that silently does nothing leaves the operator guessing: a missing file, or a
    // desktop without a viewer for it, is said.
    std::error_code error;
    const QString file = QString::fromStdString(path->string());
    // The file test comes first, so the desktop is not asked to open a missing file; the error
    // code keeps a failed test from throwing.
    if (std::filesystem::is_regular_file(*path, error) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        return;
    params::WriteLog("command.log", "help file cannot be opened: " + path->string());
    platform::ShowMessageBox(
        "",
        ui::Format(res::DialogTextId(res::kMainWindow, res::kStaticTexts + kHelpCannotOpen), path->c_str())
            .toStdString());
}

void CMainFrame::OnAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::RaiseFromAnotherStart() {
    showMaximized();
    raise();
    activateWindow();
}

// Returns true when the window may go. The hot-folder and feedback threads are joined before the
// device is taken down, while the print thread is joined only in the destructor. TeardownDevice
// depends on the same setting that makes CreateDevices fill the gate's allowed operations.
bool CMainFrame::OnClose() {
    if (!CloseAllowed(gate_.MachineState())) {
        platform::ShowMessageBox("", CloseRefusedText());
        return false;
    }
    threads_.StopAll(*params_, PumpOnce);
    JoinHotFolderThread();
    JoinFeedbackThread();
    if (params_->MachineSettings.Intercommunication > 0)
        TeardownDevice(device_);
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A refused close leaves the window open and the layout unsaved; otherwise the layout is saved
    // while the bars still exist, before the event is accepted.
    if (!OnClose()) {
        event->ignore();
        return;
    }
    SaveLayout();
    event->accept();
}

} // namespace app
