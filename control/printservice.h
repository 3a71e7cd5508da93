#pragma once

// The print service: the print threads, their one slot and the raster-stream job while its thread runs.
// The frame owns it; the print command, the continuous group print, the stream print and the test prints
// start their work here.

#include "control/printslot.h"
#include "control/printstart.h"
#include "control/printtasklink.h"
#include "control/printthreads.h"

#include <functional>
#include <memory>
#include <mutex>

struct PrintParam;
struct TaskRecord;

namespace machine {
class FrameServices;
}

namespace control {

struct PrintServiceHooks {
    // The frame a job's record names when it names none.
    machine::FrameServices* frame = nullptr;
    // The task list's printing task: its horizontal errors go into the working settings before the job's
    // snapshot is taken.
    std::function<TaskRecord*()> printingTask{};
    // A task print outside a stream: a stream header left over from a stream that never printed or ended
    // must not become this job's header.
    std::function<void()> endRipStream{};
    // The task list the jobs print from: the service hands its threads a link to it (the thread hooks'
    // taskView), which shows what the operator sees through `taskLink`. Null: the thread hooks' own.
    tasks::TaskList* taskList = nullptr;
    PrintTaskLinkHooks taskLink{};
};

class PrintService {
public:
    // The service keeps the stream job the threads hand over (their `setRipStreamJob`).
    PrintService(PrintThreadHooks threadHooks, PrintServiceHooks hooks);

    // A task print, or a whole group in continuous mode; false while the last job's thread runs.
    bool StartPrintThread(std::unique_ptr<PrintStartRecord> record, PrintThreadKind kind);
    bool StartRipStreamPrintThread(std::unique_ptr<PrintStartRecord> record);
    // Runs `work` in the print-thread slot (the test prints).
    bool RunInPrintSlot(std::function<void()> work) { return slot_.Run(std::move(work)); }
    PrintSlot& Slot() { return slot_; }
    // What the jobs reach of the task list; null without a task list.
    PrintTaskLink* TaskLink() { return taskLink_.get(); }
    // The raster-stream job the stream print thread runs, or null; its data messages go to it, holding it
    // while they run.
    std::shared_ptr<engine::CPrint> RipStreamJob() const;

private:
    bool Launch(std::function<int(PrintThreads&, std::shared_ptr<const PrintParam>)> run);
    // The thread hooks with the service's stream job and task link.
    PrintThreadHooks WithServiceParts(PrintThreadHooks hooks);

    PrintServiceHooks hooks_;
    std::unique_ptr<PrintTaskLink> taskLink_;
    mutable std::mutex ripStreamJobLock_;
    std::shared_ptr<engine::CPrint> ripStreamJob_; // under ripStreamJobLock_
    PrintThreads threads_;
    // Last: a thread that ended is joined before the threads' objects go.
    PrintSlot slot_;
};

} // namespace control
