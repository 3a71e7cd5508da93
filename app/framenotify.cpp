// The main frame's side of the device feedback: the feedback thread, the frame notifications it and
// the other workers post, the machine commands' hooks, and the shortcut bar.

#include "control/framenotify.h"
#include "app/guithread.h"
#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "app/stateview.h"
#include "control/feedbackmonitor.h"
#include "control/usbfeedback.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QThread>
#include <QToolBox>

namespace app {

// Builds the functions by which the machine commands reach the frame. Most capture the frame and
// look up its members when called, so a device or hook that is set later is still found;
// reconnectWait is the exception and is copied here once.
control::CommandHooks CMainFrame::MakeCommandHooks() {
    control::CommandHooks hooks;
    hooks.device = [this] { return device_.get(); };
    hooks.reconnectWait = waits_.reconnect;
    hooks.sleep = [](int ms) {
        // The commands run on the frame's thread as well as on workers. On the frame's thread the
        // condition is never true, so the wait lasts the full time while events go on being
        // handled; a plain sleep there would freeze the window.
        if (OnGuiThread())
            ui::WaitPumpingUntil([] { return false; }, ms);
        else
            QThread::msleep(static_cast<unsigned long>(ms));
    };
    hooks.pumpMessages = [] {
        // User input stays queued, so a click or key press cannot start another command in the
        // middle of the one that is pumping. On a worker thread the call does nothing.
        if (OnGuiThread())
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // With no hook set the answer is false, as if no stream were running.
    hooks.ripStreamActive = [this] { return ripStreamActive && ripStreamActive(); };
    hooks.setLayeredCancelConfirmed = [this] {
        if (setLayeredCancelConfirmed)
            setLayeredCancelConfirmed();
    };
    hooks.stopLayeredJob = [this] {
        if (stopLayeredJob)
            stopLayeredJob();
    };
    hooks.setInkLevels = [this](const control::InkLevels& levels) {
        if (setInkLevels)
            setInkLevels(levels);
    };
    hooks.setInkLevels2 = [this](const control::InkLevels& levels) {
        if (setInkLevels2)
            setInkLevels2(levels);
    };
    return hooks;
}

// Starts one of two feedback threads, chosen by the output interface in the settings. The
// callbacks in the frame record are called from that thread, so whatever touches widgets or
// settings is posted to the frame's thread.
void CMainFrame::StartFeedbackThread() {
    control::FeedbackFrame frame;
    frame.postFrameNotify = [this](int code, std::intptr_t argument) { PostFrameNotify(code, argument); };
    frame.postBoardPacket = [view = QPointer<CStateView>(stateView_)](std::vector<std::uint8_t> bytes) {
        ui::PostToGui(view,
                      [view, bytes = std::move(bytes)]() mutable { view->OnBoardPacket(std::move(bytes)); });
    };
    // The settings record is this thread's: everything that reads or writes it runs here.
    frame.setUpScraper = [this] {
        // Set at once on the calling thread, not in the posted step, so that OnTimer() stops
        // asking the board even before the settings have been changed.
        ScraperInfoReceived = 1;
        ui::PostToGui(this, [this] { ApplyScraperInfo(1); });
    };
    frame.sendUvLampSetup = [this] {
        ui::PostToGui(this, [this] {
            if (sendUvLampSetup)
                sendUvLampSetup();
        });
    };
    frame.savePrintVer = [this](int printVer) {
        ui::PostToGui(this, [this, printVer] {
            // Only a version that differs is stored, so a board that reports the same one
            // repeatedly does not cause a save each time.
            if (params_ && params_->MachineSettings.PrintVer != printVer) {
                params_->MachineSettings.PrintVer = printVer;
                SaveParam();
            }
        });
    };
    // Done before either kind of thread starts, so that a snapshot taken there holds the current
    // settings.
    PublishPrintParam();
    if (params_->MachineSettings.OutputInterface == device::kBoardTypeUsb) {
        // The callbacks are moved away here, so the code below must not run after this call.
        StartUsbFeedbackThread(std::move(frame));
        return;
    }
    monitor_ = std::make_unique<control::FeedbackMonitor>(*commands_, std::move(frame));
    // The interval and the restart waits are set before the thread exists, so the running loop
    // never sees them change.
    monitor_->SetPollInterval(waits_.feedbackPoll);
    monitor_->SetRestartWaits(waits_.monitorRestart);
    feedbackThread_ = std::thread([monitor = monitor_.get()] { monitor->FeedbackMonProc(); });
}

// Does nothing when the thread was not started or has already been joined, so a second call is
// harmless. The order matters: the flag lets the loop end, the join waits for it, and only then
// are the monitors destroyed, because the thread works on a plain pointer to its monitor.
void CMainFrame::JoinFeedbackThread() {
    if (!feedbackThread_.joinable())
        return;
    machine::FeedbackStopFlag = 1;
    feedbackThread_.join();
    monitor_.reset();
    usbMonitor_.reset();
}

// Boards of the older protocol ("UV_USB") say whether they have an ink-scraping unit only when asked
// (3105, answered by 3122): a ready machine is asked until it has answered.
void CMainFrame::OnTimer() {
    if (device_ && params_ && params_->MachineSettings.OutputInterface == device::kBoardTypeUsb &&
        gate_.MachineState() == machine::state::kReady && ScraperInfoReceived == 0)
        device_->SendCommand(3105, -1, -1, -1, -1, 0);
}

// Returns at once and the notification runs later from the event queue. It carries no path; a
// sender that has one, or that must wait for the handling to end, uses SendFrameNotify().
void CMainFrame::PostFrameNotify(int code, std::intptr_t argument) {
    ui::PostToGui(this, [this, code, argument] { OnFrameNotify(code, argument); });
}

void CMainFrame::SendFrameNotify(int code, std::intptr_t argument, const std::string& path) {
    // A blocking queued call from the frame's thread to itself would never return, so the
    // notification is handled directly.
    if (OnGuiThread()) {
        OnFrameNotify(code, argument, path);
        return;
    }
    // The frame's thread keeps dispatching while it closes, so a waiting sender is always served.
    QMetaObject::invokeMethod(
        this, [this, code, argument, &path] { OnFrameNotify(code, argument, path); },
        Qt::BlockingQueuedConnection);
}

void CMainFrame::OnFrameNotify(int code, std::intptr_t argument, const std::string& path) {
    notify_->Run(code, argument, path);
}

control::FrameNotifyActions CMainFrame::MakeNotifyActions() {
    control::FrameNotifyActions actions;
    actions.runCommand = [this](int command) { RunCommand(command); };
    actions.setCheck = [this](int command, bool checked) { SetCheck(command, checked); };
    // A condition that is never true makes this a pause of the full length during which the window
    // still responds.
    actions.pause = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    // the later subsystems set the frame's hooks after it is made: looked up at each call
    actions.openRipFile = [this](const std::string& path, int flag) {
        if (openRipFile)
            openRipFile(path, flag);
    };
    actions.deleteTaskByFile = [this](const std::string& path, int deleteFile) {
        if (deleteTaskByFile)
            deleteTaskByFile(path, deleteFile);
    };
    // Takes the hook by reference, so each action below tests and calls the member as it is at
    // that moment; an empty one is skipped.
    const auto call = [](const std::function<void()>& hook) {
        if (hook)
            hook();
    };
    actions.detectMediaHeight = [this, call] { call(detectMediaHeight); };
    actions.runCleaningSequence = [this, call] { call(runCleaningSequence); };
    actions.startContinuousPrint = [this, call] { call(startContinuousPrint); };
    return actions;
}

void CMainFrame::Reconnect() {
    commands_->Reconnect();
}

void CMainFrame::ShowBoardAlarm(int alarmCode) {
    commands_->ShowBoardAlarm(alarmCode);
}

void CMainFrame::OnUpdateCarriageRise(QAction* action) {
    const bool offered = gate_.MachineState() == machine::state::kPrinting && CarriageRiseRequest != 0;
    // Updating the action also withdraws the request: once the machine is found not printing, the
    // flag is cleared, so an old request does not enable the action in the next job.
    if (!offered)
        CarriageRiseRequest = 0;
    action->setEnabled(offered);
}

void CMainFrame::ConnectShortcutBar() {
    connect(ShortcutBar_, &QToolBox::currentChanged, this,
            [this](int folder) { OnShortcutBarNotify(kShortcutFolderChanged, folder); });
    for (int folder = 0; folder < ShortcutBar_->count(); ++folder) {
        auto* items = qobject_cast<QListWidget*>(ShortcutBar_->widget(folder));
        if (!items)
            continue;
        connect(items, &QListWidget::itemClicked, this, [this, items](QListWidgetItem* item) {
            // The row is worked out at the click, not when connecting, so it fits the list as it
            // then stands.
            OnShortcutBarNotify(kShortcutItemClicked, items->row(item));
        });
    }
    GreyAwaitingShortcutItems();
}

// Items that open what is still to come are greyed like their menu items.
void CMainFrame::GreyAwaitingShortcutItems() {
    if (!ShortcutBar_)
        return;
    for (int folder = 0; folder < ShortcutBar_->count(); ++folder) {
        auto* items = qobject_cast<QListWidget*>(ShortcutBar_->widget(folder));
        // The test on items skips a folder whose widget is not a list.
        for (int i = 0; items && i < items->count(); ++i) {
            const ShortcutAction action = ShortcutClick(folder, i, shortcutLabels_);
            const auto* run = std::get_if<RunFrameCommand>(&action);
            QListWidgetItem* item = items->item(i);
            const bool awaits = run && CommandAwaitsDialog(run->command);
            // The enabled flag is set as well as cleared, so the method can be run again after a
            // command has got its dialog. The other item flags stay as they were.
            item->setFlags(awaits ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
        }
    }
}

// In each folder's labels the first is the folder's title and the item texts follow, so item i
// takes label i + 1. The shorter side sets the limit: with 5 labels and 6 items, items 0 to 3 get
// labels 1 to 4, and items 4 and 5 keep their text.
void CMainFrame::LoadShortcutLabels() {
    shortcutLabels_ = app::LoadShortcutLabels(params_->MachineSettings.Intercommunication);
    for (int folder = 0; folder < ShortcutBar_->count(); ++folder) {
        const auto& labels = shortcutLabels_[static_cast<std::size_t>(folder)];
        ShortcutBar_->setItemText(folder, ui::ToQString(labels.front()));
        if (auto* items = qobject_cast<QListWidget*>(ShortcutBar_->widget(folder))) {
            for (int i = 0; i < items->count() && i + 1 < static_cast<int>(labels.size()); ++i)
                items->item(i)->setText(ui::ToQString(labels[static_cast<std::size_t>(i) + 1]));
        }
    }
}

// A click brings only the row, so the folder has to come from the last folder change, which is
// kept in ShortcutFolder. The return value is 1 for kinds 2 to 4 and 0 for the rest, including
// unknown ones.
int CMainFrame::OnShortcutBarNotify(int kind, int argument) {
    switch (kind) {
    case kShortcutItemClicked:
        OnShortcutItemClicked(ShortcutFolder, argument);
        return 0;
    case 2:
    case 3:
    case 4:
        return 1;
    case kShortcutFolderChanged:
        ShortcutFolder = argument;
        return 0;
    default:
        return 0;
    }
}

// Looks the item up with the same ShortcutClick() call that the greying uses, so both agree on
// what an item does. A result that is none of the three kinds does nothing, and a board command is
// dropped while there is no device.
void CMainFrame::OnShortcutItemClicked(int folder, int index) {
    const ShortcutAction action = ShortcutClick(folder, index, shortcutLabels_);
    if (const auto* command = std::get_if<RunFrameCommand>(&action)) {
        RunCommand(command->command);
    } else if (const auto* box = std::get_if<ShowShortcutBox>(&action)) {
        platform::ShowMessageBox("", box->text);
    } else if (const auto* board = std::get_if<SendBoardCommand>(&action)) {
        if (device_)
            device_->SendCommand(board->code, -1, -1, -1, -1, 0);
    }
}

} // namespace app
