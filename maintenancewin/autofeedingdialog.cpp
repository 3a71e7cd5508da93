/*
 * Builds the automatic loading dialog from its control template and hands the user's actions to
 * rules_. Jog buttons report press and release through holds_, while the cycle and home buttons
 * call the rules directly. Settings travel both ways through DoDataExchange: the constructor loads
 * fields_ and shows them, and Apply reads the controls back into fields_ before passing them on.
 * The constructor must create rules_ and holds_ before BuildSide runs, and the edits before the
 * first exchange. Both closing and destruction shut holds_ down while rules_ still exists.
 */
#include "maintenancewin/autofeedingdialog.h"

#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/dialogcontrols.h"
#include "ui/exchange.h"
#include "ui/updownbtn.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace maintenancewin {

namespace mt = maintenance;
using mt::LoaderSide;

namespace {

const ui::DialogControls kAutoFeedingControls(CDlgAutoFeeding::IDD);

// Static texts of the template.
enum {
    kLoadingGroup,
    kUnloadingGroup,
    kStartText,
    kStopText,
    kShakeRow,
    kPartitionRow,
    // Stays last because the next three numbers are used as well: the origin labels are fetched as
    // kOriginLabels + 0 to 3.
    kOriginLabels, // four: "定位点 1" to "定位点 4"
};

// The mouse-key flag of the left button.
constexpr int kLeftButtonFlag = 0x0001;

// The jog buttons of a side in the template's order: top, bottom, left, right.
constexpr QStyle::StandardPixmap kArrows[] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown, QStyle::SP_ArrowLeft,
                                              QStyle::SP_ArrowRight};
// Row and column of each jog button, in the same order as kArrows. The buttons form a cross with
// an empty middle cell, and column 3 is left for the cycle and home buttons.
constexpr int kCrossCells[][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};

} // namespace

CDlgAutoFeeding::CDlgAutoFeeding(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks)
    : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(kAutoFeedingControls.Text(res::kCaption));
    rules_ =
        std::make_unique<mt::AutoFeedingRules>(*GetPrintParam(), WindowBoardHooks(frame, std::move(hooks)));
    // a release over the dialog's own background carries mouse-key flags, not a control id
    holds_ = new ui::HoldButtons(
        this, [this](int controlId) { rules_->Notice(mt::kLeftButtonDown, controlId); },
        [this](int controlId) {
            // Id 0 is replaced by the flag value 1, while a button's own id is passed on
            // unchanged.
            rules_->Notice(mt::kLeftButtonUp, controlId != 0 ? controlId : kLeftButtonFlag);
        });

    auto* sides = new QHBoxLayout;
    for (LoaderSide side : {LoaderSide::Loading, LoaderSide::Unloading})
        sides->addWidget(BuildSide(side));

    auto* apply = kAutoFeedingControls.Button(IDC_APPLY, this);
    auto* ok = kAutoFeedingControls.Button(ui::IDOK, this);
    auto* cancel = kAutoFeedingControls.Button(ui::IDCANCEL, this);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (auto* button : {apply, ok, cancel})
        bottom->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addWidget(BuildSettings());
    layout->addLayout(bottom);

    connect(apply, &QPushButton::clicked, this, &CDlgAutoFeeding::Apply);
    // The dialog closes only after a successful Apply, so a refused number leaves it open with the
    // user's input in place.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Storage is read once, here. Afterwards fields_ holds the dialog's values, and Cancel simply
    // drops whatever was not applied.
    fields_ = mt::LoadAutoFeeding(*GetPrintParam());
    ui::UpdateData(false, [this](ui::DataExchange& dx) { DoDataExchange(dx); });
}

// Covers a dialog destroyed without passing through done. The callbacks in holds_ use rules_, and
// members are destroyed only after this body, so the rules are still there. After a normal close
// this is the second Close call, which must therefore stay harmless.
CDlgAutoFeeding::~CDlgAutoFeeding() {
    holds_->Close();
}

QWidget* CDlgAutoFeeding::BuildSide(LoaderSide side) {
    const bool loading = side == LoaderSide::Loading;
    auto* group =
        new QGroupBox(kAutoFeedingControls.StaticText(loading ? kLoadingGroup : kUnloadingGroup), this);
    auto* grid = new QGridLayout(group);
    // kLoaderJogs holds the loading side's four jogs at 0-3 and the unloading side's at 4-7, each
    // in the order of kArrows. Reordering that table would put the wrong arrow on a button.
    const std::size_t first = loading ? 0 : 4;
    for (std::size_t i = 0; i < 4; ++i) {
        // The button carries the jog's own control id, which is what holds_ later reports and the
        // rules receive in Notice.
        const int id = mt::kLoaderJogs[first + i].button;
        auto* button = new ui::CUpDownBtn(id, QString(), group);
        button->setIcon(style()->standardIcon(kArrows[i]));
        holds_->Add(button);
        grid->addWidget(button, kCrossCells[i][0], kCrossCells[i][1]);
    }
    auto* cycle = ui::SetControlId(new QPushButton(group), loading ? IDC_LOAD_CYCLE : IDC_UNLOAD_CYCLE);
    auto* homeY = kAutoFeedingControls.Button(loading ? IDC_LOAD_HOME : IDC_UNLOAD_HOME, group);
    // "复位U" does nothing on either side
    auto* homeU = kAutoFeedingControls.Button(loading ? IDC_LOAD_HOME_U : IDC_UNLOAD_HOME_U, group);
    grid->addWidget(cycle, 0, 3);
    grid->addWidget(homeY, 1, 3);
    grid->addWidget(homeU, 2, 3);
    connect(cycle, &QPushButton::clicked, this, [this, side] {
        rules_->ToggleCycle(side);
        // The caption is read again from the cycle flag instead of being flipped, so it stays
        // right even if the toggle left the flag as it was.
        ShowCycle(side);
    });
    connect(homeY, &QPushButton::clicked, this, [this, side] { rules_->Home(side); });
    // Needs the cycle button to have its id and to sit under this dialog already, since ShowCycle
    // finds it by id. Calling it here gives the button its first caption.
    ShowCycle(side);
    return group;
}

QWidget* CDlgAutoFeeding::BuildSettings() {
    auto* settings = new QWidget(this);
    auto* grid = new QGridLayout(settings);
    ifUse_ = kAutoFeedingControls.Check(IDC_IF_USE, settings);
    grid->addWidget(ifUse_, 0, 0, 1, 4);

    struct Field {
        int id;
        // Points at the dialog's member, so the loop below can both create the edit and store it
        // where DoDataExchange looks for it.
        QLineEdit** edit;
    };
    const Field fields[] = {
        {IDC_LOAD_FLAT_HEIGHT, &loadFlatHeight_}, {IDC_LOAD_ALIGN_POS, &loadAlignPos_},
        {IDC_LOAD_FEED_POS, &loadFeedPos_},       {IDC_UNLOAD_FEED_POS, &unloadFeedPos_},
        {IDC_WORK_SPEED_Y, &speeds_[0]},          {IDC_HIGH_SPEED_Y, &speeds_[1]},
        {IDC_WORK_SPEED_U, &speeds_[2]},          {IDC_HIGH_SPEED_U, &speeds_[3]},
    };
    int row = 1;
    // Two fields share a row, each taking a label and an edit column. The row test runs after ++i,
    // so it advances once i is even again: the eight fields fill rows 1-4 and leave row at 5.
    for (std::size_t i = 0; i < std::size(fields); ++i, row += i % 2 == 0 ? 1 : 0) {
        const int column = static_cast<int>(i % 2) * 2;
        *fields[i].edit = kAutoFeedingControls.Edit(fields[i].id, settings);
        grid->addWidget(kAutoFeedingControls.Label(fields[i].id, settings), row, column);
        grid->addWidget(*fields[i].edit, row, column + 1);
    }
    // Continues from the same row counter: the four origins take rows 5 and 6, the shake box row 7
    // and the partition switches row 8. This works because the number of fields above is even; an
    // odd one would leave the last row half used and shared with the first origin.
    for (std::size_t i = 0; i < origins_.size(); ++i, row += i % 2 == 0 ? 1 : 0) {
        const int column = static_cast<int>(i % 2) * 2;
        origins_[i] = kAutoFeedingControls.Edit(kOriginEdits[i], settings);
        grid->addWidget(
            new QLabel(kAutoFeedingControls.StaticText(kOriginLabels + static_cast<int>(i)), settings), row,
            column);
        grid->addWidget(origins_[i], row, column + 1);
    }

    shake_ = kAutoFeedingControls.Check(IDC_SHAKE, settings);
    grid->addWidget(new QLabel(kAutoFeedingControls.StaticText(kShakeRow), settings), row, 0);
    grid->addWidget(shake_, row++, 1);
    auto* switches = new QHBoxLayout;
    for (std::size_t i = 0; i < partition_.size(); ++i) {
        partition_[i] = kAutoFeedingControls.Check(kPartitionChecks[i], settings);
        switches->addWidget(partition_[i]);
    }
    grid->addWidget(new QLabel(kAutoFeedingControls.StaticText(kPartitionRow), settings), row, 0);
    grid->addLayout(switches, row++, 1, 1, 3);

    // the unloading side's height and feed of the template: hidden, bound to nothing
    for (int id : {IDC_UNLOAD_FLAT_HEIGHT, IDC_UNLOAD_ALIGN_POS}) {
        auto* hidden = kAutoFeedingControls.Edit(id, settings);
        hidden->hide();
        hidden->setEnabled(false);
    }
    return settings;
}

// The state comes from mt::CycleFlag and not from a member of the dialog, so a dialog opened while
// a cycle is flagged as running shows the stop text at once.
void CDlgAutoFeeding::ShowCycle(LoaderSide side) {
    auto* button =
        ui::FindControl<QPushButton>(this, side == LoaderSide::Loading ? IDC_LOAD_CYCLE : IDC_UNLOAD_CYCLE);
    button->setText(kAutoFeedingControls.StaticText(mt::CycleFlag(side) == 1 ? kStopText : kStartText));
}

// One function serves both directions, with dx deciding whether values go to the controls or come
// from them. A new setting added here is therefore both shown and stored.
void CDlgAutoFeeding::DoDataExchange(ui::DataExchange& dx) {
    auto& f = fields_;
    dx.Real(loadFlatHeight_, f.loadFlatHeight)
        .Real(loadAlignPos_, f.loadAlignPos)
        .Real(loadFeedPos_, f.loadFeedPos)
        .Real(unloadFeedPos_, f.unloadFeedPos)
        .Int(speeds_[0], f.workSpeedY)
        .Int(speeds_[1], f.highSpeedY)
        .Int(speeds_[2], f.workSpeedU)
        .Int(speeds_[3], f.highSpeedU);
    for (std::size_t i = 0; i < origins_.size(); ++i)
        dx.Real(origins_[i], f.originPos[i]);
    // After a bad number the check boxes are not read, so their values in fields_ stay as they
    // were.
    if (!dx.Ok())
        return;
    auto check = [&dx](QCheckBox* box, bool& value) {
        if (dx.Storing())
            value = box->isChecked();
        else
            box->setChecked(value);
    };
    check(ifUse_, f.ifUse);
    check(shake_, f.shake);
    for (std::size_t i = 0; i < partition_.size(); ++i)
        check(partition_[i], f.partition[i]);
}

bool CDlgAutoFeeding::Apply() {
    if (!ui::UpdateData(true, [this](ui::DataExchange& dx) { DoDataExchange(dx); }))
        return false;
    // Reached only when the exchange succeeded, so the rules are not given a set with a refused
    // number in it.
    rules_->Apply(fields_);
    return true;
}

void CDlgAutoFeeding::done(int result) {
    // the window may close (Escape, the frame) while a button is held
    holds_->Close();
    // Comes last because QDialog::done hides the dialog and reports its result. OK and Cancel both
    // end here, through accept and reject, so neither needs to release the held button itself.
    QDialog::done(result);
}

} // namespace maintenancewin
