/*
 * Shows message boxes for any thread through the handler that InstallMessageBoxes registers with
 * the platform layer. On the user-interface thread the box runs modally and its answer is returned
 * directly. From a worker, the box is queued to that thread: a plain message returns at once,
 * while a question waits on a state shared by both threads until an answer or the time limit
 * comes. Each box shown is reported to Observe, as are the answers to boxes run directly and to
 * workers' questions.
 */
#include "ui/messagebox.h"

#include "ui/observe.h"
#include "ui/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace ui {

namespace {

QMessageBox::StandardButtons ButtonsOf(platform::MessageButtons buttons) {
    switch (buttons) {
    case platform::MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case platform::MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

platform::MessageAnswer AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return platform::MessageAnswer::Yes;
    case QMessageBox::No:
        return platform::MessageAnswer::No;
    case QMessageBox::Cancel:
        return platform::MessageAnswer::Cancel;
    // A box with only an OK button ends here too.
    default:
        return platform::MessageAnswer::Ok;
    }
}

// A message without a caption carries the application's title, as the system's own boxes do.
QMessageBox* MakeBox(QWidget* parent, const QString& caption, const QString& text,
                     platform::MessageButtons buttons) {
    auto* box = new QMessageBox(buttons == platform::MessageButtons::Ok ? QMessageBox::Information
                                                                        : QMessageBox::Question,
                                caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                                ButtonsOf(buttons), parent);
    box->setObjectName("SystemMessageBox");
    Observe("box", box->windowTitle() + ": " + text);
    return box;
}

platform::MessageAnswer Observed(platform::MessageAnswer answer) {
    // Indexed by the numeric value of the answer, so the names must keep the order of the
    // enumeration.
    static const char* const names[] = {"Ok", "Cancel", "Yes", "No"};
    Observe("answer", names[static_cast<int>(answer)]);
    return answer;
}

platform::MessageAnswer ShowOnGuiThread(QWidget* parent, const QString& caption, const QString& text,
                                        platform::MessageButtons buttons) {
    std::unique_ptr<QMessageBox> box(MakeBox(parent, caption, text, buttons));
    // exec runs its own event loop and returns the standard button's value, which AnswerOf
    // translates.
    return Observed(AnswerOf(box->exec()));
}

// The answer a question gets that nobody answered: the one that changes nothing.
platform::MessageAnswer CarefulAnswer(platform::MessageButtons buttons) {
    // A box with Yes, No and Cancel gets Cancel here, not No; only the plain Yes/No box, which has
    // no Cancel, gets No.
    return buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::No
                                                      : platform::MessageAnswer::Cancel;
}

// Atomic because workers read it while another thread may set it; 5 * 60 * 1000 is 300000 ms.
std::atomic<int> workerAnswerLimitMs{5 * 60 * 1000};

// A worker's question: the box is opened on the user-interface thread, the worker waits for its answer.
struct PendingQuestion {
    // Guards both the answer and the box pointer, which the two threads share.
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<platform::MessageAnswer> answer;
    // Turns null by itself when the box is deleted on closing.
    QPointer<QMessageBox> box;
};

platform::MessageAnswer AskFromWorker(QObject* app, QPointer<QWidget> owner, const QString& caption,
                                      const QString& text, platform::MessageButtons buttons) {
    // Shared ownership keeps the state alive for the queued calls and the box's handler after a
    // worker that timed out has returned.
    auto pending = std::make_shared<PendingQuestion>();
    QMetaObject::invokeMethod(
        app,
        [pending, owner, caption, text, buttons] {
            QMessageBox* box = MakeBox(owner.data(), caption, text, buttons);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::ApplicationModal);
            QObject::connect(box, &QMessageBox::finished, box, [pending, box, buttons] {
                // No clicked button means the box ended without a choice, which counts as
                // unanswered.
                QAbstractButton* clicked = box->clickedButton();
                std::lock_guard lock(pending->mutex);
                pending->answer =
                    Observed(clicked ? AnswerOf(box->standardButton(clicked)) : CarefulAnswer(buttons));
                pending->answered.notify_all();
            });
            {
                std::lock_guard lock(pending->mutex);
                // Stored before the box opens, so that the timeout call can find it.
                pending->box = box;
            }
            // open returns at once, so the user-interface thread keeps handling events while only
            // the worker waits.
            box->open();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    // The predicate ignores spurious wake-ups and also catches an answer given before the wait
    // began.
    if (pending->answered.wait_for(lock, std::chrono::milliseconds(workerAnswerLimitMs.load()),
                                   [&] { return pending->answer.has_value(); }))
        return *pending->answer;
    // Nobody answered: the box goes and the worker goes on with the answer that changes nothing.
    lock.unlock();
    // Queued after the opening call to the same thread, so the box has been made by the time this
    // runs, even if that thread was busy for the whole wait.
    QMetaObject::invokeMethod(
        app,
        [pending] {
            std::unique_lock guard(pending->mutex);
            QPointer<QMessageBox> box = pending->box;
            pending->answer = platform::MessageAnswer::Cancel; // the finished signal answers no one now
            // Closing emits finished, whose handler takes this same mutex, so holding it here
            // would deadlock.
            guard.unlock();
            if (box)
                box->close();
        },
        Qt::QueuedConnection);
    // The worker does not wait for the box to close, and an answer given after the time limit no
    // longer reaches it.
    return CarefulAnswer(buttons);
}

} // namespace

int WorkerAnswerLimit() {
    return workerAnswerLimitMs.load();
}

// A question already waiting keeps the limit it read when its wait began.
void SetWorkerAnswerLimit(int ms) {
    workerAnswerLimitMs = ms;
}

platform::MessageAnswer MessageBox(std::string_view text, std::string_view caption,
                                   platform::MessageButtons buttons) {
    // The handler takes the caption first and the text second, the reverse of this function; both
    // are string views, so the compiler would not notice a swap.
    return platform::ShowMessageBox(caption, text, buttons);
}

void InstallMessageBoxes(QWidget* parent) {
    // The handler may outlive the parent window; the pointer then turns null and boxes open
    // without a parent.
    QPointer<QWidget> owner(parent);
    platform::SetMessageBoxHandler(
        [owner](std::string_view caption, std::string_view text, platform::MessageButtons buttons) {
            // Converted before anything is queued, because the caller's views need not last until
            // the box is made.
            QString c = ToQString(caption);
            QString t = ToQString(text);
            auto* app = QCoreApplication::instance();
            if (!app)
                return platform::MessageAnswer::Cancel;
            // This thread has to show the box itself: waiting for a call queued to itself would
            // never end.
            if (QThread::currentThread() == app->thread())
                return ShowOnGuiThread(owner.data(), c, t, buttons);
            if (buttons == platform::MessageButtons::Ok) {
                // A message needs no answer: the worker goes on while it is shown.
                QMetaObject::invokeMethod(
                    app,
                    [owner, c, t] {
                        QMessageBox* box = MakeBox(owner.data(), c, t, platform::MessageButtons::Ok);
                        // Nothing keeps a pointer to this box, so it deletes itself when closed.
                        box->setAttribute(Qt::WA_DeleteOnClose);
                        box->setWindowModality(Qt::ApplicationModal);
                        box->open();
                    },
                    Qt::QueuedConnection);
                // Returned before the box is even made, so no answer is reported to Observe for
                // it.
                return platform::MessageAnswer::Ok;
            }
            return AskFromWorker(app, owner, c, t, buttons);
        });
}

} // namespace ui
