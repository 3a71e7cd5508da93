#include "dialogshots/windowcatalog.h"

#include "app/mainframe.h"
#include "app/quillondoc.h"
#include "app/stateview.h"
#include "devicewin/dialogupgradehardware.h"
#include "dialogshots/dialogshots.h"
#include "machine/machinestate.h"
#include "res/commandids.h"
#include "taskswin/taskview.h"
#include "ui/dialoginputconfirm.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace windowcatalog {

namespace {

using res::kCancelCommand;
using res::kPrintCommand;
constexpr int kSchemeNamePrompt = 62012;

std::function<void(app::CMainFrame&)> Command(int command) {
    return [command](app::CMainFrame& frame) { frame.RunCommand(command); };
}

// A print of the selected task until the status pane shows its progress with the time left (or the print
// has already ended). The machine may still be finishing an earlier print: the new one waits for it.
void StartPrint(app::CMainFrame& frame) {
    WaitUntilReady(frame);
    frame.RunCommand(kPrintCommand);
    ui::WaitPumpingUntil(
        [&frame] {
            return frame.MachineState() == machine::state::kReady ||
                   (frame.StateView() && !frame.StateView()->TimeLeftText().isEmpty());
        },
        30000);
}

// The windows that were on screen before a command, so that the one it brings up can be told apart.
QSet<QWidget*> VisibleWindows() {
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            shown.insert(w);
    }
    return shown;
}

void Close(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    window->close();
}

} // namespace

const std::vector<CatalogWindow>& Windows() {
    static const std::vector<CatalogWindow> windows = [] {
        std::vector<CatalogWindow> all = {
            {"main", {}},
            {"about", Command(57664)},
            {"infolist", [](app::CMainFrame& frame) { frame.StateView()->OnInfoList(); }},
            {"statistics", Command(32903)},
            {"cutprint", Command(32912)},
            {"composite", Command(32934)},
            {"doublesided", Command(32940)},
            {"duplexadjust", Command(32942)},
            {"tasklist", Command(32963)},
            {"loopprint", Command(32959)},
            {"layeredprint", Command(32970)},
            {"nameentry",
             [](app::CMainFrame& frame) {
                 ui::CDialogInputConfirm dialog(res::LoadString(kSchemeNamePrompt), "1", &frame);
                 dialog.exec();
             }},
            {"streamsettings", [](app::CMainFrame& frame) { frame.ShowRipSetDialog(); }},
            {"pciedebug", Command(32943)},
            {"upgradehardware",
             [](app::CMainFrame& frame) {
                 devicewin::CDialogUpgradeHardware dialog(&frame);
                 dialog.exec();
             }},
        };
        // the dialogs built on their own over the frame
        for (const auto& shot : dialogshots::Dialogs()) {
            all.push_back({QString::fromStdString(shot.name), {}, [make = shot.make](app::CMainFrame& frame) {
                               return make(frame);
                           }});
        }
        // last: the frame during a print, which the catalogue then cancels
        all.push_back({"main-printing", StartPrint});
        return all;
    }();
    return windows;
}

bool WaitUntilReady(app::CMainFrame& frame, int timeoutMs) {
    return ui::WaitPumpingUntil([&frame] { return frame.MachineState() == machine::state::kReady; },
                                timeoutMs);
}

bool PrepareTask(app::CMainFrame& frame, const std::filesystem::path& rasterFile) {
    auto* tasks = frame.TaskList();
    if (!tasks || !frame.Document())
        return false;
    if (!tasks->ContainsTaskFile(rasterFile.string())) {
        const int before = tasks->TaskCount();
        frame.Document()->OpenFiles({rasterFile.string()});
        if (tasks->TaskCount() <= before)
            return false;
    }
    for (int row = 1; row <= tasks->TaskCount(); ++row) {
        if (tasks->List().Tasks[static_cast<std::size_t>(row - 1)]->FilePath == rasterFile.string())
            tasks->SelectTask(row);
    }
    return true;
}

bool ShowWindow(app::CMainFrame& frame, const CatalogWindow& window,
                const std::function<void(QWidget&)>& look, int timeoutMs) {
    auto settle = [] {
        // layout, the first paints and the dialogs' start-up timers
        ui::WaitPumpingUntil([] { return false; }, 300);
    };
    if (window.name.startsWith("main")) {
        if (window.open)
            window.open(frame);
        settle();
        look(frame);
        // the next window wants the machine ready again (the cancel's question is answered yes)
        if (window.name == "main-printing" && frame.MachineState() != machine::state::kReady) {
            frame.RunCommand(kCancelCommand);
            WaitUntilReady(frame);
        }
        return true;
    }
    if (window.make) {
        std::unique_ptr<QWidget> made = window.make(frame);
        if (!made)
            return false;
        made->adjustSize();
        made->show();
        settle();
        look(*made);
        return true;
    }
    const QSet<QWidget*> before = VisibleWindows();
    bool seen = false;
    // A modal window runs its own loop inside `open`: the timer finds it there.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (seen || !w->isVisible() || before.contains(w))
                continue;
            seen = true;
            watch.stop();
            QPointer<QWidget> shown(w);
            settle();
            if (shown) {
                look(*shown);
                Close(shown);
            }
        }
    });
    watch.start();
    window.open(frame);
    ui::WaitPumpingUntil([&seen] { return seen; }, timeoutMs);
    watch.stop();
    return seen;
}

} // namespace windowcatalog
