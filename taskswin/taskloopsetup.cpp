/*
 * Drives the loop-print dialog: settings go into its controls and back, and a start hands the
 * selected task to a worker thread or, for a continuous group print, to the main frame. The worker
 * reaches the dialog and the task view through the callbacks of MakeLoopFrame; those that touch
 * widgets or the task list pass through CallOnGui. LoopRunningFlag ties both sides together: it
 * goes up before the worker starts, and lowering it makes calls that have not begun return a
 * fallback.
 */
#include "taskswin/taskloopsetup.h"

#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "res/commandids.h"
#include "taskswin/taskview.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace taskswin {

namespace {

using res::kPrintCommand;
using res::kReturnCommand;
constexpr int kDelayMaxS = 99999;
constexpr int kCopiesMax = 99999999;

bool OnGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs `work` on the user-interface thread for a loop worker and waits for it. A call that has not begun
// when the loop is stopped is dropped, so a stopped loop makes no further frame call; one that has begun
// is waited for (frame commands are bounded).
template <typename T> T CallOnGui(QObject* context, std::function<T()> work, T fallback = T{}) {
    // On the user-interface thread the work runs directly: posting it and then waiting would block
    // the very thread that has to run it.
    if (OnGuiThread())
        return machine::LoopRunningFlag != 0 ? work() : fallback;
    struct Call {
        std::mutex mutex;
        std::condition_variable done;
        bool started = false, finished = false, dropped = false;
        T result{};
    };
    // Shared ownership, because the worker may give up and return while the posted closure still
    // sits in the event queue and reads this state later.
    auto call = std::make_shared<Call>();
    ui::PostToGui(context, [call, work = std::move(work)] {
        {
            std::lock_guard lock(call->mutex);
            // Both sides decide under the same lock, so either the worker has left and the work is
            // skipped, or started is set and the worker stays for the result.
            if (call->dropped || machine::LoopRunningFlag == 0) {
                call->dropped = true;
                call->done.notify_all();
                return;
            }
            call->started = true;
        }
        T result = work();
        std::lock_guard lock(call->mutex);
        call->result = std::move(result);
        call->finished = true;
        call->done.notify_all();
    });
    std::unique_lock lock(call->mutex);
    for (;;) {
        if (call->finished)
            return call->result;
        if (call->dropped || (!call->started && machine::LoopRunningFlag == 0)) {
            call->dropped = true;
            return fallback;
        }
        // A timed wait, because lowering LoopRunningFlag does not notify this condition variable;
        // waking each slice lets the loop look at the flag again.
        call->done.wait_for(lock, std::chrono::milliseconds(control::LoopPrinter::kSliceMs));
    }
}

void CallOnGui(QObject* context, std::function<void()> work) {
    CallOnGui<int>(context, [work = std::move(work)] {
        work();
        return 0;
    });
}

// Texts of the dialog that belong to no control: the choices of the two lists and the unit of the delay.
constexpr int kOneStation = 1, kAlternateStations = 2, kSeconds = 3, kIntermittent = 4, kContinuous = 5;

} // namespace

// Builds the controls; showEvent fills in the settings. The hidden inUse_ and autoFlash_ boxes are
// still loaded and stored, which carries their settings through a store although the operator
// cannot reach them.
CTaskLoopSetup::CTaskLoopSetup(PrintParam& settings, CTaskView* view, LoopSetupHost host, QWidget* parent)
    : QDialog(parent), settings_(settings), view_(view), host_(std::move(host)), workers_([] {
          // The stop action of the workers: the flag falls before the event is set, so a loop
          // woken by the event already finds 0.
          machine::LoopRunningFlag = 0;
          machine::NextTaskEvent.Set();
      }) {
    setWindowTitle(ui::DialogText(IDD, res::kCaption));
    setModal(false);
    auto* grid = new QGridLayout(this);
    inUse_ = ui::SetControlId(new QCheckBox(ui::DialogText(IDD, IDC_IN_USE), this), IDC_IN_USE);
    inUse_->setVisible(false);
    inUse_->setEnabled(false);
    mode_ = ui::SetControlId(new QComboBox(this), IDC_MODE);
    mode_->addItems({ui::StaticText(IDD, kOneStation), ui::StaticText(IDD, kAlternateStations)});
    copies_ = ui::SetControlId(new QLineEdit(this), IDC_COPIES);
    autoFlash_ = ui::SetControlId(new QCheckBox(ui::DialogText(IDD, IDC_AUTO_FLASH), this), IDC_AUTO_FLASH);
    autoFlash_->setVisible(false);
    autoFlash_->setEnabled(false);
    waitPins_ = ui::SetControlId(new QCheckBox(ui::DialogText(IDD, IDC_WAIT_PINS), this), IDC_WAIT_PINS);
    mediaLength_ = ui::SetControlId(new QLineEdit(this), IDC_MEDIA_LENGTH);
    waitSignal_ =
        ui::SetControlId(new QCheckBox(ui::DialogText(IDD, IDC_WAIT_SIGNAL), this), IDC_WAIT_SIGNAL);
    delay_ = ui::SetControlId(new QLineEdit(this), IDC_DELAY);
    combineType_ = ui::SetControlId(new QComboBox(this), IDC_COMBINE_TYPE);
    combineType_->addItems({ui::StaticText(IDD, kIntermittent), ui::StaticText(IDD, kContinuous)});
    start_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_START), this), IDC_START);
    stop_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_STOP), this), IDC_STOP);
    manual_ = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_MANUAL), this), IDC_MANUAL);
    auto* apply = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDC_APPLY), this), IDC_APPLY);
    auto* ok = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDOK), this), IDOK);
    auto* cancel = ui::SetControlId(new QPushButton(ui::DialogText(IDD, IDCANCEL), this), IDCANCEL);
    total_ = ui::SetControlId(new QLabel("0", this), IDC_TOTAL);
    subTask_ = ui::SetControlId(new QLabel("0", this), IDC_SUB_TASK);
    subTaskCopies_ = ui::SetControlId(new QLabel("0", this), IDC_SUB_TASK_COPIES);

    int row = 0;
    auto line = [&](int control, QWidget* widget, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(ui::DialogText(IDD, control), this), row, 0);
        grid->addWidget(widget, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    grid->addWidget(inUse_, row++, 0, 1, 3);
    line(IDC_MODE, mode_);
    line(IDC_COPIES, copies_);
    grid->addWidget(autoFlash_, row++, 0, 1, 3);
    grid->addWidget(waitPins_, row++, 0, 1, 3);
    line(IDC_MEDIA_LENGTH, mediaLength_);
    grid->addWidget(waitSignal_, row++, 0, 1, 3);
    line(IDC_DELAY, delay_, new QLabel(ui::StaticText(IDD, kSeconds), this));
    line(IDC_COMBINE_TYPE, combineType_);
    line(IDC_TOTAL, total_);
    line(IDC_SUB_TASK, subTask_);
    line(IDC_SUB_TASK_COPIES, subTaskCopies_);
    grid->addWidget(start_, row, 0);
    grid->addWidget(stop_, row, 1);
    grid->addWidget(manual_, row++, 2);
    grid->addWidget(apply, row, 0);
    grid->addWidget(ok, row, 1);
    grid->addWidget(cancel, row, 2);
    connect(start_, &QPushButton::clicked, this, &CTaskLoopSetup::OnStart);
    connect(stop_, &QPushButton::clicked, this, &CTaskLoopSetup::OnStop);
    connect(manual_, &QPushButton::clicked, this, &CTaskLoopSetup::OnManual);
    connect(apply, &QPushButton::clicked, this, &CTaskLoopSetup::OnApply);
    connect(ok, &QPushButton::clicked, this, &CTaskLoopSetup::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The join comes before any member is destroyed, since the worker's callbacks use this dialog. A
// worker waiting in CallOnGui for work not yet begun leaves once the flag is 0, so it does not
// hold up a join on the user-interface thread.
CTaskLoopSetup::~CTaskLoopSetup() {
    workers_.StopAndJoin();
}

int CTaskLoopSetup::State() const {
    return host_.machineState ? host_.machineState() : 0;
}

bool CTaskLoopSetup::ContinuousPrintRuns() const {
    return State() == machine::state::kPrinting && settings_.MachineSettings.CombineJobType == 1;
}

void CTaskLoopSetup::showEvent(QShowEvent* event) {
    LoadControls();
    QDialog::showEvent(event);
}

// A stored value other than 1 counts as off or as the first choice, so the lists get a valid index
// whatever the settings hold.
void CTaskLoopSetup::LoadControls() {
    const auto& m = settings_.MachineSettings;
    inUse_->setChecked(m.TaskLoopIfInUse == 1);
    mode_->setCurrentIndex(m.TaskLoopMode == 1 ? 1 : 0);
    copies_->setText(QString::number(m.TaskLoopCopiesNo));
    autoFlash_->setChecked(m.TaskLoopAutoFlash == 1);
    waitPins_->setChecked(m.TaskLoopAutoFeedingTakeoff == 1);
    mediaLength_->setText(QString::number(m.RVMediaLength));
    waitSignal_->setChecked(m.RVTaskLoopWaitSignal == 1);
    delay_->setText(QString::number(m.RVTaskLoopDelayBetweenJobs));
    combineType_->setCurrentIndex(m.CombineJobType == 1 ? 1 : 0);
    EnableControls(machine::LoopRunningFlag == 0 && !ContinuousPrintRuns());
}

// Both bounded numbers are parsed into locals first, so a refused value leaves the settings as
// they were. Copies run from 1 to 99999999, the delay from 0 to 99999. CombineJobType is not
// written here; OnStart stores it.
bool CTaskLoopSetup::StoreControls() {
    auto& m = settings_.MachineSettings;
    int copies = m.TaskLoopCopiesNo, delay = m.RVTaskLoopDelayBetweenJobs;
    ui::StoreValues store;
    store.Int(copies_, copies, 1, kCopiesMax).Int(delay_, delay, 0, kDelayMaxS);
    if (!store.Ok())
        return false;
    bool numeric = false;
    // Text that is no number, an empty field included, keeps the previous length and does not fail
    // the store.
    const double length = mediaLength_->text().trimmed().toDouble(&numeric);
    m.TaskLoopIfInUse = inUse_->isChecked() ? 1 : 0;
    m.TaskLoopMode = mode_->currentIndex() == 1 ? 1 : 0;
    m.TaskLoopCopiesNo = copies;
    m.TaskLoopAutoFlash = autoFlash_->isChecked() ? 1 : 0;
    m.TaskLoopAutoFeedingTakeoff = waitPins_->isChecked() ? 1 : 0;
    if (numeric)
        m.RVMediaLength = length;
    m.RVTaskLoopWaitSignal = waitSignal_->isChecked() ? 1 : 0;
    m.RVTaskLoopDelayBetweenJobs = delay;
    return true;
}

// Works in layers, and later ones win: first idle, then the printer series, then the print
// version, then the hidden options. After all of them only start_ and stop_ still follow idle; the
// rest is settled by series, feeder and version.
void CTaskLoopSetup::EnableControls(bool idle) {
    const auto& m = settings_.MachineSettings;
    for (QWidget* w :
         std::initializer_list<QWidget*>{copies_, mode_, start_, autoFlash_, waitPins_, combineType_})
        w->setEnabled(idle);
    stop_->setEnabled(!idle);
    if (m.CurrentPrinter.PrinterSeries == "RV") {
        const bool feeder = m.AutoFeeding.AFIfHave == 1 && m.AutoFeeding.AFIfUse == 1;
        for (QWidget* w : std::initializer_list<QWidget*>{waitSignal_, mediaLength_, delay_, manual_})
            w->setEnabled(true);
        mode_->setEnabled(false);
        waitPins_->setEnabled(false);
        copies_->setEnabled(feeder);
        combineType_->setEnabled(!feeder);
    } else {
        copies_->setEnabled(true);
        mode_->setEnabled(true);
        waitPins_->setEnabled(true);
        for (QWidget* w :
             std::initializer_list<QWidget*>{waitSignal_, mediaLength_, delay_, combineType_, manual_})
            w->setEnabled(false);
        // An even version, such as 2, fixes the second combine type. OnStart reads that index back
        // and stores 1, which sends a group down the continuous path.
        if (m.PrintVer % 2 == 0) {
            copies_->setEnabled(false);
            mode_->setEnabled(false);
            waitPins_->setEnabled(false);
            combineType_->setCurrentIndex(1);
        }
    }
    // the hidden options stay off
    inUse_->setEnabled(false);
    autoFlash_->setEnabled(false);
}

void CTaskLoopSetup::OnApply() {
    if (StoreControls() && host_.saveParam)
        host_.saveParam();
}

void CTaskLoopSetup::OnOK() {
    if (!StoreControls())
        return;
    if (host_.saveParam)
        host_.saveParam();
    accept();
}

// Stores and saves the settings before it looks at the machine, so they persist even when no loop
// can start. Then it checks state and selection and picks the way to print.
void CTaskLoopSetup::OnStart() {
    if (!StoreControls())
        return;
    settings_.MachineSettings.CombineJobType = combineType_->currentIndex() == 1 ? 1 : 0;
    if (host_.saveParam)
        host_.saveParam();
    // CTaskView::OnTimer credits a finished sub-task when indices of these names differ and the
    // done one is 0 or more; two values of -1 leave nothing to credit.
    machine::LoopDoneSubTaskIndex = -1;
    machine::LoopCreditedSubTaskIndex = -1;
    const int state = State();
    if (state != machine::state::kDisconnected && state != machine::state::kReady &&
        state != machine::state::kIdleFlashing)
        return;
    // The order matters: GetSelectedTask reads the row's edits into its record and sets
    // CurrentTask, which the last test and the code below rely on. A negative result means that no
    // full row is selected.
    if (!view_ || machine::LoopRunningFlag != 0 || view_->GetSelectedTask() < 0 || !view_->List().CurrentTask)
        return;
    EnableControls(false);
    const TaskRecord& task = *view_->List().CurrentTask;
    const auto& m = settings_.MachineSettings;
    // Groups are tested first, so a group goes to the group loop even with the feeder in use. The
    // continuous group print gets no worker and leaves LoopRunningFlag at 0; OnStop handles it in
    // its second branch.
    if (task.IsGroup && m.CombineJobType == 1) {
        if (host_.sendFrameNotify)
            host_.sendFrameNotify(kContinuousPrintNotify);
    } else if (task.IsGroup) {
        StartWorker(&control::LoopPrinter::LoopPrintGroupProc);
    } else if (m.AutoFeeding.AFIfHave == 1 && m.AutoFeeding.AFIfUse == 1) {
        StartWorker(&control::LoopPrinter::LoopPrintFeedProc);
    } else {
        StartWorker(&control::LoopPrinter::LoopPrintProc);
    }
}

void CTaskLoopSetup::StartWorker(void (control::LoopPrinter::*proc)()) {
    // raised before the worker runs, so that a stop that comes first is not lost
    machine::LoopRunningFlag = 1;
    auto printer =
        std::make_shared<control::LoopPrinter>(control::LoopSettingsFrom(settings_), MakeLoopFrame());
    // The closure shares ownership of the printer, which keeps it alive after this method returns.
    workers_.Start([printer, proc] { ((*printer).*proc)(); });
}

// Stops in one of two ways. With the flag up and the machine busy, the frame is asked to cancel
// first, and the flag falls only if that is granted; an idle machine needs no question. With the
// flag down, a continuous print just gets the cancel request.
void CTaskLoopSetup::OnStop() {
    const int state = State();
    if (machine::LoopRunningFlag != 0) {
        if (state != machine::state::kReady && state != machine::state::kIdleFlashing) {
            // State is read again right after the notify, so sendFrameNotify has to finish
            // handling the cancel before it returns. While printing, for example, 1431 is sent and
            // the loop stops only if State then gives 13.
            if (host_.sendFrameNotify)
                host_.sendFrameNotify(kCancelNotify);
            // the operator declined the cancel: the loop goes on
            if (State() != kCancelGranted)
                return;
        }
        machine::LoopRunningFlag = 0;
        machine::NextTaskEvent.Set();
    } else if (ContinuousPrintRuns() && host_.sendFrameNotify) {
        host_.sendFrameNotify(kCancelNotify);
    }
    EnableControls(true);
}

// Sets the event with the flag still up, so a loop woken by it can tell a manual trigger from a
// stop.
void CTaskLoopSetup::OnManual() {
    machine::NextTaskEvent.Set();
}

void CTaskLoopSetup::UpdateLoopCounters(int total, int subTask, int subTaskCopies) {
    total_->setText(QString::number(total));
    subTask_->setText(QString::number(subTask));
    subTaskCopies_->setText(QString::number(subTaskCopies));
}

bool CTaskLoopSetup::StopAndJoin(int ms) {
    return workers_.StopAndJoin(std::chrono::milliseconds(ms));
}

// Commands, row selection and counters wait for the user-interface thread; machineState, device,
// pins and sleep are handed over as they are and run on the calling thread. The closures hold a
// pointer to this dialog, so the worker must be joined before it goes.
control::LoopPrintFrame CTaskLoopSetup::MakeLoopFrame() {
    control::LoopPrintFrame frame;
    auto run = [this](int command) {
        if (host_.runCommand)
            host_.runCommand(command);
    };
    frame.machineState = host_.machineState ? host_.machineState : [] { return 0; };
    frame.runOriginCommand = [this, run](int command) { CallOnGui(this, [run, command] { run(command); }); };
    frame.originIndex = [this] {
        return CallOnGui<int>(this, [this] { return settings_.MachineSettings.MultiOriginIndex; });
    };
    frame.print = [this, run] { CallOnGui(this, [run] { run(kPrintCommand); }); };
    frame.returnCommand = [this, run] { CallOnGui(this, [run] { run(kReturnCommand); }); };
    // Fixes the printing task to the current one and returns the selected 1-based row in the same
    // call. A call dropped by a stop returns 0, which TaskAtRow treats as no row.
    frame.beginLoop = [this] {
        return CallOnGui<int>(this, [this] {
            auto& list = view_->List();
            list.PrintingTask = list.CurrentTask;
            return list.SelectedRow;
        });
    };
    frame.selectRow = [this](int row) { CallOnGui(this, [this, row] { view_->SelectTask(row); }); };
    frame.showCounters = [this](int total, int subTask, int copies) {
        CallOnGui(this, [this, total, subTask, copies] { UpdateLoopCounters(total, subTask, copies); });
    };
    // PrepareGroupPrint has to run before GroupPrintCopies is read. The worker gets plain numbers,
    // so it holds no pointers into the list; a dropped call gives an empty vector.
    frame.prepareGroupPrint = [this] {
        return CallOnGui<std::vector<int>>(this, [this] {
            view_->List().PrepareGroupPrint();
            std::vector<int> copies;
            for (const auto& sub : view_->List().GroupPrintCopies)
                copies.push_back(sub->GroupCopies);
            return copies;
        });
    };
    // the loop's own end: the flag is already down, so this is posted rather than waited for
    frame.enableControls = [this] { ui::PostToGui(this, [this] { EnableControls(true); }); };
    frame.device = host_.device;
    frame.pins = host_.pins;
    frame.sleep = host_.sleep;
    return frame;
}

} // namespace taskswin
