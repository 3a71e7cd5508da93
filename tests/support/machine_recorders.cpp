/*
 * Stands in for the status line, the timers, the frame's services and the task view, turning calls
 * into text lines or lists that a test can compare. The frame recorder notes an operation or state
 * text first and then passes it to a real gate, which is built on the recording sink and the
 * driven timers. Time moves only through Advance, which runs due callbacks on the caller's thread.
 * Each recorder guards its lists with its own mutex and hands out copies, so a test can look while
 * workers still call.
 */
#include "tests/support/machine_recorders.h"

#include "tasks/history.h"

namespace testsupport {

void RecordingStatusSink::ShowStateText(std::uint16_t id, const std::string& text) {
    std::lock_guard lock(mutex_);
    states_.emplace_back(id, text);
}

// Kept twice: the history grows with every prompt, while the prompt line holds just the latest and
// is emptied by ClearPromptText without touching the history.
void RecordingStatusSink::ShowPromptText(const std::string& text) {
    std::lock_guard lock(mutex_);
    prompts_.push_back(text);
    promptLine_ = text;
}

void RecordingStatusSink::ClearPromptText() {
    std::lock_guard lock(mutex_);
    promptLine_.clear();
    ++clears_;
}

std::vector<std::uint16_t> RecordingStatusSink::StateIds() {
    std::lock_guard lock(mutex_);
    std::vector<std::uint16_t> ids;
    for (const auto& [id, text] : states_)
        ids.push_back(id);
    return ids;
}

std::vector<std::string> RecordingStatusSink::Prompts() {
    std::lock_guard lock(mutex_);
    return prompts_;
}

std::string RecordingStatusSink::PromptLine() {
    std::lock_guard lock(mutex_);
    return promptLine_;
}

int RecordingStatusSink::Clears() {
    std::lock_guard lock(mutex_);
    return clears_;
}

// The due time counts from the driven clock: 50 ms asked for when the clock stands at 30 is due at
// 80. Even a timer of 0 ms waits for the next Advance.
machine::TimerService::TimerId DrivenTimers::StartTimer(int ms, std::function<void()> onTimeout) {
    std::lock_guard lock(mutex_);
    TimerId id = next_++;
    timers_[id] = Entry{now_ + ms, std::move(onTimeout)};
    return id;
}

void DrivenTimers::StopTimer(TimerId id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

// Runs the timers due up to the new time, earliest first, and looks afresh after each callback, so
// timers started meanwhile take part. Advance(100) from 0 with a timer at 30 whose callback starts
// one of 50 ms runs both, at 30 and 80, and leaves the clock at 100.
void DrivenTimers::Advance(int ms) {
    long long end;
    {
        std::lock_guard lock(mutex_);
        end = now_ + ms;
    }
    for (;;) {
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex_);
            auto first = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // The strict comparison leaves timers with the same due time in the order of their
                // ids, that is, in the order they were started.
                if (it->second.due <= end && (first == timers_.end() || it->second.due < first->second.due))
                    first = it;
            }
            if (first == timers_.end()) {
                now_ = end;
                return;
            }
            // The clock stands at the timer's own due time during its callback, so a timer started
            // there counts from that moment and not from the end of the advance.
            now_ = first->second.due;
            callback = std::move(first->second.callback);
            timers_.erase(first);
        }
        // Called with the mutex released and the entry already erased: the callback may start or
        // stop timers, which lock the same mutex, and it cannot fire twice.
        callback();
    }
}

std::size_t DrivenTimers::Pending() {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

long long DrivenTimers::Now() {
    std::lock_guard lock(mutex_);
    return now_;
}

// The gate is given pointers to the sink and the timers, which are declared before it and so are
// built earlier and destroyed later.
FrameServicesRecorder::FrameServicesRecorder() : gate(&sink, &timers) {}

void FrameServicesRecorder::Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<std::string> FrameServicesRecorder::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Recorded before the gate decides, so a refused request is listed too.
bool FrameServicesRecorder::RequestOperation(std::uint8_t type) {
    Record("RequestOperation " + std::to_string(type));
    return gate.RequestOperation(type);
}

void FrameServicesRecorder::ShowStateText(std::uint16_t id) {
    Record("ShowStateText " + std::to_string(id));
    gate.ShowStateText(id);
}

// Purges nothing: the result and the code are whatever the test set in purgeResult and purgeCode.
int FrameServicesRecorder::PurgeHeads(std::uint8_t type, bool check, const std::atomic<std::uint8_t>*,
                                      int& resultCode) {
    Record("PurgeHeads " + std::to_string(type) + " " + std::to_string(check ? 1 : 0));
    resultCode = purgeCode;
    return purgeResult;
}

void FrameServicesRecorder::SendUvLampSegments(int pulsesOrWidth, const TaskRecord*, int mode) {
    Record("SendUvLampSegments " + std::to_string(pulsesOrWidth) + " " + std::to_string(mode));
}

// The line shows the count before the correction: 1000 pulses with a feedCorrection of 5 are
// recorded as 1000 and handed back as 1005.
void FrameServicesRecorder::ApplyFeedCorrection(std::int32_t& pulses) {
    Record("ApplyFeedCorrection " + std::to_string(pulses));
    pulses += feedCorrection;
}

void TaskViewRecorder::Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

TaskRecord* TaskViewRecorder::GroupSubTask(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < subTasks.size() ? subTasks[index] : nullptr;
}

// The records a test hands the engine are its own and writable: the view's calls name them.
TaskRecord* TaskViewRecorder::Held(const TaskRecord* task) {
    // Writing through the result is defined only if the record itself was not declared const.
    return const_cast<TaskRecord*>(task);
}

// For a null task the copy is left untouched and the answer is false.
bool TaskViewRecorder::CopyTask(const TaskRecord* task, TaskRecord& copy) {
    if (task)
        copy = *task;
    return task != nullptr;
}

void TaskViewRecorder::CountPrintedCopies(const TaskRecord* task) {
    Record("CountPrintedCopies");
    if (TaskRecord* held = Held(task))
        tasks::CountPrintedCopies(*held);
}

// Without a start the line is the bare name and the record keeps its old ResumeStart; with 1200
// the line is "EndResumeRequest 1200" and the record takes the value. A null task is recorded but
// changes nothing.
void TaskViewRecorder::EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart) {
    Record("EndResumeRequest" + (resumeStart ? " " + std::to_string(*resumeStart) : std::string()));
    if (TaskRecord* held = Held(task)) {
        held->ResumeRequested = false;
        if (resumeStart)
            held->ResumeStart = *resumeStart;
    }
}

// The inner block must end before Record, which locks the same non-recursive mutex.
void TaskViewRecorder::SetTaskStateText(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        stateTexts_.push_back(text);
    }
    Record("SetTaskStateText " + text);
}

void TaskViewRecorder::SetRemainingTimeText(const std::string& text) {
    Record("SetRemainingTimeText " + text);
}

void TaskViewRecorder::SetTaskCopiesText(const TaskRecord*, const std::string& text) {
    Record("SetTaskCopiesText " + text);
}

// The fraction is written with six decimals: 0.5 gives "SetPrintProgress 0.500000".
void TaskViewRecorder::SetPrintProgress(double fraction, bool skip) {
    Record("SetPrintProgress " + std::to_string(fraction) + (skip ? " skip" : ""));
}

// Stores no resume point; it succeeds exactly when the test has set a printing task.
bool TaskViewRecorder::SaveResumePoint(std::int32_t linesFed, std::int32_t passIndex) {
    Record("SaveResumePoint " + std::to_string(linesFed) + " " + std::to_string(passIndex));
    return printingTask != nullptr;
}

void TaskViewRecorder::RefreshDuplexAdjust() {
    Record("RefreshDuplexAdjust");
}

void TaskViewRecorder::RefreshAllTasks() {
    Record("RefreshAllTasks");
}

std::vector<std::string> TaskViewRecorder::StateTexts() {
    std::lock_guard lock(mutex_);
    return stateTexts_;
}

std::vector<std::string> TaskViewRecorder::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool TaskViewRecorder::CopyLayerTasks(std::vector<TaskRecord>& layers) {
    if (layerTasks.empty())
        return false;
    layers = layerTasks;
    return true;
}

} // namespace testsupport
