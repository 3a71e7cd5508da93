#pragma once

// Layered printing: one task printed several times over itself, one layer after the other, each layer
// with its own head rows, lamp shutter, print type, direction, Y direction, speed and feathering. The
// job holds the layer list, loads and saves it as one of ten schemes of "LamilationLayers.ini", and runs
// a worker that applies each layer to the task and the settings, starts the print through the frame's
// Print command and puts the settings it found back after the last layer.
//
// The worker never writes the settings record or the task itself: every step that does (apply, print,
// restore) is handed to the thread that owns them through `post` and waited for; a stop clears the
// running flag on that same thread, so no layer is applied or started after a stop.

#include "device/deviceinterface.h"
#include "machine/command.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct PrintParam;
struct TaskRecord;

namespace platform::profile {
class IniDocument;
}

namespace control {

// One layer: 13 int32 in this order; the first twelve are the scheme file's keys.
struct OneLayerConfig {
    std::int32_t UseColor = 0;
    std::int32_t UseWhite1 = 0;
    std::int32_t UseWhite2 = 0;
    std::int32_t UseWhite3 = 0;
    std::int32_t UseWhite4 = 0;
    std::int32_t UVlight = 0;         // lamp shutter mode 0-4
    std::int32_t PrintResolution = 0; // print type: PrintTypeDisplayList / PrintTypeParamList
    std::int32_t WetherSingleWay = 0; // DirectionList
    std::int32_t WetherNegtive = 0;   // ForcePrintYDir
    std::int32_t PrintSpeed = 0;      // SpeedDisplayList
    std::int32_t WetherFeather = 0;   // FeatherMode
    std::int32_t FeatherLineNum = 0;
    std::int32_t GroupTaskFlag = 0; // the task's IsGroup; not stored

    bool operator==(const OneLayerConfig&) const = default;
};

inline constexpr int kLayerSchemeCount = 10;
inline constexpr const char* kLayerSchemeFile = "LamilationLayers.ini";
// List columns: 0 the layer number, 1-12 the layer's fields, 13 the status.
inline constexpr int kLayerStatusColumn = 13;

// Why a layer cannot print on the printer of `param`; empty when it fits. Every index a layer holds must
// point into the printer's lists, and the head order must name every head.
std::string LayerMisfit(const PrintParam& param, const OneLayerConfig& layer);

struct LaminationHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    std::function<std::uint8_t()> machineState{};
    // The frame's commands; Print sets LayerPrintStartedFlag when it started a print.
    std::function<void()> print{};
    std::function<void()> cancel{};
    std::function<void()> pause{};
    std::function<void()> resume{};
    std::function<void()> returnToOrigin{};
    // Queues a call to the thread that owns the settings record and the task list; empty: run it at once.
    std::function<void(std::function<void()>)> post{};
    // Lamp query 3551: the wait on the reply event and the reply data; empty: the event's own wait and
    // the feedback thread's record.
    machine::ReplyWait wait{};
    std::function<device::BoardReplyState()> replies{};
    std::function<void(int ms)> sleep{};
};

class LaminationJob {
public:
    static constexpr int kReadyPollMs = 1000;
    static constexpr int kFlashPollMs = 200;
    static constexpr int kLampQueryMs = 2000;

    // The process-wide job: made on the first call with the process-wide settings record and the scheme
    // file beside the program.
    static LaminationJob& GetInstance();
    // Clears the running flag, waits for the worker and frees the job.
    static void DestroyInstance();

    LaminationJob(PrintParam* params, std::filesystem::path iniPath);
    ~LaminationJob();
    LaminationJob(const LaminationJob&) = delete;
    LaminationJob& operator=(const LaminationJob&) = delete;

    void SetHooks(LaminationHooks hooks);

    // Schemes of the file: index 0-9.
    bool LoadLayers(int scheme);
    bool SaveLayers(int scheme);
    std::string GetSchemeName(int scheme) const;

    // The list as the dialog edits it (user-interface thread).
    std::vector<OneLayerConfig>& Layers() { return layers_; }
    std::string SchemeName;
    void SetLayerValue(int layer, int column, int value);
    // The choices of a list column (none for the typed-in feather lines).
    int GetOptionCount(int column) const;
    std::string GetOptionText(int column, int index) const;
    std::string GetCellText(int layer, int column) const;

    // The task the dialog was opened for, and the task the running job prints.
    TaskRecord* SelectedTask = nullptr;
    TaskRecord* JobTask() const { return jobTask_; }
    int CurrentLayer() const { return currentLayer_; }
    // Written by the pass monitor, read by the dialog.
    void SetStatusText(std::string text);
    std::string StatusText() const;
    std::atomic<std::uint8_t> CancelConfirmed{0};
    std::uint8_t RightLampPower() const { return rightPower_; }
    std::uint8_t LeftLampPower() const { return leftPower_; }
    const OneLayerConfig& SavedSettings() const { return saved_; }

    // Starts the worker unless one runs; false when it could not start.
    bool StartThread();
    // Ends the run: the settings back at once when it runs; the worker leaves at its next look.
    void StopThread();
    void CancelPrint();
    void CancelLayer();
    void Pause();
    void Continue();
    // The frame's close: the run ends where it stands (nothing restored) and the worker leaves.
    void RequestStop();
    // Waits for a finished or stopping worker; true when none is left.
    bool JoinWorker(int timeoutMs);
    bool WorkerActive() const { return workerActive_; }

    void SendLayerUvLamp(int lampMode);
    // Layer and saved-settings steps, on the thread that owns the settings and the task.
    void ApplyLayer(OneLayerConfig& layer);
    void SaveCurrentSettings();
    void RestoreSettings();

    // The worker's body (StartThread runs it on its own thread).
    void LayerPrintProc();

private:
    // False when the file exists but cannot be read.
    bool LoadSchemeFile(platform::profile::IniDocument& doc) const;
    bool Running() const;
    std::uint8_t MachineState() const;
    void Sleep(int ms) const;
    // Polls `done` every `pollMs` until it holds (true) or the run was stopped (false).
    bool WaitFor(const std::function<bool()>& done, int pollMs) const;
    // Runs `step` on the owner thread and waits; false when the run was stopped before it ran.
    bool OnOwner(const std::function<void()>& step);
    using LampState = std::array<std::uint8_t, 3>; // shutter byte, right power, left power
    // Steps of SaveCurrentSettings: the task's and the settings' values; the lamp query (a box when it
    // goes unanswered); the lamp values kept.
    void SaveTaskSettings();
    std::optional<LampState> QueryLampState() const;
    void StoreLampState(const std::optional<LampState>& lamps);
    bool StartChecks();

    PrintParam* params_;
    std::filesystem::path iniPath_;
    LaminationHooks hooks_;
    std::vector<OneLayerConfig> layers_;
    TaskRecord* jobTask_ = nullptr;
    std::atomic<int> currentLayer_{0};
    // Held by every owner step and by the stop, so a stop falls between steps, never inside one.
    std::recursive_mutex ownerLock_;
    mutable std::mutex statusLock_;
    std::string statusText_;
    OneLayerConfig saved_;
    // The whole head switch and feather line lists found at the start: a layer sets heads and entries
    // that the saved layer alone cannot put back as they were.
    std::optional<std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>> savedLists_;
    std::uint8_t rightPower_ = 0;
    std::uint8_t leftPower_ = 0;
    std::thread worker_;
    std::atomic<bool> workerActive_{false};
    std::atomic<bool> stopRequested_{false};
};

} // namespace control
