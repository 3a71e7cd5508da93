#pragma once

// Recorders for the interfaces through which workers reach the windows, and a clock the test drives.

#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/statussink.h"
#include "tasks/taskrecord.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingStatusSink : public machine::StatusSink {
public:
    void ShowStateText(std::uint16_t id, const std::string& text) override;
    void ShowPromptText(const std::string& text) override;
    void ClearPromptText() override;

    std::vector<std::uint16_t> StateIds();
    std::vector<std::string> Prompts();
    std::string PromptLine(); // what the prompt line shows now
    int Clears();

private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint16_t, std::string>> states_;
    std::vector<std::string> prompts_;
    std::string promptLine_;
    int clears_ = 0;
};

// One-shot timers on a clock that only moves when the test says so; due callbacks run in time order
// on the thread that calls Advance.
class DrivenTimers : public machine::TimerService {
public:
    TimerId StartTimer(int ms, std::function<void()> onTimeout) override;
    void StopTimer(TimerId id) override;
    void Advance(int ms);
    std::size_t Pending();
    long long Now();

private:
    struct Entry {
        long long due;
        std::function<void()> callback;
    };
    std::mutex mutex_;
    long long now_ = 0;
    TimerId next_ = 1;
    std::map<TimerId, Entry> timers_;
};

// The frame's services over a real gate, with every call recorded and the answers set by the test.
class FrameServicesRecorder : public machine::FrameServices {
public:
    FrameServicesRecorder();

    machine::MachineGate& Gate() override { return gate; }
    device::CZorVanDeviceInterface* Device() override { return device; }
    bool RequestOperation(std::uint8_t type) override;
    void ShowStateText(std::uint16_t id) override;
    int PurgeHeads(std::uint8_t type, bool check, const std::atomic<std::uint8_t>* stopFlag,
                   int& resultCode) override;
    void SendUvLampSegments(int pulsesOrWidth, const TaskRecord* task, int mode) override;
    void ApplyFeedCorrection(std::int32_t& pulses) override;
    bool IsRipStreamActive() override { return ripStreamActive; }
    int ScrapingMode() override { return scrapingMode; }
    void SetPassCommandsSent(int value) override { passCommandsSent = value; }
    int PassCommandsSent() override { return passCommandsSent; }
    void PumpMessages() override { ++pumps; }

    std::vector<std::string> Calls(); // "RequestOperation 18", "PurgeHeads 22 0", ...

    RecordingStatusSink sink;
    DrivenTimers timers;
    machine::MachineGate gate;
    device::CZorVanDeviceInterface* device = nullptr;
    std::atomic<bool> ripStreamActive{false};
    std::atomic<int> scrapingMode{machine::kScrapingByHost};
    std::atomic<int> passCommandsSent{0};
    std::atomic<int> pumps{0};
    int purgeResult = 1;
    int purgeCode = 0;
    std::int32_t feedCorrection = 0; // added to every corrected pulse count

private:
    void Record(std::string call);
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// The main frame as its dialogs see it, over a real gate: commands, notifications and keys recorded
// ("RunCommand 32790", "Notify 1447 0", "KeyDown 37", "KeyUp 37", "UvLampSegments 0 -2"), the device
// set by the test.
class FrameLinkRecorder : public machine::FrameLink {
public:
    FrameLinkRecorder() : gate(&sink) {}

    void RunCommand(int command) override { Record("RunCommand " + std::to_string(command)); }
    void PostFrameNotify(int code, std::intptr_t argument) override {
        Record("Notify " + std::to_string(code) + " " + std::to_string(argument));
    }
    void OnKeyDown(int key, int, int) override { Record("KeyDown " + std::to_string(key)); }
    void OnKeyUp(int key, int, int) override { Record("KeyUp " + std::to_string(key)); }
    device::CZorVanDeviceInterface* Device() override { return device; }
    machine::MachineGate& Gate() override { return gate; }
    void SendUvLampSegments(int feed, const TaskRecord*, int mode) override {
        Record("UvLampSegments " + std::to_string(feed) + " " + std::to_string(mode));
    }

    std::vector<std::string> Calls() const { return calls_; }

    RecordingStatusSink sink;
    machine::MachineGate gate;
    device::CZorVanDeviceInterface* device = nullptr;

private:
    void Record(std::string call) { calls_.push_back(std::move(call)); }
    std::vector<std::string> calls_;
};

class TaskViewRecorder : public machine::TaskViewServices {
public:
    TaskRecord* PrintingTask() override { return printingTask; }
    TaskRecord* GroupSubTask(int index) override;
    bool CopyTask(const TaskRecord* task, TaskRecord& copy) override;
    void CountPrintedCopies(const TaskRecord* task) override;
    void EndResumeRequest(const TaskRecord* task, std::optional<std::int32_t> resumeStart) override;
    void SetTaskStateText(const std::string& text) override;
    void SetRemainingTimeText(const std::string& text) override;
    void SetTaskCopiesText(const TaskRecord* task, const std::string& text) override;
    void SetPrintProgress(double fraction, bool skip) override;
    bool SaveResumePoint(std::int32_t linesFed, std::int32_t passIndex) override;
    void RefreshDuplexAdjust() override;
    void RefreshAllTasks() override;
    // The layer tasks of `layerTasks`, when it holds any.
    bool CopyLayerTasks(std::vector<TaskRecord>& layers) override;

    std::vector<std::string> StateTexts();
    std::vector<std::string> Calls();

    TaskRecord* printingTask = nullptr;
    std::vector<TaskRecord*> subTasks;
    std::vector<TaskRecord> layerTasks;

private:
    void Record(std::string call);
    // The test's record that `task` names (null for none).
    static TaskRecord* Held(const TaskRecord* task);
    std::mutex mutex_;
    std::vector<std::string> stateTexts_;
    std::vector<std::string> calls_;
};

} // namespace testsupport
