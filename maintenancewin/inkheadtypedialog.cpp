/*
 * Shows the ink and head types of two carriage boards and the card as lists, and moves them
 * between the screen and the maintenance functions that talk to the hardware. values_ is the
 * shared state: Read fills it from the widgets, Show does the reverse, and the reading and writing
 * functions work on it together with hooks_. The lists are kept in combos_ by control id, so Build
 * has to run before anything that looks one up. The accept button merely closes the window;
 * sending to the boards is left to the write buttons.
 */
#include "maintenancewin/inkheadtypedialog.h"

#include "device/pciecard.h"
#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenancewin {

namespace {

// Pairs of ink list and head list for board 1, board 2 and the card. Build finds an id as 2 * box
// + k, and Show and Read list their values in the same order, so the three must change together.
constexpr int kIds[] = {1756, 1757, 1758, 1759, 1760, 1761};
// Static texts: the groups, then the list items (ink types, head types, board counts).
constexpr int kGroupTexts = 10; // 小车板1, 小车板2, PCIE, 小车板数
// The ranges adjoin: three ink types at 20 to 22, six head types from 23 to 28, then the two board
// counts at 29 and 30.
constexpr int kInkItems = 20;
constexpr int kHeadItems = 23;
constexpr int kCountItems = 29;

QString InkHeadTypeText(int control) {
    return ui::DialogText(CDlgInkHeadTypeSet::IDD, control);
}

QString Static(int n) {
    return ui::StaticText(CDlgInkHeadTypeSet::IDD, n);
}

} // namespace

CDlgInkHeadTypeSet::CDlgInkHeadTypeSet(machine::FrameLink& frame, QWidget* parent) : QDialog(parent) {
    setWindowTitle(InkHeadTypeText(0));
    hooks_.board = WindowBoardHooks(frame);
    hooks_.card = [] { return device::PcieDeviceList().GetDevice(0); };
    // The lambda keeps a reference to `frame`, so the frame has to outlive this dialog. The state
    // is asked for at each call, not once at opening.
    hooks_.machineState = [&frame] { return frame.Gate().MachineState(); };
    values_.rasterDpi = GetPrintParam()->MachineSettings.RasterRes;
    Build();
    Show();
    // Needed besides Show: the count list already stands at its first entry, so setting index 0
    // again sends no change signal and the second board's lists would keep their default state.
    ApplyBoardCount();
}

void CDlgInkHeadTypeSet::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* boards = new QGridLayout;
    for (int box = 0; box < 3; ++box) {
        auto* group = new QGroupBox(Static(kGroupTexts + box), this);
        auto* g = new QGridLayout(group);
        for (int k = 0; k < 2; ++k) {
            // For the card's group, box 2, k = 0 gives kIds[4] = 1760, the ink list, and k = 1
            // gives kIds[5] = 1761, the head list.
            const int id = kIds[2 * box + k];
            auto* combo = ui::SetControlId(new QComboBox(group), id);
            const bool ink = k == 0;
            // The head lists share one run of texts from kHeadItems; the carriage boards offer six
            // of them, the card kPcieHeadTypes.
            const int items = ink ? 3 : id == 1761 ? maintenance::kPcieHeadTypes : 6;
            for (int i = 0; i < items; ++i)
                combo->addItem(Static((ink ? kInkItems : kHeadItems) + i));
            g->addWidget(new QLabel(InkHeadTypeText(id), group), k, 0);
            g->addWidget(combo, k, 1);
            combos_[id] = combo;
        }
        boards->addWidget(group, 0, box);
    }
    auto* countBox = new QGroupBox(Static(kGroupTexts + 3), this);
    auto* cg = new QHBoxLayout(countBox);
    auto* count = ui::SetControlId(new QComboBox(countBox), 1170);
    count->addItems({Static(kCountItems), Static(kCountItems + 1)});
    count->setMinimumContentsLength(3);
    combos_[1170] = count;
    auto* readCount = ui::SetControlId(new QPushButton(InkHeadTypeText(1208), countBox), 1208);
    auto* writeCount = ui::SetControlId(new QPushButton(InkHeadTypeText(1209), countBox), 1209);
    cg->addWidget(count);
    cg->addWidget(readCount);
    cg->addWidget(writeCount);
    boards->addWidget(countBox, 1, 0);
    auto* dpiRow = new QHBoxLayout;
    dpi_ = ui::SetControlId(new QLineEdit(this), 1168);
    dpiRow->addWidget(new QLabel(InkHeadTypeText(1168), this));
    dpiRow->addWidget(dpi_);
    boards->addLayout(dpiRow, 1, 1);
    layout->addLayout(boards);

    auto* buttons = new QHBoxLayout;
    const std::pair<int, std::function<void()>> actions[] = {
        {1723, [this] { OnRead(); }},
        {1115, [this] { OnWrite(); }},
        {1125, [this] { maintenance::SelectBoard(maintenance::kCarriageBoard1, hooks_); }},
        {1126, [this] { maintenance::SelectBoard(maintenance::kCarriageBoard2, hooks_); }},
        {1127, [this] { maintenance::SelectBoard(maintenance::kMotionBoard, hooks_); }},
        {1128, [this] { maintenance::SelectCard(hooks_); }}};
    // connect() stores its own copy of the action, so the handlers outlive the local array.
    for (const auto& [id, action] : actions) {
        auto* button = ui::SetControlId(new QPushButton(InkHeadTypeText(id), this), id);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    auto* close = new QDialogButtonBox(this);
    ui::SetControlId(close->addButton(InkHeadTypeText(1), QDialogButtonBox::AcceptRole), 1);
    ui::SetControlId(close->addButton(InkHeadTypeText(2), QDialogButtonBox::RejectRole), 2);
    connect(close, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);

    connect(readCount, &QPushButton::clicked, this, &CDlgInkHeadTypeSet::OnReadCount);
    connect(writeCount, &QPushButton::clicked, this, &CDlgInkHeadTypeSet::OnWriteCount);
    // Keeps values_ and the second board's lists in step with the selection. boardCount is the
    // list position, 0 or 1, not the number of boards. Show can trigger this too, which just
    // writes the same index back.
    connect(count, &QComboBox::currentIndexChanged, this, [this](int index) {
        values_.boardCount = index;
        ApplyBoardCount();
    });
}

void CDlgInkHeadTypeSet::Show() {
    const int positions[] = {values_.cb1Ink,  values_.cb1Head, values_.cb2Ink,
                             values_.cb2Head, values_.pcieInk, values_.pcieHead};
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        combos_[kIds[i]]->setCurrentIndex(positions[i]);
    combos_[1170]->setCurrentIndex(values_.boardCount);
    ui::ShowValues dx;
    dx.Int(dpi_, values_.rasterDpi);
}

// The list positions are taken over before the resolution is parsed, so values_ has changed even
// when this returns false. A list without a selection yields -1.
bool CDlgInkHeadTypeSet::Read() {
    int* positions[] = {&values_.cb1Ink,  &values_.cb1Head, &values_.cb2Ink,
                        &values_.cb2Head, &values_.pcieInk, &values_.pcieHead};
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        *positions[i] = combos_[kIds[i]]->currentIndex();
    values_.boardCount = combos_[1170]->currentIndex();
    return ui::UpdateData(true, [this](ui::DataExchange& dx) { dx.Int(dpi_, values_.rasterDpi); });
}

// Only the enabled state changes; the selections of the second board stay, and Read still takes
// them over while the lists are disabled.
void CDlgInkHeadTypeSet::ApplyBoardCount() {
    const bool on = maintenance::SecondBoardOn(values_);
    combos_[1758]->setEnabled(on);
    combos_[1759]->setEnabled(on);
}

// The form is read first so that a resolution just typed is in values_ when Show rewrites the
// field. If the reading ends in another way than Read, the widgets are left as they were.
void CDlgInkHeadTypeSet::OnRead() {
    if (!Read())
        return;
    if (maintenance::ReadEverything(values_, hooks_) == maintenance::ReadEnd::Read)
        Show();
}

// On a mismatch the focus goes to the head type list concerned, 1761 for the card or 1757 for the
// first board. Other ends need nothing further here.
void CDlgInkHeadTypeSet::OnWrite() {
    if (!Read())
        return;
    const maintenance::WriteEnd end = maintenance::WriteEverything(values_, hooks_);
    if (end == maintenance::WriteEnd::MismatchPcie)
        combos_[1761]->setFocus();
    else if (end == maintenance::WriteEnd::MismatchCb1)
        combos_[1757]->setFocus();
}

// Leaves the type lists and the resolution out of it. ApplyBoardCount is called outright because
// an unchanged index would not trigger the list's handler.
void CDlgInkHeadTypeSet::OnReadCount() {
    maintenance::ReadBoardCount(values_, hooks_);
    combos_[1170]->setCurrentIndex(values_.boardCount);
    ApplyBoardCount();
}

// Only the count is taken from the screen, so a resolution that cannot be parsed does not stop
// this command.
void CDlgInkHeadTypeSet::OnWriteCount() {
    values_.boardCount = combos_[1170]->currentIndex();
    maintenance::WriteBoardCount(values_, hooks_);
}

} // namespace maintenancewin
