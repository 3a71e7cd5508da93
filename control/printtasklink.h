#pragma once

// What a running job reaches of the task list, from the print threads and the engine's threads. The
// records are the list's own (tasks::TaskList, under its records lock); what the operator sees of the job
// (the grid's texts, the progress, the open dialogs) is handed to the user-interface thread through `post`,
// where the window's hooks show it. The print service owns it; the task view keeps the grid.

#include "machine/services.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tasks {
class TaskList;
}

namespace control {

struct PrintTaskLinkHooks {
    // Runs `work` on the user-interface thread (later, when called on another thread); a window that is
    // gone drops it. Unset: `work` runs at once.
    std::function<void(std::function<void()> work)> post{};
    // These run on the user-interface thread. The grid: every row again, the printing (else the selected)
    // task's state, the printing task's remaining time, a task's copies (`task` is the list's record), the
    // print progress as a fraction of the job.
    std::function<void()> refreshAllTasks{};
    std::function<void(const std::string& text)> taskStateText{};
    std::function<void(const std::string& text)> remainingTimeText{};
    std::function<void(const TaskRecord* task, const std::string& text)> taskCopiesText{};
    std::function<void(double fraction)> printProgress{};
    // The status pane's pass and seconds left (-1 until known), and the double-sided fine adjustment.
    std::function<void(int pass, int totalPasses, long long secondsLeft)> passProgress{};
    std::function<void()> refreshDuplexAdjust{};
    // Every remaining-time text on the thread that sets it, besides the grid (the layered job shows it
    // beside its layer).
    std::function<void(const std::string& text)> remainingTimeTextNow{};
};

class PrintTaskLink final : public machine::TaskViewServices {
public:
    // `list` outlives the link and the work it posts.
    PrintTaskLink(tasks::TaskList& list, PrintTaskLinkHooks hooks);

    TaskRecord* PrintingTask() override;
    TaskRecord* GroupSubTask(int index) override;
    bool CopyTask(const TaskRecord* task, TaskRecord& copy) override;
    // Counted on the user-interface thread, which then shows every row again.
    void CountPrintedCopies(const TaskRecord* task) override;
    void EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart) override;
    void SetTaskStateText(const std::string& text) override;
    void SetRemainingTimeText(const std::string& text) override;
    void SetTaskCopiesText(const TaskRecord* task, const std::string& text) override;
    void SetPrintProgress(double fraction, bool skip) override;
    void SetPassProgress(int pass, int totalPasses, long long secondsLeft) override;
    // Made from a snapshot of the records on the calling thread.
    bool SaveResumePoint(std::int32_t linesFed, std::int32_t passIndex) override;
    void RefreshDuplexAdjust() override;
    void RefreshAllTasks() override;

private:
    void Post(std::function<void()> work) const;
    // Posts `hook(args...)` when the hook is set. The work holds copies: it may run after the link went.
    template <typename Hook, typename... Args> void PostHook(const Hook& hook, Args... args) const {
        if (hook)
            Post([hook, args...] { hook(args...); });
    }

    tasks::TaskList& list_;
    PrintTaskLinkHooks hooks_;
};

} // namespace control
