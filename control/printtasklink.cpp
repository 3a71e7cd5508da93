/*
 * Passes a running job's calls on to the task list and the window. Record reads and resume changes
 * go to the list on the calling thread, while copy counts, texts and progress go through Post,
 * which runs them at once when no post hook is set. Posted work captures the list, hooks and
 * values it needs instead of the link.
 */
#include "control/printtasklink.h"

#include "tasks/tasklist.h"

#include <utility>

namespace control {

PrintTaskLink::PrintTaskLink(tasks::TaskList& list, PrintTaskLinkHooks hooks)
    : list_(list), hooks_(std::move(hooks)) {}

void PrintTaskLink::Post(std::function<void()> work) const {
    if (hooks_.post)
        hooks_.post(std::move(work));
    else
        work();
}

TaskRecord* PrintTaskLink::PrintingTask() {
    // The lock covers the reading of the pointer and is released on return, so it does not protect
    // the record afterwards; CopyTask gives the caller a copy of its own.
    auto lock = list_.LockRecords();
    return list_.PrintingTask;
}

TaskRecord* PrintTaskLink::GroupSubTask(int index) {
    return list_.GroupSubTask(index);
}

bool PrintTaskLink::CopyTask(const TaskRecord* task, TaskRecord& copy) {
    return list_.CopyTask(task, copy);
}

void PrintTaskLink::CountPrintedCopies(const TaskRecord* task) {
    // Counting and refreshing share one posted call, so the rows are drawn after the count has
    // changed.
    Post([&list = list_, refresh = hooks_.refreshAllTasks, task] {
        list.CountPrintedCopies(task);
        if (refresh)
            refresh();
    });
}

void PrintTaskLink::EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart) {
    list_.EndResumeRequest(task, resumeStart);
}

void PrintTaskLink::SetTaskStateText(const std::string& text) {
    PostHook(hooks_.taskStateText, text);
}

void PrintTaskLink::SetRemainingTimeText(const std::string& text) {
    // This hook runs before the grid's text is posted, and on the caller's thread.
    if (hooks_.remainingTimeTextNow)
        hooks_.remainingTimeTextNow(text);
    PostHook(hooks_.remainingTimeText, text);
}

void PrintTaskLink::SetTaskCopiesText(const TaskRecord* task, const std::string& text) {
    PostHook(hooks_.taskCopiesText, task, text);
}

void PrintTaskLink::SetPrintProgress(double fraction, bool skip) {
    if (!skip)
        PostHook(hooks_.printProgress, fraction);
}

void PrintTaskLink::SetPassProgress(int pass, int totalPasses, long long secondsLeft) {
    PostHook(hooks_.passProgress, pass, totalPasses, secondsLeft);
}

bool PrintTaskLink::SaveResumePoint(std::int32_t linesFed, std::int32_t passIndex) {
    return list_.SaveResumePoint(linesFed, passIndex);
}

void PrintTaskLink::RefreshDuplexAdjust() {
    PostHook(hooks_.refreshDuplexAdjust);
}

void PrintTaskLink::RefreshAllTasks() {
    PostHook(hooks_.refreshAllTasks);
}

} // namespace control
