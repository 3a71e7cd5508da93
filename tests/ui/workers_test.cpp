/*
 * Exercises worker threads that belong to a window: stopping and joining them, asking a question
 * from one and showing text from one. The thread that joins is also the one that runs boxes and
 * text updates, so it has to handle events while it waits. Stopping is cooperative: a callback
 * sets a flag that the worker polls.
 */
#include "ui/wait.h"
#include "ui/workers.h"

#include "tests/support/messagebox_recorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

TEST(WindowWorkers, StopAndJoinEndsAWorkerThatWaitsForItsMessageBox) {
    QThread* shownOn = nullptr;
    platform::SetMessageBoxHandler([&](std::string_view, std::string_view, platform::MessageButtons) {
        shownOn = QThread::currentThread();
        return platform::MessageAnswer::Yes;
    });
    QObject window;
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    {
        ui::WindowWorkers workers([&] { stop = true; });
        workers.Start([&] {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // a worker that asks on its way out must not deadlock the window that joins it
            if (ui::MessageBoxOnGui(&window, "Stop?", {}, platform::MessageButtons::YesNo) ==
                platform::MessageAnswer::Yes)
                ++answers;
        });
        EXPECT_EQ(workers.Running(), 1);
        // Calls the stop callback, then waits. The worker leaves its loop and blocks in
        // MessageBoxOnGui until this thread runs the box, which a plain thread join here would
        // never do.
        workers.StopAndJoin();
        EXPECT_EQ(workers.Running(), 0);
    }
    // The handler refers to the local shownOn, so it is taken out before that goes.
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(shownOn, qApp->thread());
}

// A worker that ignores its stop flag does not hold the window forever: the join gives up at its limit
// and says so; the worker is still joined once it ends.
TEST(WindowWorkers, JoinGivesUpOnAWorkerThatDoesNotStopAndLogsIt) {
    // Static, because a Qt message handler is a plain function pointer and its lambda cannot
    // capture.
    static std::vector<QString> warnings;
    warnings.clear();
    auto previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings.push_back(text);
        });
    std::atomic<bool> release{false};
    ui::WindowWorkers workers;
    workers.Start([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(workers.StopAndJoin(std::chrono::milliseconds(50)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(workers.Running(), 1);
    // Restored ahead of the ASSERT, which leaves the test at once when it fails.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "WindowWorkers: 1 worker(s) did not stop within 50 ms");
    release = true;
    EXPECT_TRUE(workers.Join());
    EXPECT_EQ(workers.Running(), 0);
}

TEST(LatestText, ShowsTheLastTextOnTheUserInterfaceThreadWithoutQueueingEveryOne) {
    QObject window;
    std::vector<QString> shown;
    ui::LatestText label(&window, [&](const QString& text) { shown.push_back(text); });
    std::thread worker([&] {
        for (int i = 1; i <= 1000; ++i)
            label.Set(std::to_string(i) + "MB");
    });
    worker.join();
    EXPECT_TRUE(ui::WaitPumpingUntil([&] { return !shown.empty() && shown.back() == "1000MB"; }, 2000));
    // The worker has set all 1000 texts before this thread handles events; a text not yet shown
    // gives way to the next, so few calls arrive.
    EXPECT_LT(shown.size(), 10u);
}
