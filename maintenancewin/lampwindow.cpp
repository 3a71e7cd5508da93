/*
 * Supplies the window side of the UV lamp dialogs and runs them. Hooks the caller left unset get
 * versions that pump the user interface while a board is awaited; small builders make the state
 * group, the level lists and the warm-up bar, and ShowLampStatus spreads a read-out over fields
 * and lists. OpenUvLampDialog picks a dialog by a setting, runs it modally and repeats while the
 * closed dialog asked for a switch. No state is kept here between calls; what lasts goes into the
 * print parameters.
 */
#include "maintenancewin/lampwindow.h"

#include "machine/framelink.h"
#include "maintenance/uvlamptables.h"
#include "maintenancewin/lampsettingsdialog.h"
#include "maintenancewin/olderlampdialog.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace maintenancewin {

maintenance::LampBoardHooks WindowLampHooks(machine::FrameLink& frame, maintenance::LampBoardHooks given) {
    // The lambda asks the frame again at each call and holds it by reference, so the frame must
    // outlive the hooks.
    if (!given.device)
        given.device = [&frame] { return frame.Device(); };
    if (!given.wait)
        given.wait = [](platform::AutoResetEvent& event, int ms) { return ui::WaitPumping(event, ms); };
    // A condition that is never true makes the pumping wait use up its full time, which turns it
    // into a pause.
    if (!given.sleep)
        given.sleep = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    if (!given.waitUntil)
        given.waitUntil = [](const std::function<bool()>& done, int ms) {
            return ui::WaitPumpingUntil(done, ms);
        };
    return given;
}

int ListSelection(const QComboBox* list, int fallback) {
    const int index = list->currentIndex();
    return index >= 0 ? index : fallback;
}

QGroupBox* BuildLampStateGroup(QWidget* parent, int dialog, int title, int firstLabel,
                               const std::array<int, kLampStateFields>& ids, QPushButton* refresh,
                               const std::function<QWidget*(int id, QWidget* group)>& makeState) {
    auto text = [dialog](int index) { return ui::DialogText(dialog, res::kStaticTexts + index); };
    auto* group = new QGroupBox(text(title), parent);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Label and field alternate, three pairs to a row: field 4 lands in row 1, its label in
        // column 2 and its widget in column 3. Column 6 is left for the refresh button.
        const int row = static_cast<int>(i / 3);
        const int column = 2 * static_cast<int>(i % 3);
        grid->addWidget(new QLabel(text(firstLabel + static_cast<int>(i)), group), row, column);
        grid->addWidget(makeState(ids[i], group), row, column + 1);
    }
    refresh->setParent(group);
    grid->addWidget(refresh, 0, 6, 2, 1);
    return group;
}

void ConnectShowWarning(QCheckBox* box) {
    QObject::connect(box, &QCheckBox::toggled, box, [](bool on) {
        GetPrintParam()->MachineSettings.UVIfShowWarning = on ? 1 : 0;
        SaveParam();
    });
}

void FillLevelLists(int uvVersion, QComboBox* left, QComboBox* right) {
    for (auto* list : {left, right}) {
        // Items are appended in level order, so a list index is the level number; filling the same
        // list twice would double its items.
        for (int level = 0; level < static_cast<int>(maintenance::LampLevels(uvVersion).size()); ++level)
            list->addItem(QString::fromStdString(maintenance::LevelListText(uvVersion, level)));
        list->setCurrentIndex(0);
    }
}

void ShowLampStatus(const maintenance::LampStatusView& status,
                    const std::function<void(std::size_t field, const std::string& text)>& showText,
                    QComboBox* left, QComboBox* right, QComboBox* shutter) {
    const std::optional<std::string>* texts[kLampStateFields] = {
        &status.left, &status.right, &status.shutter, &status.auxLeft, &status.auxRight, &status.auxMode};
    // An empty optional leaves its field, or below its list, as it stands.
    for (std::size_t i = 0; i < kLampStateFields; ++i)
        if (*texts[i])
            showText(i, **texts[i]);
    if (status.selectLeft)
        left->setCurrentIndex(*status.selectLeft);
    if (status.selectRight)
        right->setCurrentIndex(*status.selectRight);
    if (status.selectShutter)
        shutter->setCurrentIndex(*status.selectShutter);
}

QProgressBar* MakeWarmUpBar(int id, QWidget* parent) {
    auto* bar = ui::SetControlId(new QProgressBar(parent), id);
    QSizePolicy keepPlace = bar->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(keepPlace);
    bar->hide();
    return bar;
}

void OpenUvLampDialog(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks) {
    for (;;) {
        bool switched = false;
        // Read anew on each pass: a dialog that asks for the switch must have changed this setting
        // before it closes, or the same one opens again.
        if (GetPrintParam()->MachineSettings.IfUseOldLightPara != 0) {
            CUVlampContral dialog(frame, parent, hooks);
            dialog.exec();
            switched = dialog.SwitchRequested();
        } else {
            CDialogSetLight dialog(frame, parent, hooks);
            dialog.exec();
            switched = dialog.SwitchRequested();
        }
        if (!switched)
            return;
    }
}

} // namespace maintenancewin
