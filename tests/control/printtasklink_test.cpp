// What a running job reaches of the task list: the records at once, what the operator sees only on the
// user-interface thread (here a queue the test runs).

#include "control/printtasklink.h"
#include "params/printparam.h"
#include "tasks/tasklist.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls the link as a print thread would, checks that nothing is shown yet, then runs the queue in
// place of the user-interface thread and checks what appears and in which order.
TEST(PrintTaskLink, ShowsTheJobOnlyThroughThePostAndReachesTheRecordsAtOnce) {
    PrintParam settings;
    tasks::TaskList list(settings);
    list.Tasks.push_back(std::make_unique<TaskRecord>());
    TaskRecord* task = list.Tasks[0].get();
    task->HorizontalCopies = 2;
    task->VerticalCopies = 3;
    // The list owns the record, and this is a plain pointer to it, so the record must stay in the
    // list while it is printing.
    list.PrintingTask = task;

    std::vector<std::function<void()>> queue;
    std::vector<std::string> shown;
    std::vector<std::string> shownNow;
    int refreshes = 0;
    control::PrintTaskLinkHooks hooks;
    // Stands for the post to the user-interface thread: the work is kept and not run, which lets
    // the test look at the state in between.
    hooks.post = [&](std::function<void()> work) { queue.push_back(std::move(work)); };
    hooks.refreshAllTasks = [&] { ++refreshes; };
    hooks.taskStateText = [&](const std::string& text) { shown.push_back("state " + text); };
    hooks.remainingTimeText = [&](const std::string& text) { shown.push_back("left " + text); };
    hooks.taskCopiesText = [&](const TaskRecord* t, const std::string& text) {
        shown.push_back((t == task ? "copies " : "copies of another ") + text);
    };
    hooks.printProgress = [&](double f) {
        shown.push_back("progress " + std::to_string(static_cast<int>(f * 100)));
    };
    hooks.passProgress = [&](int pass, int total, long long) {
        shown.push_back("pass " + std::to_string(pass) + "/" + std::to_string(total));
    };
    hooks.refreshDuplexAdjust = [&] { shown.push_back("duplex"); };
    // This hook is called directly and not through the post, so it has a log of its own.
    hooks.remainingTimeTextNow = [&](const std::string& text) { shownNow.push_back(text); };
    auto link = std::make_unique<control::PrintTaskLink>(list, std::move(hooks));

    EXPECT_EQ(link->PrintingTask(), task);
    link->SetTaskStateText("printing");
    link->SetRemainingTimeText("00:10");
    link->SetTaskCopiesText(task, "1(2)");
    link->SetPrintProgress(0.5, false);
    link->SetPrintProgress(0.75, true); // a test print's: nothing
    link->SetPassProgress(3, 8, 20);
    link->RefreshDuplexAdjust();
    link->CountPrintedCopies(task);
    EXPECT_TRUE(shown.empty()) << "nothing is shown off the user-interface thread";
    EXPECT_EQ(task->PrintedCount, 0) << "the count is made on the user-interface thread";
    EXPECT_EQ(shownNow, std::vector<std::string>{"00:10"});

    // The posted work holds what it needs: it still runs after the link went.
    link.reset();
    // Runs the work in the order it was posted, which the expected list relies on.
    for (auto& work : queue)
        work();
    EXPECT_EQ(shown, (std::vector<std::string>{"state printing", "left 00:10", "copies 1(2)", "progress 50",
                                               "pass 3/8", "duplex"}));
    // One finished print counts 2 horizontal x 3 vertical copies.
    EXPECT_EQ(task->PrintedCount, 6);
    // The single refresh comes from the copy count; the text and progress calls ask for none.
    EXPECT_EQ(refreshes, 1);
}

} // namespace
