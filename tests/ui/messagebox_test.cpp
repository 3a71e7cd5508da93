/*
 * Checks the Qt message boxes behind ui::MessageBox and platform::ShowMessageBox, above all when a
 * worker thread asks. The box is shown on the user interface thread, so that thread has to serve
 * events while a worker waits for an answer. Questions from a worker end at a time limit, and
 * messages with OK alone do not wait. The tests find boxes by the object name "SystemMessageBox".
 */
#include "ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Presses `button` on the next system message box that opens; records the thread it was shown on.
void PressWhenShown(QMessageBox::StandardButton button, QThread** shownOn) {
    // The call that opens the box blocks, so the press has to be arranged beforehand; this timer
    // polls until the box is visible. The lambda copies the pointer shownOn, so the variable it
    // points to must live until then.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->objectName() == "SystemMessageBox") {
                *shownOn = box->thread();
                box->button(button)->click();
                // The timer cannot be deleted outright inside its own signal, and it must go after
                // one press or it would answer later boxes too.
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(5);
}

class QtMessageBoxes : public ::testing::Test {
protected:
    // The installed handler is global, so TearDown removes it again for the tests of other files.
    void SetUp() override { ui::InstallMessageBoxes(nullptr); }
    void TearDown() override { platform::SetMessageBoxHandler(nullptr); }
};

TEST_F(QtMessageBoxes, QuestionReturnsTheOperatorsAnswer) {
    QThread* shownOn = nullptr;
    PressWhenShown(QMessageBox::No, &shownOn);
    EXPECT_EQ(ui::MessageBox("Continue?", "提示", platform::MessageButtons::YesNo),
              platform::MessageAnswer::No);
    EXPECT_EQ(shownOn, qApp->thread());
}

TEST_F(QtMessageBoxes, AWorkerThreadsBoxIsShownOnTheUserInterfaceThread) {
    QThread* shownOn = nullptr;
    PressWhenShown(QMessageBox::Ok, &shownOn);
    // Starting from Cancel makes sure that an Ok at the end came from the box.
    platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = platform::ShowMessageBox("", "Send FPGA Error!", platform::MessageButtons::OkCancel);
        done = true;
    });
    // Events are served until the worker is done and only then is it joined. Joining first would
    // block the thread that has to show and answer the box.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, platform::MessageAnswer::Ok);
    EXPECT_EQ(shownOn, qApp->thread());
}

std::vector<QMessageBox*> OpenSystemBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->objectName() == "SystemMessageBox")
            boxes.push_back(box);
    return boxes;
}

// Keeps the window's events flowing until `done` or `ms` have passed.
void PumpUntil(const std::atomic<bool>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A worker's question that nobody answers ends at its bound with the answer that changes nothing, and
// its box goes; a message (OK only) does not hold the worker at all, and stays shown.
TEST_F(QtMessageBoxes, AWorkersQuestionEndsAtItsBoundAndAMessageDoesNotHoldIt) {
    using platform::MessageAnswer;
    using platform::MessageButtons;
    // The limit is in milliseconds and global; it is set back to five minutes after the loop.
    ui::SetWorkerAnswerLimit(300);
    const std::pair<MessageButtons, MessageAnswer> cases[] = {
        {MessageButtons::YesNo, MessageAnswer::No},
        {MessageButtons::OkCancel, MessageAnswer::Cancel},
        {MessageButtons::YesNoCancel, MessageAnswer::Cancel}};
    for (const auto& [buttons, careful] : cases) {
        std::atomic<bool> done{false};
        // Yes is the expected answer in none of the cases, so an answer that was never written
        // fails the check.
        MessageAnswer answer = MessageAnswer::Yes;
        const auto start = std::chrono::steady_clock::now();
        // A structured binding cannot be captured by reference before C++20, hence the copy under
        // the same name.
        std::thread worker([&, buttons = buttons] {
            answer = platform::ShowMessageBox("", "Delete the file?", buttons);
            done = true;
        });
        PumpUntil(done, 5000);
        // Timed before the boxes are rejected, so a worker freed only by that rejection shows
        // about 5 seconds and fails the 2-second check.
        const auto took = std::chrono::steady_clock::now() - start;
        for (QMessageBox* box : OpenSystemBoxes()) // were the worker still held, nothing else would free it
            box->reject();
        PumpUntil(done, 1000);
        worker.join();
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(answer, careful);
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(OpenSystemBoxes().empty());
    }
    ui::SetWorkerAnswerLimit(5 * 60 * 1000);

    std::atomic<bool> told{false};
    std::thread worker([&] {
        EXPECT_EQ(platform::ShowMessageBox("", "Print job stopped", platform::MessageButtons::Ok),
                  MessageAnswer::Ok);
        told = true;
    });
    // This join would hang if the message waited for the user interface thread. The box appears
    // only in the round of events after it.
    worker.join(); // no event of the window was served meanwhile
    EXPECT_TRUE(told);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    const auto shown = OpenSystemBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), "Print job stopped");
    // Closes the box so that it is not found by a later test.
    shown[0]->accept();
}

} // namespace
