#include "ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Presses `button` on the next system message box that opens; records the thread it was shown on.
void PressWhenShown(QMessageBox::StandardButton button, QThread** shownOn) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->objectName() == "SystemMessageBox") {
                *shownOn = box->thread();
                box->button(button)->click();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(5);
}

class QtMessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { ui::InstallMessageBoxes(nullptr); }
    void TearDown() override { platform::SetMessageBoxHandler(nullptr); }
};

} // namespace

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
    platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = platform::ShowMessageBox("", "Send FPGA Error!", platform::MessageButtons::OkCancel);
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, platform::MessageAnswer::Ok);
    EXPECT_EQ(shownOn, qApp->thread());
}
