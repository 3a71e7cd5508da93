/*
 * Starts print jobs on the single print-thread slot. The two start functions fill in the frame,
 * wrap the start record and go through Launch, which loads the printing task's horizontal errors
 * into the working settings, takes a snapshot of them and runs the chosen thread procedure on it.
 * A stream job handed back by its thread is kept under a lock, so that another thread can take a
 * share of it at any moment.
 */
#include "control/printservice.h"

#include "params/calisets.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "tasks/taskrecord.h"

#include <utility>

namespace control {

// Members are initialised in the order the class declares them: the link is built from hooks_, and
// taskLink_ must exist before WithServiceParts reads it for threads_.
PrintService::PrintService(PrintThreadHooks threadHooks, PrintServiceHooks hooks)
    : hooks_(std::move(hooks)),
      taskLink_(hooks_.taskList
                    ? std::make_unique<PrintTaskLink>(*hooks_.taskList, std::move(hooks_.taskLink))
                    : nullptr),
      threads_(WithServiceParts(std::move(threadHooks))) {}

PrintThreadHooks PrintService::WithServiceParts(PrintThreadHooks hooks) {
    if (taskLink_)
        hooks.taskView = taskLink_.get();
    hooks.setRipStreamJob = [this](std::shared_ptr<engine::CPrint> job) {
        std::lock_guard lock(ripStreamJobLock_);
        ripStreamJob_ = std::move(job);
    };
    return hooks;
}

std::shared_ptr<engine::CPrint> PrintService::RipStreamJob() const {
    std::lock_guard lock(ripStreamJobLock_);
    return ripStreamJob_;
}

bool PrintService::Launch(std::function<int(PrintThreads&, std::shared_ptr<const PrintParam>)> run) {
    // The slot would refuse as well, but only after the working settings had been changed for a
    // job that does not start.
    if (slot_.Running()) {
        params::WriteLog("command.log", "print thread: refused, the last one has not ended");
        return false;
    }
    // The job's horizontal errors go into the working record here, on its owner's thread, and the job
    // runs on the snapshot taken after them.
    if (TaskRecord* task = hooks_.printingTask ? hooks_.printingTask() : nullptr)
        LoadHoriErrSet(task->GreyBits);
    std::shared_ptr<const PrintParam> settings = PrintParamSnapshot();
    return slot_.Run([this, run = std::move(run), settings = std::move(settings)]() mutable {
        run(threads_, std::move(settings));
    });
}

bool PrintService::StartPrintThread(std::unique_ptr<PrintStartRecord> record, PrintThreadKind kind) {
    if (hooks_.endRipStream)
        hooks_.endRipStream();
    if (record && !record->MainFrame)
        record->MainFrame = hooks_.frame;
    // The record is handed over only once the thread runs; a refused start frees it here.
    auto shared = std::make_shared<std::unique_ptr<PrintStartRecord>>(std::move(record));
    return Launch([shared, kind](PrintThreads& threads, std::shared_ptr<const PrintParam> p) {
        return kind == PrintThreadKind::Continuous
                   ? threads.ContinuousPrintProc(std::move(*shared), std::move(p))
                   : threads.PrintProc(std::move(*shared), std::move(p));
    });
}

bool PrintService::StartRipStreamPrintThread(std::unique_ptr<PrintStartRecord> record) {
    if (record && !record->MainFrame)
        record->MainFrame = hooks_.frame;
    // std::function needs a copyable callable, so the move-only record travels in a shared holder
    // and is moved out on the print thread.
    auto shared = std::make_shared<std::unique_ptr<PrintStartRecord>>(std::move(record));
    return Launch([shared](PrintThreads& threads, std::shared_ptr<const PrintParam> p) {
        return threads.RipStreamPrintProc(std::move(*shared), std::move(p));
    });
}

} // namespace control
