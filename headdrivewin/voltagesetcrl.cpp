/*
 * Shows an editable voltage page and a page of reported voltages on two tabs, and updates the
 * second while a poll runs. The constructor builds the widgets, then OnInitDialog fills the tabs
 * and starts the poll that suits the board type: a worker thread, a timer or none. Tables from the
 * worker cross to the user-interface thread through the shared HandOver, whose dialog pointer
 * StopPolling clears before it joins the worker. OK checks the setting page, writes its values
 * into the live parameters and saves them.
 */
#include "headdrivewin/voltagesetcrl.h"

#include "device/deviceinterface.h"
#include "headdrive/voltagepoll.h"
#include "headdrivewin/voltagepages.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/framekeys.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <thread>

namespace headdrivewin {

namespace hd = headdrive;

// How the poll's thread reaches the dialog: through this, while the dialog says so.
struct CVoltageSetCrl::HandOver {
    // Held while a table is posted, so the dialog cannot go away between the test of the pointer
    // and the post.
    std::mutex mutex;
    // Null before a V3 poll starts and again once StopPolling has run; the poll's thread takes
    // null as the order to give up.
    CVoltageSetCrl* dialog = nullptr;
};

namespace {

QString VoltageSetText(int control) {
    return ui::DialogText(CVoltageSetCrl::IDD, control);
}

} // namespace

CVoltageSetCrl::CVoltageSetCrl(machine::FrameLink& frame, QWidget* parent, int pollPauseMs)
    : QDialog(parent), frame_(frame), handOver_(std::make_shared<HandOver>()), workers_([this] {
          // poller_ stays null unless StartPolling takes the V3 branch, so it is tested first.
          if (poller_)
              poller_->RequestStop();
      }) {
    ui::SetControlId(this, IDD);
    setWindowTitle(VoltageSetText(0));
    tab_ = ui::SetControlId(new QTabWidget(this), IDC_TAB);
    setting_ = new CVoltageSettingNew(frame_, tab_);
    current_ = new CVoltageSettingNew2(tab_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = ui::SetControlId(buttons->addButton(VoltageSetText(ui::IDOK), QDialogButtonBox::AcceptRole),
                                ui::IDOK);
    ok->setDefault(true);
    ui::SetControlId(buttons->addButton(VoltageSetText(ui::IDCANCEL), QDialogButtonBox::RejectRole),
                     ui::IDCANCEL);
    // accept is virtual, so the OK button reaches the override below with its check and its save.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tab_, 1);
    layout->addWidget(buttons);
    // the arrow keys jog the machine, except in the pages' cells, whose keys stay with them
    new ui::FrameKeys(this, {.frameKey =
                                 [&frame](int key, bool down) {
                                     if (down)
                                         frame.OnKeyDown(key, 1, 0);
                                     else
                                         frame.OnKeyUp(key, 1, 0);
                                 },
                             .leaveToControl =
                                 [this](const QWidget* focus) {
                                     return setting_->isAncestorOf(focus) || current_->isAncestorOf(focus);
                                 }});
    // Comes last because it needs the tab widget and both pages, and may start a thread that posts
    // to this dialog.
    OnInitDialog(pollPauseMs);
}

CVoltageSetCrl::~CVoltageSetCrl() {
    StopPolling();
}

bool CVoltageSetCrl::OnInitDialog(int pollPauseMs) {
    const PrintParam& param = *GetPrintParam();
    const auto texts = hd::VoltageTabTexts(param);
    tab_->addTab(setting_, ui::ToQString(texts[0]));
    tab_->addTab(current_, ui::ToQString(texts[1]));
    tab_->tabBar()->setExpanding(true);
    const hd::CellFlags enabled = hd::EnabledVoltageCells(param);
    for (int cell = 0; cell < hd::kGridCells; ++cell)
        setting_->EnableCell(cell, enabled[static_cast<std::size_t>(cell)]);
    tab_->setCurrentIndex(0);
    StartPolling(pollPauseMs);
    return true;
}

// A board type that matches neither branch gets no poll: poller_ and timer_ both stay null.
void CVoltageSetCrl::StartPolling(int pollPauseMs) {
    const std::string& board = GetPrintParam()->MachineSettings.OutputInterface;
    if (board == device::kBoardTypeUsbV3 || board == device::kBoardTypePcieV3) {
        // Set before the worker starts, so no lock is needed yet and the first table already finds
        // its dialog.
        handOver_->dialog = this;
        hd::VoltagePoller::Hooks hooks;
        // the frame's device object lives as long as the frame; the frame is asked on this thread only
        hooks.device = [device = frame_.Device()] { return device; };
        // The hook owns a share of the hand-over and holds no dialog pointer of its own; the
        // dialog is reached under the mutex.
        hooks.UpdateCurVolt = [handOver = handOver_](const hd::VoltageTable& table) {
            HandTableOver(*handOver, table);
        };
        poller_ = std::make_shared<hd::VoltagePoller>(PrintParamSnapshot(), std::move(hooks), pollPauseMs);
        // The thread's own share of the poller keeps it alive for as long as CurVoltMonProc runs.
        workers_.Start([poller = poller_] { poller->CurVoltMonProc(); });
    } else if (board == device::kBoardTypeUsb && frame_.Gate().RequestOperation(machine::op::kNeedsReady)) {
        timer_ = new QTimer(this);
        timer_->setObjectName(ui::ControlName(kVoltageTimer));
        connect(timer_, &QTimer::timeout, this, &CVoltageSetCrl::CurVoltTimerProc);
        timer_->start(kVoltageTimerMs);
    }
}

void CVoltageSetCrl::StopPolling() {
    {
        // This block must end before the join: HandTableOver takes the same mutex to see the null,
        // so joining with it held would deadlock.
        std::lock_guard lock(handOver_->mutex);
        handOver_->dialog = nullptr;
    }
    if (timer_)
        timer_->stop();
    // From here this thread blocks and runs no queued call, so a waiting HandTableOver ends
    // through the null pointer, not through its flag.
    workers_.StopAndJoin();
}

void CVoltageSetCrl::HandTableOver(HandOver& handOver, const hd::VoltageTable& table) {
    // Shared with the queued call, which can still be pending when a stop makes this function
    // return early.
    auto shown = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(handOver.mutex);
        CVoltageSetCrl* dialog = handOver.dialog;
        if (!dialog)
            return;
        // The call carries its own copy of the table. The dialog is also its receiver, so Qt drops
        // a call still queued when the dialog is destroyed.
        QMetaObject::invokeMethod(
            dialog,
            [dialog, table, shown] {
                dialog->UpdateCurVolt(table);
                *shown = true;
            },
            Qt::QueuedConnection);
    }
    // Waiting holds the poller back, so its tables do not pile up in the event queue. The mutex is
    // released before each 10 ms sleep, which lets StopPolling in.
    for (;;) {
        if (*shown)
            return;
        {
            std::lock_guard lock(handOver.mutex);
            if (!handOver.dialog)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CVoltageSetCrl::UpdateCurVolt(const hd::VoltageTable& table) {
    current_->ShowCurrentVoltages(table);
}

void CVoltageSetCrl::CurVoltTimerProc() {
    const auto wait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    // An empty result leaves the page with the values it already shows.
    if (auto table = hd::CurVoltTimerProc(frame_.Gate(), frame_.Device(), wait))
        current_->ShowCurrentVoltages(*table);
}

void CVoltageSetCrl::accept() {
    // a value that is no number keeps the dialog open on the setting page
    const int selected = tab_->currentIndex();
    // The setting page comes to the front before the check, so a refused value is visible; the
    // early return then leaves that page selected.
    tab_->setCurrentIndex(0);
    if (!setting_->UpdateData(true))
        return;
    current_->UpdateData(true);
    tab_->setCurrentIndex(selected);
    PrintParam& param = *GetPrintParam();
    param.MachineSettings.VoltageAndInk.Voltage = hd::StoredVoltageList(param, setting_->Values);
    // Must follow the assignment above, or the old voltage list would be saved.
    SaveParam();
    QDialog::accept();
}

} // namespace headdrivewin
