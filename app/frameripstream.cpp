// The main frame's raster-stream link: the local channel of "ZORVANMESSAGE", the shared block's header,
// the settings dialog and the start of the stream print.

#include "app/mainframe.h"
#include "control/printstart.h"
#include "control/refusals.h"
#include "control/ripstreamlink.h"
#include "control/taskvalidation.h"
#include "engine/print.h"
#include "engine/ripprint.h"
#include "engine/ripstream.h"
#include "engine/taskengine.h"
#include "enginewin/ripsetdlg.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/messages.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/paramsave.h"
#include "params/printmodes.h"
#include "params/printparam.h"
#include "platform/localchannel.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "taskswin/taskview.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int kSkipBlankCheckBox = 32869;
constexpr int kMotionWaitMs = 60000;

// The first 48 bytes of the user's own shared block; nothing when it is missing, someone else's or short.
std::optional<std::array<std::uint8_t, kRipHeaderBytes>> ReadSharedHeader(const char* blockName) {
    const int fd = shm_open(blockName, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::array<std::uint8_t, kRipHeaderBytes>> header;
    struct stat block {};
    // The size is tested before mapping: a block shorter than 48 bytes would give a header with
    // bytes it never held, and an empty one cannot be mapped. Exactly 48 bytes is enough.
    if (fstat(fd, &block) == 0 && engine::IsRipBlockTrusted(block, geteuid()) &&
        block.st_size >= kRipHeaderBytes) {
        const auto size = static_cast<std::size_t>(block.st_size);
        void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            header.emplace();
            // Copied out before the view goes, so the caller holds a snapshot that later writes to
            // the block do not change.
            std::memcpy(header->data(), view, kRipHeaderBytes);
            munmap(view, size);
        }
    }
    close(fd);
    return header;
}

void ShowText(int id) {
    platform::ShowMessageBox("", res::LoadString(id));
}

} // namespace

// Builds the hooks through which the stream link reaches the frame. It must run before the channel
// delivers a message or SetRipStreamActive is called, because both use ripLink_ without testing
// it.
void CMainFrame::CreateRipStreamLink() {
    // A block name set beforehand is kept; the default is taken only when there is none.
    if (ripBlockName.empty())
        ripBlockName = engine::RipSharedMemoryName();
    control::RipLinkHooks hooks;
    hooks.readHeader = [this] { return ReadSharedHeader(ripBlockName.c_str()); };
    hooks.cancel = [this] { commands_->OnCancel(); };
    hooks.pause = [this] { commands_->OnPause(); };
    hooks.resume = [this] { commands_->OnContinue(); };
    hooks.showSetDialog = [this] { ShowRipSetDialog(); };
    hooks.dialogResult = [] { return static_cast<int>(enginewin::RipSetResult); };
    hooks.clearDialogResult = [] { enginewin::RipSetResult = -1; };
    hooks.addRipTask = [this](const RipFileHeader& header) { return AddRipTask(header); };
    hooks.startPrint = [this] {
        StartRipStreamPrint();
        // Both flags are needed: after a timeout or a refused width, accepted is still true and
        // only checked tells that no print was started.
        return RipPrintAcceptedFlag && RipPrintCheckedFlag;
    };
    hooks.jobRegistered = [this] { return RipStreamJob() != nullptr; };
    hooks.openJobLink = [this] {
        if (const auto job = RipStreamJob())
            job->OpenRipSharedMemory(ripBlockName.c_str());
    };
    // The receive holds the job: a job that ends meanwhile is destroyed only once the receive has left.
    hooks.receiveChunk = [this](std::int64_t bytes) {
        const auto job = RipStreamJob();
        return job && job->ReceiveRipChunk(bytes);
    };
    // A print message waits inside the channel's timer, which does not fire again until it returns: its
    // waits serve the channel themselves, so that other senders are answered meanwhile.
    hooks.pump = [this](int ms) {
        PollRipChannel();
        // The condition never holds, so the wait lasts its full time. The channel is polled once
        // per call, before the wait.
        ui::WaitPumpingUntil([] { return false; }, ms);
    };
    // Differs from the plain pump in that the operator's input is dispatched too; without it the
    // settings dialog could not be answered while the stream waits.
    hooks.pumpDialog = [this](int ms) {
        PollRipChannel();
        ui::WaitPumpingWithInput([] { return false; }, ms);
    };
    ripLink_ = std::make_unique<control::RipStreamLink>(std::move(hooks));
    ripStreamActive = [this] { return ripLink_->IsRipStreamActive(); };
    setRipStreamActive = [this](bool active) { ripLink_->SetRipStreamActive(active); };
    // An engine maker that is already set stays in place. Otherwise the request's kind decides
    // between the stream engine and the task engine.
    if (!createPrintEngine) {
        createPrintEngine = [](const control::PrintEngineRequest& request, const PrintParam& param) {
            if (request.kind == control::PrintEngineRequest::Kind::RipStream)
                return engine::CreateRipEngine(request.frame, request.taskView, 0, param);
            return engine::CreateTaskEngine(request.frame, request.taskView, request.multiCopy, 0, 0, 0,
                                            param);
        };
    }
}

bool CMainFrame::ListenRipChannel(const std::filesystem::path& channel) {
    ripServer_ = std::make_unique<platform::LocalMessageServer>();
    const auto path = channel.empty() ? platform::ChannelPath(machine::kZorvanMessageName) : channel;
    // An empty path counts as a failure before Listen is tried. On either failure the server is
    // dropped, so PollRipChannel does nothing afterwards.
    if (path.empty() || !ripServer_->Listen(path, [this](std::int64_t w, std::int64_t l) {
            return OnRipLinkMessage(w, l);
        })) {
        params::WriteLog("command.log", "raster stream: the channel could not be opened");
        ripServer_.reset();
        return false;
    }
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::PollRipChannel);
    timer->start(10);
    return true;
}

void CMainFrame::PollRipChannel() {
    // The test lets the pump hooks call this even when the channel was not opened.
    if (ripServer_)
        ripServer_->Poll(0);
}

std::int64_t CMainFrame::OnRipLinkMessage(std::int64_t wParam, std::int64_t lParam) {
    return ripLink_->OnRipLinkMessage(wParam, lParam);
}

void CMainFrame::SetRipStreamActive(bool active) {
    ripLink_->SetRipStreamActive(active);
}

// Shows the dialog and returns at once; the answer is read later through the dialogResult hook.
// The dialog is built on first use and reused, so its fields are filled again at each showing.
bool CMainFrame::ShowRipSetDialog() {
    if (!ripSetDlg_) {
        ripSetDlg_ = new enginewin::CRipSetDlg(*params_, ripLink_->RipStreamHeaderCopy(), this);
        ripSetDlg_->setWindowFlag(Qt::Window);
    }
    // Cleared before the dialog appears, or the answer to the previous stream would be taken for
    // this one.
    enginewin::RipSetResult = -1;
    ripSetDlg_->OnInitDialog();
    const RipFileHeader& header = ripLink_->RipStreamHeaderCopy();
    ripSetDlg_->m_edResolution->setText(QString("%1 * %2").arg(header.XResolution).arg(header.YResolution));
    // The stream's resolution picks the print mode; when no mode has it, the index is -1 and the
    // mode in the settings is preselected instead.
    int type = FindPrintTypeIndex(header.XResolution, header.YResolution);
    if (type == -1)
        type = params_->MachineSettings.PrintTypeID;
    ripSetDlg_->m_cbPrintMode->setCurrentIndex(type);
    ripSetDlg_->m_cbSpeed->setCurrentIndex(params_->MachineSettings.Speed);
    ripSetDlg_->m_cbDirection->setCurrentIndex(params_->MachineSettings.Direction);
    ripSetDlg_->m_edColors->setText(QString::number(header.Colours));
    // The stream waits for this answer with the operator's input dispatched: the dialog keeps it from
    // the other windows meanwhile.
    ripSetDlg_->setWindowModality(Qt::ApplicationModal);
    ripSetDlg_->show();
    ripSetDlg_->raise();
    ripSetDlg_->activateWindow();
    // The order of the tests matters: the return is requested only while flashing, and the command
    // goes out only when the gate has granted it and a device exists.
    if (gate_.MachineState() == machine::state::kFlashing && gate_.RequestOperation(machine::op::kReturn) &&
        device_)
        device_->SendCommand(3017, -1, -1, -1, -1, -1);
    return true;
}

// Lends the dialog's choices to the settings while the task is added, then puts the old values
// back. With Speed 2 and a chosen speed of 1, the task is added under 1 and the setting is 2 again
// afterwards; a choice of -1 leaves 2 throughout.
bool CMainFrame::AddRipTask(const RipFileHeader& header) {
    auto& m = params_->MachineSettings;
    // Unlike the three values below, this change lasts. It is saved before they are replaced, so
    // the borrowed values are not written with it.
    if (m.IgnoreBlank == 1) {
        m.IgnoreBlank = 0;
        if (QCheckBox* box = CheckBox(kSkipBlankCheckBox))
            box->setChecked(false);
        SaveParam();
    }
    const int printType = m.PrintTypeID, speed = m.Speed, direction = m.Direction;
    if (enginewin::RipSetPrintMode >= 0)
        m.PrintTypeID = enginewin::RipSetPrintMode;
    if (enginewin::RipSetSpeed >= 0)
        m.Speed = enginewin::RipSetSpeed;
    if (enginewin::RipSetDirection >= 0)
        m.Direction = enginewin::RipSetDirection;
    const bool added = taskList_ && taskList_->AddRipStreamTask(header);
    m.PrintTypeID = printType;
    m.Speed = speed;
    m.Direction = direction;
    return added;
}

// Reports its outcome only through the two flags: accepted once the door, blank and colour checks
// are passed, checked once the print may run. Once the gate has granted the print, every failure
// must set the machine back to ready, or it would stay in the printing operation.
void CMainFrame::StartRipStreamPrint() {
    RipPrintAcceptedFlag = false;
    RipPrintCheckedFlag = false;
    const auto& m = params_->MachineSettings;
    const auto& h = m.HeadArrangement;
    TaskRecord* task = taskList_ ? taskList_->PrintingTask() : nullptr;
    if (!task || !gate_.IsOperationAllowed(machine::op::kPrint))
        return;
    // An open door needs a Yes to go on; any other answer leaves both flags false. When the query
    // gives no value, DoorOpenFlag keeps its old value and the start continues.
    if (auto door = commands_->QuerySwitch(32, 2, 5)) {
        if (*door && platform::ShowMessageBox("", res::LoadString(4196), platform::MessageButtons::YesNo) !=
                         platform::MessageAnswer::Yes)
            return;
        machine::DoorOpenFlag = *door ? 1 : 0;
    }
    if (m.IgnoreBlank == 1 && m.Strip == 1) {
        ShowText(206);
        return;
    }
    RipPrintAcceptedFlag = true;
    // White heads are taken off, and one colour is added back when white is printed from a data
    // source. ColorNo 6 with WhiteColorNo 2 gives 5 with such white and 4 without.
    const int colours =
        h.ColorNo - h.WhiteColorNo + (h.IfPrintWhite == 1 && h.WhiteHeadDataSource != 0 ? 1 : 0);
    if (task->ColorCount != colours) {
        ShowText(207);
        RipPrintAcceptedFlag = false;
        return;
    }
    if (gate_.MachineState() == machine::state::kIdleFlashing) {
        if (device_)
            device_->SendCommand(3017, -1, -1, -1, -1, -1);
        // Disconnection also ends the wait, so a lost machine does not hold the start for the full
        // minute. It is told apart from ready just below.
        const bool ready = ui::WaitPumpingUntil(
            [this] {
                const int s = gate_.MachineState();
                return s == machine::state::kReady || s == machine::state::kDisconnected;
            },
            kMotionWaitMs);
        if (!ready || gate_.MachineState() == machine::state::kDisconnected)
            return;
    }
    if (!gate_.RequestOperation(machine::op::kPrint))
        return;
    // Reset before the thread starts, so that the end of an earlier print is not taken for the end
    // of this one.
    machine::PrintFinishedEvent.Reset();
    auto record = std::make_unique<control::PrintStartRecord>();
    auto refuse = [this](const std::string& detail) {
        control::RefuseWithDetail(209, detail);
        gate_.SetMachineState(machine::state::kReady, res::kStateReady);
    };
    // Offline debugging skips the bounds checks and the Y move, and the record keeps its default X
    // start.
    if (params_->SystemSettings.OfflineDebugMode != 0) {
        RipPrintCheckedFlag = true;
    } else {
        control::TaskValidator validator(*params_, {.device = [this] { return device_.get(); }});
        // Grey bits of 0 count as 1, so the width is never worked out with zero bits per dot.
        const int width = control::RipStreamJobWidth(*params_, task->BytesPerLine,
                                                     std::max(task->GreyBits, 1), task->PrintXResolution);
        RipPrintCheckedFlag = validator.CheckPrintWidth(width, *task);
        if (!RipPrintCheckedFlag)
            return refuse(validator.BoundsDetail);
        if (m.PrintVer == 5 || m.PrintVer == 7) {
            RipPrintCheckedFlag = validator.CheckPrintLength(task->LineCount, *task);
            if (!RipPrintCheckedFlag)
                return refuse(validator.BoundsDetail);
            if (m.OriginY != 0 && device_) {
                // Reset before the commands are sent: a signal left from an earlier move would end
                // the wait at once, and a reset after sending could wipe out this move's own.
                machine::MotionDoneEvent.Reset();
                device_->SendCommand(3082, 6, -1, -1, -1, 0);
                const double perPulse = GetAdjustedMmPerPulseY(*params_);
                // Millimetres become whole pulses, with the fraction cut off: 100 mm at 0.5 mm per
                // pulse gives 200. A step of zero or less gives position 0 instead of a division
                // by it.
                device_->SendCommand(3073, perPulse > 0 ? static_cast<int>(m.OriginPosY / perPulse) : 0, -1,
                                     -1, -1, 0);
                // The move ends with 4022; a move that never reports is given up on.
                if (!ui::WaitPumping(machine::MotionDoneEvent, kMotionWaitMs))
                    params::WriteLog("command.log", "raster stream: no end of the Y start move reported");
            }
        }
        std::int32_t start = 0;
        std::string detail;
        if (!control::RipStreamXStart(*params_, width, task->PrintXResolution, 0, start, &detail)) {
            RipPrintCheckedFlag = false;
            return refuse(detail);
        }
        record->XStartPosition = start;
    }
    ui::WaitPumpingUntil([] { return false; }, 100);
    // The record passes to the thread start. If that fails, checked is withdrawn, so the
    // startPrint hook reports false although all checks had passed.
    if (!StartRipStreamPrintThread(std::move(record))) {
        RipPrintCheckedFlag = false;
        gate_.SetMachineState(machine::state::kReady, res::kStateReady);
    }
}

} // namespace app
