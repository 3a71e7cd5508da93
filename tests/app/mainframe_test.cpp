// The program on a simulated machine, in offscreen windows: start-up, the frame's menus, bars and
// docks, the single instance, the close, the About box, the language switch and the option boxes.

#include "app/aboutdlg.h"
#include "app/framethreads.h"
#include "app/language.h"
#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "app/pendingcommands.h"
#include "app/quillonapp.h"
#include "app/quillondoc.h"
#include "app/runwaitwnd.h"
#include "app/stateview.h"
#include "calibrationwin/calibrationdialog.h"
#include "calibrationwin/calibrationowner.h"
#include "control/laminationjob.h"
#include "device/deviceinterface.h"
#include "headdrive/servicepassword.h"
#include "headdrivewin/dlgpasswordinput.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/paramload.h"
#include "params/printparam.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "settingswin/setuppanels.h"
#include "sim/boards.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskarchive.h"
#include "taskswin/dbsidedlgs.h"
#include "taskswin/taskview.h"
#include "tests/app/fastwaits.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/params_fixture.h"
#include "tests/support/simmachine_fixture.h"
#include "ui/controls.h"
#include "ui/filedialog.h"
#include "ui/wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolBox>
#include <QUrl>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using testsupport::ParamTest;

// Stands in for the feedback monitor: connects the device, decodes the boards' messages and sets their
// reply events until the frame stops it.
class ReplyPump {
public:
    // The device is borrowed and must stay alive until the loop has ended. Call this once for each
    // pump: assigning to a std::thread that is still joinable terminates the program.
    void Start(device::CZorVanDeviceInterface* device) {
        thread_ = std::thread([this, device] {
            device->ReconnectDevice();
            // The flag is global and has to be 0 before the start, or the loop ends without
            // decoding one message.
            while (machine::FeedbackStopFlag == 0) {
                int length = 0;
                const int code = device->DecodeBoardMessage(state_, nullptr, length);
                // The version is copied out under the lock when this reply code comes, because
                // Version is called from outside the pump's thread.
                if (code == 2901) {
                    std::lock_guard lock(mutex_);
                    version_ = state_.BoardVersion;
                }
                if (code > 0)
                    machine::SetReplyEvents(code);
                // The pause keeps the loop from using a whole processor core.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Set after the thread's last use of the device, so whoever waits for this event can
            // then free the device.
            machine::FeedbackEndedEvent.Set();
        });
    }
    // Raises the stop flag itself, so the join also ends when no close has raised it. A pump that
    // was never started has no joinable thread and is skipped. The flag stays at 1 afterwards,
    // which is why it is cleared before the next start. Joining here also keeps the mutex and the
    // state alive as long as the loop uses them.
    ~ReplyPump() {
        machine::FeedbackStopFlag = 1;
        if (thread_.joinable())
            thread_.join();
    }
    // Returns a copy; it is all zeros until the first version reply has been decoded.
    std::array<std::uint8_t, 3> Version() {
        std::lock_guard lock(mutex_);
        return version_;
    }

private:
    std::thread thread_;
    // Used by the pump's thread alone and therefore without the lock; version_ is the copy that is
    // shared.
    device::BoardReplyState state_{};
    std::mutex mutex_;
    std::array<std::uint8_t, 3> version_{};
};

// MCB at version 2.5.1, no EPC.
sim::SimMachineConfig MachineWithMcbVersion() {
    auto config = testsupport::FastMachine();
    // With the default boards switched off, the list below can be edited before the machine is
    // built from it.
    config.defaultBoards = false;
    config.boards.boards = sim::DefaultBoards(config.cards);
    for (auto& board : config.boards.boards) {
        // The version {2, 5, 1} shows in the About box as V2.05b, the last number as a letter.
        // Address 0x20 is 32, so this is not the board at 34 that is removed below.
        if (board.address == 0x20)
            board.version = {2, 5, 1};
    }
    // No EPC board: the About box says so.
    std::erase_if(config.boards.boards, [](const sim::BoardConfig& board) { return board.address == 34; });
    return config;
}

// Runs the program against the simulated machine. A test writes its settings with WriteMachine,
// calls Start, and waits for Connected where it depends on the boards. Hooks given through Options
// put the ReplyPump in the place of the feedback thread, and the simulated driver's trace shows
// what was sent.
class FrameTest : public ParamTest {
protected:
    // Both are globals of the process, and an earlier test's pump leaves the stop flag at 1.
    void SetUp() override {
        machine::FeedbackStopFlag = 0;
        machine::FeedbackEndedEvent.Reset();
    }
    // The program goes before the pump, because the frame's hooks reach the pump through pump_. A
    // test that started no program, or has already dropped it, leaves app_ null.
    void TearDown() override {
        if (app_)
            app_->ExitInstance();
        app_.reset();
        pump_.reset();
        ParamTest::TearDown();
    }

    // The process number keeps test programs running side by side apart, and the counter separates
    // the tests within one. In process 4711 the second name is "quillon-test-4711-2".
    static QString InstanceName() {
        static int counter = 0;
        return QString("quillon-test-%1-%2").arg(getpid()).arg(++counter);
    }

    // The given keys are set after the defaults, so a test can override them, for instance with
    // Intercommunication "0". Call it before Start, which reads the files.
    void WriteMachine(const Keys& keys = {}, const Keys& system = {}) {
        Printer p = BasicPrinter("Demo");
        p.keys["Intercommunication"] = "1";
        for (const auto& [k, v] : keys)
            p.keys[k] = v;
        WriteSystemFile({p}, system);
    }

    app::CQuillonApp::Options Options() {
        app::CQuillonApp::Options options;
        // Every program started within one test gets the same instance name, so a second start
        // finds the first.
        options.instanceName = instance_;
        options.driverWaits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
        options.frameWaits = testsupport::SimulatedMachineWaits();
        // A Chinese system matches the language the tests start with, so no question about the
        // language comes up.
        options.systemLanguage = [] { return app::kLangChinese; };
        options.frameSetUp = [this](app::CMainFrame& frame) {
            pump_ = std::make_unique<ReplyPump>();
            // The pump starts when the frame starts its feedback, not here, and the device is
            // asked for at that moment. Without intercommunication the pump stays idle.
            frame.Threads().feedback.start = [this, &frame] { pump_->Start(frame.Device()); };
            frame.boardVersion = [this] { return pump_->Version(); };
        };
        return options;
    }

    // Returns null when the start is refused; app_ then still holds the program for the clean-up.
    // The new program is built before the assignment destroys an old one, so a test that starts
    // twice has to reset app_ first.
    app::CMainFrame* Start(app::CQuillonApp::Options options) {
        app_ = std::make_unique<app::CQuillonApp>(std::move(options));
        if (!app_->InitInstance())
            return nullptr;
        return app_->MainFrame();
    }
    app::CMainFrame* Start() { return Start(Options()); }

    // The pump connects the device on its own thread after Start has returned, so a test has to
    // wait for it. Returns false after five seconds.
    bool Connected(app::CMainFrame* frame) {
        return ui::WaitPumpingUntil(
            [frame] { return frame->Device()->GetDeviceStatus() == device::kDeviceBound; }, 5000);
    }

    // The packets of a message id that went to the boards.
    std::vector<sim::DecodedFrame> Sent(std::uint16_t identifier) {
        // Goes through the whole trace kept by the driver, in its order, so packets sent during
        // the start count too unless the trace was cleared.
        std::vector<sim::DecodedFrame> frames;
        for (const auto& entry : machine.Driver().Trace()) {
            if (entry.kind == sim::TraceKind::CommandFrame && entry.frame &&
                entry.frame->identifier == identifier)
                frames.push_back(*entry.frame);
        }
        return frames;
    }

    // Command actions carry their number as object name. Separators and submenus without a numeric
    // name fail the conversion and are left out.
    static std::set<int> MenuCommands(app::CMainFrame* frame) {
        std::set<int> commands;
        for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                bool ok = false;
                const int id = action->objectName().toInt(&ok);
                if (ok)
                    commands.insert(id);
            }
        }
        return commands;
    }
    // The popup must exist, since the found menu is used without a check.
    static QString PopupTitle(app::CMainFrame* frame, int popup) {
        return frame->menuBar()->findChild<QMenu*>(QString("popup%1").arg(popup))->title();
    }

    // Boxes are answered No until a test says otherwise. Members are destroyed in reverse order,
    // so the recorder and the simulated machine outlive the program.
    testsupport::MessageBoxRecorder boxes{platform::MessageAnswer::No};
    testsupport::SimulatedMachine machine{MachineWithMcbVersion()};
    // Made once for each test, so both starts within one test share it.
    QString instance_ = InstanceName();
    std::unique_ptr<ReplyPump> pump_;
    std::unique_ptr<app::CQuillonApp> app_;
};

TEST_F(FrameTest, StartsWithTitleMenusBarsAndDocks) {
    WriteMachine({{"PrintVer", "4"}, {"HeadHoleNo", "382"}, {"UVLampCtrl", "0"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), " Quillon for Demo");
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(Connected(frame));

    EXPECT_EQ(frame->menuBar()->actions().size(), 7);
    EXPECT_EQ(PopupTitle(frame, 0), "文件(&F)");
    const auto commands = MenuCommands(frame);
    // The first list must be gone from the menus, not just greyed; the second catches a clean-up
    // that removes too much.
    for (int removed : {32896, 32905, 32892, 32900, 32898, 32955})
        EXPECT_FALSE(commands.count(removed)) << removed;
    for (int kept : {32924, 32778, 32809, 57664})
        EXPECT_TRUE(commands.count(kept)) << kept;
    EXPECT_EQ(frame->Action(57664)->text(), "关于 Quillon(&A)...");
    EXPECT_EQ(frame->Action(32778)->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(frame->Action(32779)->shortcut(), QKeySequence("Ctrl+C"));

    for (const char* bar : {"128", "941"})
        EXPECT_NE(frame->findChild<QToolBar*>(bar), nullptr) << bar;
    // The frame's context menu offers the docked bars by their titles, never a tool bar by its number.
    const std::unique_ptr<QMenu> context(frame->createPopupMenu());
    ASSERT_NE(context, nullptr);
    for (QAction* item : context->actions()) {
        bool number = false;
        // The dots are taken out of a copy of the text, so a title such as "12.8" counts as a
        // number as well.
        QString(item->text()).remove('.').toInt(&number);
        EXPECT_FALSE(item->isVisible() && number) << item->text().toStdString();
    }
    EXPECT_EQ(frame->CheckBox(32851)->text(), "色条");
    EXPECT_FALSE(frame->CheckBox(32931)->isEnabled()); // no roller unit
    EXPECT_EQ(ui::FindControl<QLineEdit>(frame, 32936)->text(), "0.0mm");

    EXPECT_TRUE(frame->Bar("Task")->isVisible());
    EXPECT_TRUE(frame->Bar("Task11")->isVisible()); // the print set-up parameter panel
    EXPECT_NE(frame->Bar("Task11")->findChild<settingswin::CPrintSetupPro*>(), nullptr);
    EXPECT_FALSE(frame->Bar("Shortcut")->isVisible());
    EXPECT_FALSE(frame->Bar("Task22a")->isVisible());
    EXPECT_EQ(frame->TaskSplitter()->count(), 2);
    EXPECT_EQ(frame->ShortcutBar()->count(), 2); // PrintVer 4: no front-beam folder
    // The status line may be filled in after the start has returned, so the label is read again at
    // each poll.
    EXPECT_TRUE(ui::WaitPumpingUntil(
        [frame] { return frame->statusBar()->findChild<QLabel*>("StatusText")->text() == "未联机"; }, 2000));
}

// The window fits the small screens of panel computers: it needs no more than 1280 x 720 less a title bar,
// and at 1366 x 768 the state pane and five task rows are in sight while the print-parameter panel
// scrolls in its bar rather than making the window taller; so with every bar shown as well.
TEST_F(FrameTest, TheWindowFitsSmallScreensShowingTheStatePaneAndFiveTaskRows) {
    WriteMachine();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The frame starts maximized, and the sizes below are to be tried on a normal window.
    frame->showNormal();
    // Taking the row height from the grid ties the limit to the font and style in use: with rows
    // of 24 pixels each pane needs 120.
    const int row = frame->TaskList()->Grid()->verticalHeader()->defaultSectionSize();
    // The pass with every bar has to be second, since the bars it shows stay open.
    for (const bool everyBar : {false, true}) {
        if (everyBar)
            for (const char* bar : {"Shortcut", "Task22a", "Task22b"})
                frame->Bar(bar)->show();
        for (const QSize screen : {QSize(1280, 720), QSize(1366, 768)}) {
            SCOPED_TRACE(testing::Message() << screen.width() << (everyBar ? " every bar" : ""));
            // For 1280 x 720 this leaves 1280 x 680.
            const QSize room = screen - QSize(0, 40); // the window's title bar
            frame->resize(room);
            QApplication::processEvents();
            // Qt does not shrink a window below its minimum size, so an equal size proves that the
            // minimum fits the screen.
            EXPECT_EQ(frame->size(), room);
            EXPECT_TRUE(frame->StateView()->isVisible());
            EXPECT_GE(frame->StateView()->height(), 5 * row);
            EXPECT_GE(frame->TaskList()->Grid()->viewport()->height(), 5 * row);
            auto* view = frame->Bar("Task11")->findChild<QScrollArea*>("BarView");
            ASSERT_NE(view, nullptr);
            // A maximum above 0 means that the panel is taller than its view and scrolls; 0 for
            // the horizontal bar means that nothing is cut off at the side.
            EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        }
    }
}

// The bars as the operator left them come back at the next start; one left floating off this screen
// comes back whole on it. A damaged layout in the profile leaves the bars as they start.
TEST_F(FrameTest, TheLayoutIsKeptForTheNextStartFittedToTheScreen) {
    WriteMachine();
    // Neither value is a usable layout, so the checks after this first start expect the bars in
    // their starting places.
    folder.Write("Quillon - Zorvan.ini",
                 "[Layout]\nBars=@ByteArray(\\0\\0\\0\\xff damaged)\nTaskSplitter=x\n");
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Connected(frame));
    EXPECT_TRUE(frame->Bar("Task11")->isVisible());
    EXPECT_FALSE(frame->Bar("Task11")->isFloating());
    EXPECT_FALSE(frame->Bar("Shortcut")->isVisible());
    frame->Bar("Shortcut")->show();
    frame->Bar("Task22a")->show();
    frame->Bar("Task11")->setFloating(true);
    // Far off to the right and below, and 3000 pixels high, so an ordinary screen calls for both a
    // move and a smaller size.
    frame->Bar("Task11")->setGeometry(5000, 4000, 400, 3000);
    // The close is refused in state 10, so the frame is put into a state that allows it.
    frame->SetMachineState(2);
    ASSERT_TRUE(frame->close());
    // The first program must be gone before the next start, which uses the same instance name. The
    // order is that of TearDown, and the two globals are cleared again because the pump has left
    // the stop flag at 1.
    app_->ExitInstance();
    app_.reset();
    pump_.reset();
    machine::FeedbackStopFlag = 0;
    machine::FeedbackEndedEvent.Reset();

    frame = Start();
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(frame->Bar("Shortcut")->isVisible());
    EXPECT_TRUE(frame->Bar("Task22a")->isVisible());
    // This bar was not opened before the close; it shows that the layout is restored and not
    // simply every bar opened.
    EXPECT_FALSE(frame->Bar("Task22b")->isVisible());
    app::CMyCoolBar* floating = frame->Bar("Task11");
    EXPECT_TRUE(floating->isFloating());
    // The frame geometry includes the window's border and title, so those must lie on the screen
    // as well.
    EXPECT_TRUE(floating->screen()->availableGeometry().contains(floating->frameGeometry()));
}

// Commands whose dialogs are still to come are greyed in the menus, on the bars and in the shortcut bar;
// the list names only commands that nothing handles yet. The statistics have their item in Settings.
TEST_F(FrameTest, CommandsStillToComeAreDisabledAndStatisticsHaveTheirMenuItem) {
    WriteMachine({{"PrintVer", "3"}, {"UVLampCtrl", "1"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Brings the enabled states up to date now, so that the checks do not hang on the time of the
    // next update.
    frame->UpdateCommands();
    for (int command : app::kCommandsAwaitingWork) {
        EXPECT_FALSE(frame->HasCommandHandler(command))
            << command << " has its dialog now: take it off the list";
        // A listed command may have no action in the frame; then the missing handler is all there
        // is to check.
        if (QAction* action = frame->Action(command)) {
            EXPECT_FALSE(action->isEnabled()) << command;
        }
    }
    EXPECT_TRUE(frame->Action(32792)->isEnabled()); // Flash is there
    auto* tests = qobject_cast<QListWidget*>(frame->ShortcutBar()->widget(1));
    ASSERT_NE(tests, nullptr);
    EXPECT_TRUE(tests->item(0)->flags() & Qt::ItemIsEnabled); // horizontal test: the calibration dialog
    EXPECT_TRUE(tests->item(1)->flags() & Qt::ItemIsEnabled); // step test: the feed-step dialog
    auto* settingsMenu = frame->menuBar()->findChild<QMenu*>("popup2");
    ASSERT_NE(settingsMenu, nullptr);
    // The menu has to hold the very action the frame returns for this command, so the enabled
    // check that follows covers the menu item too.
    EXPECT_TRUE(settingsMenu->actions().contains(frame->Action(32903)));
    EXPECT_TRUE(frame->Action(32903)->isEnabled());
}

TEST_F(FrameTest, ProfileBesideTheProgramKeepsFourRecentFiles) {
    WriteMachine();
    // Five entries meet a limit of four: the first four stay in their order and /e.prn is dropped.
    folder.Write("Quillon - Zorvan.ini", "[Recent File List]\nFile1=/a.prn\nFile2=/b.prn\nFile3=/c.prn\n"
                                         "File4=/d.prn\nFile5=/e.prn\n");
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(app_->Profile()->fileName().toStdString(), (folder.Path() / "Quillon - Zorvan.ini").string());
    EXPECT_EQ(app_->RecentFiles(), (QStringList{"/a.prn", "/b.prn", "/c.prn", "/d.prn"}));
}

TEST_F(FrameTest, SecondStartRaisesTheFirstWithoutTouchingTheCard) {
    WriteMachine();
    app::CMainFrame* first = Start();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Connected(first));
    // Leaving the maximized state makes the raise visible, because the second start is expected to
    // maximize the window again.
    first->showNormal();
    ASSERT_TRUE(ui::WaitPumpingUntil([first] { return !first->isMaximized(); }, 2000));
    // The first program has opened the card already; with the trace cleared, an Open found below
    // would come from the second start.
    machine.Driver().ClearTrace();

    // Options passes the same instance name, which is what makes this a second start.
    app::CQuillonApp second(Options());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.InitInstance());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.MainFrame(), nullptr);
    // the second start says so, naming the running program
    EXPECT_NE(
        said.find("Quillon is already running for this user (process " + std::to_string(getpid()) + ")"),
        std::string::npos)
        << said;
    // Just these two kinds are ruled out, since the first program goes on talking to its boards
    // meanwhile.
    for (const auto& entry : machine.Driver().Trace()) {
        EXPECT_NE(entry.kind, sim::TraceKind::Open);
        EXPECT_NE(entry.kind, sim::TraceKind::StateChange);
    }
    // The first window answers from its event loop, so events must be pumped before the change can
    // be seen.
    EXPECT_TRUE(ui::WaitPumpingUntil([first] { return first->isMaximized(); }, 3000));
}

TEST_F(FrameTest, CloseRefusedWhileBusyThenStopsTheWorkersAndFreesTheDevice) {
    WriteMachine();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Connected(frame));
    frame->SetMachineState(10);
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, app::CloseRefusedText());
    // A refused close has to leave the device in place for the job that is still running.
    EXPECT_NE(frame->Device(), nullptr);

    frame->SetMachineState(2);
    EXPECT_TRUE(frame->close());
    // The close raises the stop flag, and the pump answers with its ended event after its last use
    // of the device, before the frame lets the device go.
    EXPECT_EQ(machine::FeedbackStopFlag, 1);
    EXPECT_EQ(frame->Device(), nullptr);
}

TEST_F(FrameTest, WithoutIntercommunicationTheCloseLeavesTheDeviceAndStartsNoFeedback) {
    WriteMachine({{"Intercommunication", "0"}, {"OutputInterface", "UV_USB"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->Threads().FeedbackStarted());
    EXPECT_NE(frame->Device(), nullptr);
    frame->SetMachineState(2);
    EXPECT_TRUE(frame->close());
    EXPECT_NE(frame->Device(), nullptr); // freed with the frame
    // SetUp left the flag at 0; with no feedback thread running, the close has nothing to stop and
    // leaves it so.
    EXPECT_EQ(machine::FeedbackStopFlag, 0);
}

TEST_F(FrameTest, UnknownBoardTypeEndsTheStart) {
    WriteMachine({{"OutputInterface", "uv_pcie_v3"}});
    EXPECT_EQ(Start(), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The message must repeat the configured type, so that the operator can see which value was
    // not accepted.
    EXPECT_NE(boxes.Shown()[0].text.find("uv_pcie_v3"), std::string::npos);
}

TEST_F(FrameTest, AboutBoxAsksEveryBoardForItsVersion) {
    WriteMachine();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // The versions come as replies from the boards, so the box is built after the device is
    // connected.
    ASSERT_TRUE(Connected(frame));
    // The box is not shown: its labels are already filled when the constructor returns.
    app::CAboutDlg about(frame);
    EXPECT_EQ(ui::FindControl<QLabel>(&about, 1207)->text(), "Version 1.0_x64");
    EXPECT_EQ(ui::FindControl<QLabel>(&about, 1735)->text(), "Quillon  application");
    // The boards left unedited show V1.00a, the edited one V2.05b, and the board removed from the
    // machine N/A.
    EXPECT_EQ(ui::FindControl<QLabel>(&about, 1664)->text().toStdString(),
              "MB_ROUTER:V1.00a\nMB_FIRE:V1.00a\nCB:V1.00a\nMCB:V2.05b\nISB:V1.00a\nKB:V1.00a\nEPC:N/A");
}

TEST_F(FrameTest, LanguageSwitchRelabelsAndKeepsTheSettingOnFailure) {
    WriteMachine();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->RunCommand(32810);
    EXPECT_EQ(PopupTitle(frame, 0), "&File");
    EXPECT_EQ(frame->CheckBox(32851)->text(), "Color bar");
    EXPECT_EQ(frame->Action(57601)->iconText(), "Open");
    EXPECT_TRUE(ui::WaitPumpingUntil(
        [frame] { return frame->statusBar()->findChild<QLabel*>("StatusText")->text() == "Offline"; }, 2000));
    // The saved setting is checked besides the labels, because a switch has to last until the next
    // start.
    EXPECT_EQ(Load().SystemSettings.Language, 1);

    // Turkish cannot be found: English stays, and so does the setting.
    const auto folders = frame->libraryFolders;
    // With just the test's folder to search, the library cannot be found and the switch has to
    // fail.
    frame->libraryFolders = {folder.Path()};
    frame->RunCommand(32946);
    EXPECT_EQ(PopupTitle(frame, 0), "&File");
    EXPECT_EQ(Load().SystemSettings.Language, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The language resource file QnResTur_x64.so missing!");
    // Later switches search the usual folders again.
    frame->libraryFolders = folders;

    // No reload while printing.
    frame->SetMachineState(10);
    frame->RunCommand(32809);
    EXPECT_EQ(PopupTitle(frame, 0), "&File");
    frame->SetMachineState(2);
    // The same command works once the state has changed, which shows that the state caused the
    // refusal before.
    frame->RunCommand(32809);
    EXPECT_EQ(PopupTitle(frame, 0), "文件(&F)");
    EXPECT_EQ(frame->CheckBox(32851)->text(), "色条");
    EXPECT_EQ(frame->Action(57601)->iconText(), "打开");
    EXPECT_EQ(Load().SystemSettings.Language, 0);
}

TEST_F(FrameTest, TheCalibrationDialogIsBuiltHiddenShownOnRequestAndRebuiltByALanguageSwitch) {
    WriteMachine();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    using calibrationwin::CDialogCalibrationMuti;
    // A QPointer turns null when its object is deleted, so the test can see the old dialog
    // disappear after the language switch.
    QPointer<CDialogCalibrationMuti> first = calibrationwin::CalibrationDialogPointer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), frame);
    EXPECT_FALSE(first->isVisible());
    frame->RunCommand(32789);
    EXPECT_TRUE(first->isVisible());
    first->hide();
    // The notification is a second way to open the same dialog, tried after hiding it so that the
    // effect shows.
    frame->OnFrameNotify(1447, 0);
    EXPECT_TRUE(first->isVisible());

    frame->RunCommand(32810);
    EXPECT_FALSE(first) << "the old dialog is gone";
    const auto dialogs = frame->findChildren<CDialogCalibrationMuti*>();
    // Exactly one dialog: the old one was replaced, not joined by another. The shared pointer must
    // lead to the new one.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], calibrationwin::CalibrationDialogPointer());
    EXPECT_FALSE(dialogs[0]->isVisible());
    EXPECT_EQ(dialogs[0]->windowTitle(), "Calibration");
    EXPECT_EQ(ui::FindControl<QTabWidget>(dialogs[0], CDialogCalibrationMuti::IDC_TAB)->tabText(0),
              "Positive Alignment");
}

TEST_F(FrameTest, MissingLanguageLibraryEndsTheStart) {
    WriteMachine({}, {{"Language", "2"}});
    auto options = Options();
    options.libraryFolders = {folder.Path()};
    // A failed switch in a running program keeps the old language, but at the start there is none
    // to keep, so the start ends.
    EXPECT_EQ(Start(options), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The language resource file QnResTur_x64.so missing!");
}

TEST_F(FrameTest, ChineseOnAnotherSystemCanFallBackToEnglish) {
    WriteMachine();
    auto options = Options();
    options.systemLanguage = [] { return app::kLangEnglish; };
    app::CMainFrame* frame = Start(options);
    ASSERT_NE(frame, nullptr);
    // The recorder's standing answer is No, which here declines Chinese; English is then used and
    // saved.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(PopupTitle(frame, 0), "&File");
    EXPECT_EQ(Load().SystemSettings.Language, 1);
}

TEST_F(FrameTest, OptionBoxSavesItsSettingAndSendsItsCommand) {
    // Mode 1 starts with box 32930 ticked; a click on 32931 selects mode 0 and must clear the
    // other box.
    WriteMachine(
        {{"RollerFlatIfInstall", "1"}, {"RollerFlatMode", "1"}, {"RollerFlat_FlatOriginPosX", "12.5"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Connected(frame));
    EXPECT_TRUE(frame->CheckBox(32930)->isChecked());
    frame->CheckBox(32931)->click();
    EXPECT_TRUE(frame->CheckBox(32931)->isChecked());
    EXPECT_FALSE(frame->CheckBox(32930)->isChecked());
    // One click must send one packet, whose first byte is the new mode, 0.
    const auto sent = Sent(0x382);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data[0], 0);
    const PrintParam& saved = Load();
    EXPECT_EQ(saved.MachineSettings.RollerFlatMode, 0);
    EXPECT_EQ(saved.MachineSettings.PrintVer, 5);

    frame->CheckBox(32851)->click();
    EXPECT_EQ(Load().MachineSettings.Strip, 1);
}

TEST_F(FrameTest, CarriageRiseHoldsTheHeightAndSendsPulses) {
    // At 0.01 mm for each pulse, the held height of 2.0 mm comes to 200 pulses.
    WriteMachine({{"CarriageMmPerPulse", "0.01"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Connected(frame));
    frame->CarriageRiseRequest = 1;
    auto* edit = ui::FindControl<QLineEdit>(frame, 32936);
    // 3 is above what the command accepts; the box then shows the held value with one decimal and
    // the unit.
    edit->setText("3");
    frame->RunCommand(32937);
    EXPECT_EQ(edit->text(), "2.0mm");
    // The command uses up the request that was set to 1 above.
    EXPECT_EQ(frame->CarriageRiseRequest, 0);
    EXPECT_DOUBLE_EQ(Load().MachineSettings.CarriageUp2MM, 2.0);
    const auto sent = Sent(0x313);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data[0], 3);
    // The pulse count lies in bytes 2 and 3, low byte first: 200 is 200 in the low byte and 0 in
    // the high one. The shift binds tighter than the or.
    EXPECT_EQ(sent[0].data[2] | sent[0].data[3] << 8, 200);
}

TEST_F(FrameTest, SystemLoginAsksTheServicePasswordThenSavesAndReloads) {
    WriteMachine({{"Strip", "0"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int shown = 0;
    // The sheet's pages change the record; its Cancel is no failure, so the change is saved.
    frame->runSystemSheet = [&shown, frame] {
        ++shown;
        frame->Params()->MachineSettings.Strip = 1;
        frame->Params()->MachineSettings.MultiOriginIndex = 1;
        return ui::IDCANCEL;
    };
    // The pointer is kept by the handler after this call returns, so pass string literals, which
    // live as long as the program.
    auto answer = [](const char* typed) {
        headdrivewin::SetPasswordAnswers(
            {.entry = [typed] { return std::optional<std::string>(typed); }, .newPassword = {}});
    };
    frame->SetMachineState(2);
    // no password file: nothing opens, nothing is saved, and both refusals say why
    testsupport::MessageBoxRecorder boxes;
    // The password that is right later on is refused here too, because there is no file yet to
    // check it against.
    answer("pw");
    frame->RunCommand(32868);
    EXPECT_EQ(shown, 0);
    // The smallest allowed number of rounds keeps the password check quick.
    folder.Write(headdrive::kPasswordFileName,
                 headdrive::MakePasswordLine("pw", false, headdrive::kMinPasswordRounds));
    answer("wrong");
    frame->RunCommand(32868);
    EXPECT_EQ(shown, 0);
    const auto refusals = boxes.Shown();
    // One refusal for the missing file and one for the wrong password. The recorder declared in
    // this test hides the fixture's and counts from there.
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0].text, res::LoadString(res::kServicePasswordUnusable));
    EXPECT_EQ(refusals[1].text, res::LoadString(res::kServicePasswordWrong));
    EXPECT_EQ(folder.Read("quillon.ini").find("Strip=1"), std::string::npos);

    answer("pw");
    // The right password must not be enough while the machine is printing.
    frame->SetMachineState(10);
    frame->RunCommand(32868);
    EXPECT_EQ(shown, 0) << "refused while printing";
    frame->SetMachineState(2);
    frame->RunCommand(32868);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(GetPrintParam()->MachineSettings.Strip, 1);
    EXPECT_NE(folder.Read("quillon.ini").find("Strip=1"), std::string::npos);
    // The sheet set the origin index to 1, so the second origin box is ticked and the first
    // cleared; the boxes follow the reloaded settings.
    EXPECT_TRUE(frame->CheckBox(32957)->isChecked());
    EXPECT_FALSE(frame->CheckBox(32956)->isChecked());
    EXPECT_EQ(frame->windowTitle(), " Quillon for Demo");

    // the motion page's online upgrade ends the sheet with -2: nothing saved, nothing reloaded
    frame->runSystemSheet = [&shown, frame] {
        ++shown;
        frame->Params()->MachineSettings.Strip = 0;
        return -2;
    };
    frame->RunCommand(32868);
    EXPECT_EQ(shown, 2);
    // The record in memory keeps the sheet's 0 while the file still says 1: a save would have
    // changed the file, and a reload the record.
    EXPECT_EQ(frame->Params()->MachineSettings.Strip, 0) << "not reloaded";
    EXPECT_NE(folder.Read("quillon.ini").find("Strip=1"), std::string::npos);
    // The answers are shared by the whole process, so they are cleared for the tests that follow.
    headdrivewin::SetPasswordAnswers({});
}

TEST_F(FrameTest, SetupSheetSavesAndReloadsOnOkOrCancel) {
    WriteMachine({{"Strip", "0"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int result = ui::IDOK;
    // The change is made in memory alone; finding it in quillon.ini afterwards proves that the
    // frame saved it.
    frame->runSetupSheet = [&result, frame] {
        frame->Params()->MachineSettings.Strip = 1;
        return result;
    };
    frame->SetMachineState(10);
    frame->RunCommand(57606);
    EXPECT_EQ(folder.Read("quillon.ini").find("Strip=1"), std::string::npos) << "refused while printing";
    frame->SetMachineState(2);
    frame->RunCommand(57606);
    EXPECT_NE(folder.Read("quillon.ini").find("Strip=1"), std::string::npos);
    // The box was clear at the start with Strip 0, so the tick comes from the settings taken up
    // after the sheet.
    EXPECT_TRUE(frame->CheckBox(32851)->isChecked()) << "ticked from the reloaded settings";
}

TEST(RunWaitWnd, GreenBlocksBetweenTheMargins) {
    app::CRunWaitWnd wait;
    wait.SetStep(10);
    wait.CreateWait(400, 20);
    // 38 steps of 10 pixels are 380, which from a left margin of 10 reach 390. So 15 and 390 are
    // green, while 5 and 395 lie in the margins.
    for (int i = 0; i < 38; ++i)
        wait.Step();
    const QImage image = wait.grab().toImage();
    const QColor green(0, 255, 0);
    EXPECT_EQ(image.pixelColor(15, 10), green);
    EXPECT_EQ(image.pixelColor(390, 10), green);
    EXPECT_NE(image.pixelColor(5, 10), green);
    EXPECT_NE(image.pixelColor(395, 10), green);
}

// Qt calls the handler's slot by its name, which takes the meta-object and with it the generated
// .moc file included below.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(FrameTest, HelpOpensTheFileOfTheLanguageOrSaysItCannot) {
    WriteMachine();
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    UrlCatcher catcher;
    // Catches the opening of local files, so that no program of the desktop is started.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    const std::string help = (folder.Path() / "CHSHelpFile.mht").string();
    frame->RunCommand(57667); // no help file yet
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find(help), std::string::npos) << boxes.Shown()[0].text;
    folder.Write("CHSHelpFile.mht", "<html></html>");
    frame->RunCommand(57667);
    // A name that leads out of the program's folder must open nothing. It adds no message either:
    // the final counts stay at one opened file and one box.
    GetPrintParam()->LanguageList[0] = "../x";
    frame->RunCommand(57667);
    // Qt keeps the pointer to the catcher, so the handler is removed before the catcher goes out
    // of scope.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile().toStdString(), help);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

#include "mainframe_test.moc"

TEST_F(FrameTest, TaskListShowsTheSavedTasksAndOpenAddsOne) {
    Printer p = BasicPrinter("Demo");
    p.keys["Intercommunication"] = "1";
    p.keys["MaxScanLines"] = "100000";
    p.listKeys["SpeedDisplayList"] = "Fast";
    p.listKeys["DirectionList"] = "Both";
    p.listKeys["ToTalPassList"] = "8";
    p.listKeys["PrintTypeDisplayList"] = "720*600(4pass)";
    WriteSystemFile({p});
    TaskRecord saved;
    saved.StateTextId = kTaskReadyTextId;
    saved.FilePath = "/jobs/saved.prn";
    saved.VerticalCopies = saved.HorizontalCopies = 1;
    folder.Write("Works/Tasks.dat", tasks::WriteTaskFile({&saved}));
    const RipFileHeader h = MakeRipHeader({.Colours = 4, .Width = 64, .Lines = 16});
    const std::string raster = (folder / "opened.prn").string();
    // A real raster file is needed, since opening it has to yield a preview.
    ASSERT_TRUE(WriteRipFile(raster, h, RipPatternFiller(RipPattern::Solid, h)));

    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* tasks = frame->TaskList();
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(frame->TaskView, tasks);
    ASSERT_EQ(tasks->TaskCount(), 1);
    // Task rows count from 1, so the first task is in row 1 and the added one in row 2.
    EXPECT_EQ(tasks->CellText(1, 1), "saved.prn");

    std::string startFolder;
    // Answers in place of the file dialog and notes the folder it would open in. It holds a
    // reference to a local string and is therefore removed straight after the command.
    ui::SetOpenFilesHandler(
        [raster, &startFolder](const std::vector<ui::FileFilter>&, std::string_view start) {
            startFolder = start;
            return std::optional<std::vector<std::string>>(std::vector<std::string>{raster});
        });
    frame->RunCommand(57601);
    ui::SetOpenFilesHandler(nullptr);
    EXPECT_EQ(startFolder, (folder.Path() / "Works").string());
    ASSERT_EQ(tasks->TaskCount(), 2);
    EXPECT_EQ(tasks->CellText(2, 1), "opened.prn");
    EXPECT_EQ(tasks->List().SelectedRow, 2);
    EXPECT_TRUE(frame->Document()->HasPreview());
}

TEST_F(FrameTest, FineAdjustOfDoubleSidedPrintingOpensOnceBesideTheFrame) {
    WriteMachine({{"PrintVer", "4"}});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->findChild<taskswin::CDbPrintingAdjust*>(), nullptr);
    frame->RunCommand(32942);
    // The second call must reuse the dialog; a second one would show up in the count.
    frame->RunCommand(32942);
    const auto dialogs = frame->findChildren<taskswin::CDbPrintingAdjust*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0]->isVisible());
    dialogs[0]->reject();
    EXPECT_FALSE(dialogs[0]->isVisible()) << "closing only hides it";
}

// The layered job through the frame: its steps run on the frame's thread, each layer starts with the
// Print command, and a Reset confirmed while a layer prints puts the settings back at once and starts no
// further layer.
TEST_F(FrameTest, LayeredJobPrintsThroughTheFrameAndAConfirmedResetRestoresAtOnce) {
    Printer p = BasicPrinter("Demo");
    p.keys["Intercommunication"] = "1";
    p.listKeys["DirectionList"] = "双向&单向";
    p.listKeys["SpeedDisplayList"] = "低&高";
    p.listKeys["PrintTypeDisplayList"] = "A&B";
    p.listKeys["FeatherLinesList"] = "10,24,32,48";
    p.listKeys["IsPrinted"] = "1,1,1,1";
    WriteSystemFile({p});
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Connected(frame));
    // The job is a single shared object that outlives this test, while the task and the handler's
    // variables are local. The test therefore waits for the worker to end before it returns.
    auto& job = control::LaminationJob::GetInstance();
    TaskRecord task;
    task.PrintTypeIndex = 1;
    job.SelectedTask = &task;
    control::OneLayerConfig layer;
    layer.PrintSpeed = 1;
    // Two layers, so that a job that carried on after the reset would print a second time.
    job.Layers() = {layer, layer};
    int prints = 0;
    // Replaces the Print command: it counts the layers, reports the layer as started and leaves
    // the frame in the printing state, as nothing here ends the layer.
    frame->SetCommandHandler(32778, [&] {
        ++prints;
        machine::LayerPrintStartedFlag = 1;
        frame->SetMachineState(10);
    });
    frame->SetMachineState(2);
    ASSERT_TRUE(job.StartThread());
    ASSERT_TRUE(ui::WaitPumpingUntil([&] { return prints == 1; }, 5000));
    // While the layer prints, its values stand in for the task's: the print type goes from 1 to 0,
    // the speed from 0 to 1, and the heads' flags from all ones to zeros.
    EXPECT_EQ(task.PrintTypeIndex, 0);
    EXPECT_EQ(task.SpeedIndex, 1);
    EXPECT_EQ(frame->Params()->MachineSettings.HeadArrangement.IsPrinted, (IntList{0, 0, 0, 0}));

    // The reset asks first, and the standing answer No would call it off.
    boxes.Answer(platform::MessageAnswer::Yes);
    frame->RunCommand(32784);
    // Checked with no event handling in between, so the settings must be back when the command
    // returns.
    EXPECT_EQ(machine::LaminationRunningFlag, 0);
    EXPECT_EQ(task.PrintTypeIndex, 1);
    EXPECT_EQ(task.SpeedIndex, 0);
    EXPECT_EQ(frame->Params()->MachineSettings.HeadArrangement.IsPrinted, (IntList{1, 1, 1, 1}));
    // With the machine free again, a job that was still going could start its next layer; the
    // count of prints shows that it does not.
    frame->SetMachineState(2);
    ASSERT_TRUE(ui::WaitPumpingUntil([&] { return !job.WorkerActive(); }, 5000));
    EXPECT_EQ(prints, 1);
    bool asked = false;
    // Other boxes may have been recorded as well, so the question is looked for among all of them.
    for (const auto& box : boxes.Shown())
        asked = asked || box.text == "是否确定复位！";
    EXPECT_TRUE(asked);
}

} // namespace
