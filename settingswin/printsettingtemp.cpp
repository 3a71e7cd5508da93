/*
 * Shows and edits target temperatures and keeps the measured ones up to date. Targets pass from
 * the record into setPoints_ and the spin edits, and back on Set or OK. Readings arrive in one of
 * two ways, chosen by board type: a worker thread that posts each refresh to the page through
 * HandOver, or a timer on the user-interface thread. Both end in OnUpdateCurTemp. SetupPage stops
 * the worker, resets the controls for the current printer and starts reading again.
 */
#include "settingswin/printsettingtemp.h"

#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/messagebox.h"
#include "ui/spinedit.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <thread>

namespace settingswin {

namespace st = settings;

// How the worker reaches the page: through this, while the page lets it.
struct CPrintSettingTemp::HandOver {
    // Guards page, which the worker reads and the user-interface thread sets and clears.
    std::mutex mutex;
    // Null while the page takes no refreshes. The worker's hook and the posted calls share
    // ownership of this struct, so they can still look here after the page has gone.
    CPrintSettingTemp* page = nullptr;
};

namespace {

enum TempText { kTargetsGroup = 0, kReadoutsGroup = 1 };

// How long the worker waits for one refresh; a prompt the operator leaves open holds the reading this long.
constexpr auto kRefreshLimit = std::chrono::seconds(60);

} // namespace

CPrintSettingTemp::CPrintSettingTemp(machine::FrameLink& frame, int pollPauseMs)
    : CSettingsPage(frame, IDD), pollPauseMs_(pollPauseMs), handOver_(std::make_shared<HandOver>()),
      workers_([this] {
          // reader_ is empty until StartReading first takes the worker path, hence the test.
          if (reader_)
              reader_->RequestStop();
      }) {}

// The worker has to be joined before the members it depends on are destroyed.
CPrintSettingTemp::~CPrintSettingTemp() {
    StopReading();
}

bool CPrintSettingTemp::OnInitDialog() {
    BuildControls();
    ForwardKeysToFrame();
    SetupPage();
    return true;
}

void CPrintSettingTemp::BuildControls() {
    auto* targets = new QGroupBox(StaticText(kTargetsGroup), this);
    auto* grid = new QGridLayout(targets);
    for (int i = 0; i < st::kSetPointCount; ++i) {
        const auto& ids = st::kSetPointControls[i];
        auto* label = ui::MarkDataText(new QLabel(st::kSetPointLabels[i], targets));
        if (ids.label)
            ui::SetControlId(label, ids.label);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* input = new ui::SpinEdit(ids.edit, ids.spin, targets);
        // Lets only digits or nothing be typed, so no sign gets in; the range itself is checked in
        // UpdateData.
        input->Edit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression("\\d*"), input->Edit()));
        input->Edit()->setAlignment(Qt::AlignRight);
        // Editing target kSetO does not mark the page, and stepping it does not enable the Set
        // button. UpdateData leaves it out of the range check too.
        connect(input->Edit(), &QLineEdit::textEdited, this, [this, i] {
            if (i != st::kSetO)
                SetModified();
        });
        if (i != st::kSetO)
            connect(input, &ui::SpinEdit::Stepped, this, [this] { set_->setEnabled(true); });
        inputs_[static_cast<std::size_t>(i)] = input;
        // Four targets to a column pair: i = 5 gives column 2 and row 1, with the label in column
        // 2 and its input in column 3.
        const int column = 2 * (i / 4);
        grid->addWidget(label, i % 4, column);
        grid->addWidget(input, i % 4, column + 1);
    }
    set_ = ui::SetControlId(new QPushButton(Text(st::kSetButton), targets), st::kSetButton);
    connect(set_, &QPushButton::clicked, this, &CPrintSettingTemp::OnSet);
    grid->addWidget(set_, 4, 3);

    auto* readouts = new QGroupBox(StaticText(kReadoutsGroup), this);
    auto* rows = new QGridLayout(readouts);
    for (int r = 0; r < st::kReadoutCount; ++r) {
        const auto& ids = st::kReadoutControls[r];
        auto* label =
            ui::MarkDataText(ui::SetControlId(new QLabel(st::kReadoutLabels[r], readouts), ids.label));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = ui::MarkDataText(ui::SetControlId(new QLineEdit(readouts), ids.readout));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setMinimumWidth(260);
        readoutEdits_[static_cast<std::size_t>(r)] = edit;
        // the W1 to W8 rows of the eight-white layout beside the others
        const int column = r >= st::kReadW1 ? 2 : 0;
        const int row = r >= st::kReadW1 ? r - st::kReadW1 : r;
        rows->addWidget(label, row, column);
        rows->addWidget(edit, row, column + 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(targets);
    layout->addWidget(readouts);
    layout->addStretch(1);
}

QWidget* CPrintSettingTemp::Control(int id) const {
    return ui::FindControl<QWidget>(this, id);
}

// An unset optional leaves that property alone, while one holding false disables or hides. Ids
// without a control are skipped, and a text reaches labels only.
void CPrintSettingTemp::ApplyChanges(const st::ControlChanges& changes) {
    for (const auto& [id, change] : changes) {
        QWidget* control = Control(id);
        if (!control)
            continue;
        if (change.enabled)
            control->setEnabled(*change.enabled);
        if (change.visible)
            control->setVisible(*change.visible);
        if (change.text)
            if (auto* label = qobject_cast<QLabel*>(control))
                label->setText(ui::ToQString(*change.text));
    }
}

// Can run again for another printer. Reading stops first and starts last because the record's
// board type decides which kind of reading is needed.
void CPrintSettingTemp::SetupPage() {
    StopReading();
    const PrintParam& p = *GetPrintParam();
    for (auto* input : inputs_)
        input->SetRange(st::kTempMin, st::kTempMax);
    setPoints_ = st::LoadSetPoints(p);
    // a new set-up starts from the template, whatever the last printer's layout changed
    set_->setEnabled(true);
    for (int i = 0; i < st::kSetPointCount; ++i) {
        inputs_[static_cast<std::size_t>(i)]->Edit()->setEnabled(true);
        inputs_[static_cast<std::size_t>(i)]->Spin()->setEnabled(true);
        if (QWidget* label = Control(st::kSetPointControls[i].label)) {
            label->setEnabled(true);
            static_cast<QLabel*>(label)->setText(st::kSetPointLabels[i]);
        }
    }
    for (int r = 0; r < st::kReadoutCount; ++r) {
        auto* label = static_cast<QLabel*>(Control(st::kReadoutControls[r].label));
        label->setText(st::kReadoutLabels[r]);
        for (QWidget* w :
             {static_cast<QWidget*>(label), static_cast<QWidget*>(readoutEdits_[std::size_t(r)])}) {
            w->setEnabled(true);
            w->setVisible(true);
        }
    }
    // The template goes first and the printer's layout over it, so the layout wins where both name
    // a control.
    ApplyChanges(st::TemplateState());
    ApplyChanges(st::TempPageLayout(p));
    UpdateData(false);
    update();
    StartReading();
}

// Eight-white layouts and current boards get the worker; older boards get the timer, provided the
// gate grants the operation. Otherwise nothing is read.
void CPrintSettingTemp::StartReading() {
    const PrintParam& p = *GetPrintParam();
    const bool eightWhite = st::IsEightWhiteLayout(p);
    if (eightWhite || st::IsCurrentBoardType(p)) {
        {
            // Set before the worker starts, since a refresh that finds no page is dropped.
            std::lock_guard lock(handOver_->mutex);
            handOver_->page = this;
        }
        st::HeadTempReader::Hooks hooks;
        // the frame's device object lives as long as the frame
        hooks.device = [device = Frame().Device()] { return device; };
        hooks.UpdateCurTemp = [handOver = handOver_](int take, const st::Readouts* texts) {
            HandOverRefresh(handOver, take, texts);
        };
        // The reader gets a snapshot because the live record belongs to the user-interface thread.
        // Each start makes a new reader, so an earlier stop request does not carry over.
        reader_ = std::make_shared<st::HeadTempReader>(PrintParamSnapshot(), std::move(hooks), pollPauseMs_);
        // The worker holds its own reference, so the reader lives until its procedure returns.
        workers_.Start([reader = reader_, eightWhite] {
            if (eightWhite)
                reader->EightWhiteTempMonProc();
            else
                reader->CurTempMonProc();
        });
    } else if (st::IsOlderBoardType(p) && Frame().Gate().RequestOperation(machine::op::kNeedsReady)) {
        // The timer is made once and reused by later starts.
        if (!timer_) {
            timer_ = new QTimer(this);
            timer_->setObjectName(ui::ControlName(kPollTimer));
            connect(timer_, &QTimer::timeout, this, &CPrintSettingTemp::TempTimerProc);
        }
        timer_->start(kPollTimerMs);
    }
}

// Waits until the page has handled the request, has stopped the reading, or the limit has passed.
void CPrintSettingTemp::HandOverRefresh(const std::shared_ptr<HandOver>& handOver, int take,
                                        const st::Readouts* texts) {
    // Shared because the worker may give up at the limit and return before the posted call sets
    // the flag.
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        // Held while posting, so StopReading cannot clear the page between the test and the call.
        std::lock_guard lock(handOver->mutex);
        if (!handOver->page)
            return;
        // The posted call may run after this function has returned, when the caller's texts could
        // be gone.
        std::optional<st::Readouts> copy;
        if (texts)
            copy = *texts;
        QMetaObject::invokeMethod(
            handOver->page,
            [handOver, take, copy = std::move(copy), done] {
                CPrintSettingTemp* page = nullptr;
                {
                    // Looks again, as reading may have stopped since posting. The lock is released
                    // before the page is called: that call can open a prompt, and StopReading
                    // needs the same mutex.
                    std::lock_guard lock(handOver->mutex);
                    page = handOver->page;
                }
                if (page)
                    page->OnUpdateCurTemp(take, copy ? &*copy : nullptr);
                *done = true;
            },
            Qt::QueuedConnection);
    }
    const auto deadline = std::chrono::steady_clock::now() + kRefreshLimit;
    while (!*done && std::chrono::steady_clock::now() < deadline) {
        {
            // Without this way out, StopReading would block the user-interface thread in the join
            // while the worker waited for a call that only this thread can run.
            std::lock_guard lock(handOver->mutex);
            if (!handOver->page)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Clearing the page first releases a worker waiting in HandOverRefresh; only then can the join
// finish. The poll timer is left to KillPollTimer.
void CPrintSettingTemp::StopReading() {
    {
        std::lock_guard lock(handOver_->mutex);
        handOver_->page = nullptr;
    }
    workers_.StopAndJoin();
}

void CPrintSettingTemp::KillPollTimer() {
    if (timer_)
        timer_->stop();
}

bool CPrintSettingTemp::Reading() const {
    return workers_.Running() > 0 || (timer_ && timer_->isActive());
}

// With store false, the members go into the controls. With store true, the targets are read into
// setPoints_, and false is returned for text that is no number or a value out of range.
bool CPrintSettingTemp::UpdateData(bool store) {
    if (!store) {
        ui::ShowValues show;
        for (int i = 0; i < st::kSetPointCount; ++i)
            show.Int(inputs_[static_cast<std::size_t>(i)]->Edit(), setPoints_[static_cast<std::size_t>(i)]);
        // Unchanged texts are not set again, because setText would drop a selection the operator
        // has made in the readout.
        for (int r = 0; r < st::kReadoutCount; ++r)
            if (readoutEdits_[std::size_t(r)]->text() != readouts_[std::size_t(r)])
                readoutEdits_[std::size_t(r)]->setText(readouts_[std::size_t(r)]);
        return true;
    }
    // every target is taken first; then K to W must lie within the range
    ui::StoreValues take;
    for (int i = 0; i < st::kSetPointCount; ++i)
        take.Int(inputs_[static_cast<std::size_t>(i)]->Edit(), setPoints_[static_cast<std::size_t>(i)]);
    if (!take.Ok())
        return false;
    // Both limits are allowed values. The first target outside them is reported and ends the
    // check, and selecting its text lets the next digit replace it.
    for (int i = 0; i < st::kSetO; ++i) {
        const int v = setPoints_[static_cast<std::size_t>(i)];
        if (v >= st::kTempMin && v <= st::kTempMax)
            continue;
        QLineEdit* edit = inputs_[static_cast<std::size_t>(i)]->Edit();
        ui::MessageBox(ui::ToQString(res::LoadString(ui::kEnterIntegerBetween))
                           .arg(st::kTempMin)
                           .arg(st::kTempMax)
                           .toStdString());
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

// Sends the targets to the device without writing them to the record; StoreSetPoints does that.
void CPrintSettingTemp::OnSet() {
    UpdateData(true);
    if (auto* device = Frame().Device())
        st::SendSetPoints(*device, *GetPrintParam(), setPoints_);
}

void CPrintSettingTemp::StoreSetPoints() {
    UpdateData(true);
    GetPrintParam()->MachineSettings.Temperature = st::StoredSetPoints(setPoints_);
}

void CPrintSettingTemp::OnUpdateCurTemp(int take, const st::Readouts* texts) {
    // a prompt of the last refresh still open: this one has nothing to add
    if (refreshing_)
        return;
    refreshing_ = true;
    if (take) {
        UpdateData(true);
    } else {
        // A readout without a new text keeps its last one.
        if (texts)
            for (int r = 0; r < st::kReadoutCount; ++r)
                if (const auto& text = (*texts)[static_cast<std::size_t>(r)])
                    readouts_[static_cast<std::size_t>(r)] = ui::ToQString(*text);
        UpdateData(false);
        ++refreshes_;
    }
    refreshing_ = false;
}

void CPrintSettingTemp::TempTimerProc() {
    const auto wait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    const PrintParam& p = *GetPrintParam();
    auto texts = st::TempTimerProc(p, Frame().Gate(), Frame().Device(), wait);
    if (!texts)
        return;
    // The edits are taken before the readings are shown, because UpdateData(false) also rewrites
    // the targets and would wipe out digits being typed.
    OnUpdateCurTemp(1, nullptr);
    OnUpdateCurTemp(0, &*texts);
}

void CPrintSettingTemp::OnOK() {
    // The record is written first, as SendSetPointsOnOk decides from it whether the targets also
    // go to the device.
    StoreSetPoints();
    if (st::SendSetPointsOnOk(*GetPrintParam()))
        OnSet();
    StopReading();
}

// The record keeps its targets, since only StoreSetPoints writes them there.
void CPrintSettingTemp::OnCancel() {
    StopReading();
}

} // namespace settingswin
