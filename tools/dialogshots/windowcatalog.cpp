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

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <set>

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

// Counts the timer events of the timers it follows, wherever they are delivered.
class TimerWatch : public QObject {
public:
    explicit TimerWatch(std::set<int> timers) : pending_(std::move(timers)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Every followed timer fired once, or is gone.
    bool Done() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        std::erase_if(pending_, [dispatcher](int id) { return dispatcher->remainingTime(id) < 0; });
        return pending_.empty();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            pending_.erase(static_cast<QTimerEvent*>(event)->timerId());
        return QObject::eventFilter(watched, event);
    }

private:
    std::set<int> pending_;
};

// A window as the operator first sees it: shown on the screen, laid out, its posted start-up work done
// and every timer it runs that was due within kStartUpTimerMs fired once (a list filled shortly after
// the window opens). Later timers, such as a page's reading cadence, are not waited for.
constexpr int kStartUpTimerMs = 300;
constexpr int kSettleLimitMs = 5000;

void Settle(QWidget& window) {
    QPointer<QWidget> alive(&window);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!alive)
        return;
    std::set<int> due;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QList<QObject*> objects = window.findChildren<QObject*>();
    objects << &window;
    for (QObject* object : objects) {
        for (const auto& timer : dispatcher->registeredTimers(object)) {
            const int left = dispatcher->remainingTime(timer.timerId);
            if (left >= 0 && left <= kStartUpTimerMs)
                due.insert(timer.timerId);
        }
    }
    TimerWatch watch(std::move(due));
    ui::WaitPumpingUntil(
        [&] {
            const QWindow* handle = alive ? alive->windowHandle() : nullptr;
            return !alive || (handle && handle->isExposed() && watch.Done());
        },
        kSettleLimitMs);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    if (window.name.startsWith("main")) {
        if (window.open)
            window.open(frame);
        Settle(frame);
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
        Settle(*made);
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
            Settle(*w);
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
