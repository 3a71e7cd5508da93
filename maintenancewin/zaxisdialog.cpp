#include "maintenancewin/zaxisdialog.h"

#include "machine/framelink.h"
#include "machine/machinestate.h"
#include "maintenancewin/boardhooks.h"
#include "params/printparam.h"
#include "ui/controls.h"
#include "ui/exchange.h"
#include "ui/framekeys.h"
#include "ui/text.h"
#include "ui/updownbtn.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenancewin {

namespace mt = maintenance;
using D = CZxisControl;

namespace {

QString Text(int control) {
    return ui::DialogText(D::IDD, control);
}

QPushButton* MakeButton(int id, QWidget* parent) {
    return ui::SetControlId(new QPushButton(Text(id), parent), id);
}

// A held button that stops its jog when it loses the mouse without a release (focus taken, hidden).
class HoldWatch : public QObject {
public:
    HoldWatch(QObject* parent, std::function<void()> lost) : QObject(parent), lost_(std::move(lost)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide ||
            event->type() == QEvent::WindowDeactivate)
            lost_();
        return false;
    }

private:
    std::function<void()> lost_;
};

} // namespace

CZxisControl::CZxisControl(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks)
    : QDialog(parent) {
    ui::SetControlId(this, IDD);
    setWindowTitle(Text(0));
    rules_ = std::make_unique<mt::ZAxisRules>(
        *GetPrintParam(), WindowBoardHooks(frame, std::move(hooks)), [&frame](int type) {
            return frame.Gate().RequestOperation(static_cast<machine::OperationType>(type));
        });

    auto* watch = new HoldWatch(this, [this] {
        if (held_) {
            held_ = false;
            rules_->Release();
        }
    });
    installEventFilter(watch);
    auto* manual = new QGroupBox(ui::StaticText(IDD, mt::kManualGroupText), this);
    auto* manualRow = new QHBoxLayout(manual);
    for (int id : {IDC_UP, IDC_DOWN}) {
        auto* button = new ui::CUpDownBtn(id, Text(id), manual);
        button->installEventFilter(watch);
        connect(button, &ui::CUpDownBtn::Notify, this,
                [this](int message, int controlId, int) { OnNotice(message, controlId); });
        manualRow->addWidget(button);
    }
    auto* home = MakeButton(IDC_HOME, manual);
    manualRow->addWidget(home);

    auto* byDistance = new QGroupBox(ui::StaticText(IDD, mt::kDistanceGroupText), this);
    auto* distanceRow = new QHBoxLayout(byDistance);
    distance_ = ui::SetControlId(new QLineEdit(QStringLiteral("0"), byDistance), IDC_DISTANCE);
    distanceRow->addWidget(new QLabel(Text(IDC_DISTANCE), byDistance));
    distanceRow->addWidget(distance_);
    auto* moveUp = MakeButton(IDC_MOVE_UP, byDistance);
    auto* moveDown = MakeButton(IDC_MOVE_DOWN, byDistance);
    distanceRow->addWidget(moveUp);
    distanceRow->addWidget(moveDown);

    auto* automatic = new QGroupBox(ui::StaticText(IDD, mt::kAutoGroupText), this);
    auto* autoRow = new QHBoxLayout(automatic);
    thickness_ = ui::SetControlId(new QLineEdit(QStringLiteral("0"), automatic), IDC_THICKNESS);
    autoRow->addWidget(new QLabel(Text(IDC_THICKNESS), automatic));
    autoRow->addWidget(thickness_);
    auto* apply = MakeButton(IDC_APPLY, automatic);
    detect_ = MakeButton(IDC_DETECT, automatic);
    autoRow->addWidget(apply);
    autoRow->addWidget(detect_);

    auto* ok = MakeButton(ui::IDOK, this);
    ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(manual);
    layout->addWidget(byDistance);
    layout->addWidget(automatic);
    layout->addLayout(bottom);

    connect(moveUp, &QPushButton::clicked, this, [this] {
        if (double mm = 0; Read(distance_, mm))
            rules_->MoveBy(true, mm);
    });
    connect(moveDown, &QPushButton::clicked, this, [this] {
        if (double mm = 0; Read(distance_, mm))
            rules_->MoveBy(false, mm);
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        if (double mm = 0; Read(thickness_, mm))
            rules_->SetForThickness(mm);
    });
    connect(home, &QPushButton::clicked, this, &D::OnHome);
    connect(detect_, &QPushButton::clicked, this, &D::OnDetect);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    new ui::FrameKeys(this, {.frameKey = [&frame](int key, bool down) {
                          if (down)
                              frame.OnKeyDown(key, 1, 0);
                          else
                              frame.OnKeyUp(key, 1, 0);
                      }});
}

CZxisControl::~CZxisControl() = default;

void CZxisControl::OnNotice(int message, int controlId) {
    if (message == ui::CUpDownBtn::kLeftDown) {
        held_ = true;
        rules_->HoldDown(controlId);
    } else if (message == ui::CUpDownBtn::kLeftUp) {
        held_ = false;
        rules_->Release();
    }
}

void CZxisControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        held_ = false;
        rules_->Release();
    }
    QDialog::mouseReleaseEvent(event);
}

void CZxisControl::done(int result) {
    // the window may close (Escape, the frame) while a button is held
    if (held_) {
        held_ = false;
        rules_->Release();
    }
    if (rules_->Busy())
        return; // a home or a measurement still waits within this window
    QDialog::done(result);
}

bool CZxisControl::Read(QLineEdit* edit, double& value) {
    return ui::UpdateData(true, [&](ui::DataExchange& dx) { dx.Real(edit, value); });
}

void CZxisControl::OnHome() {
    setEnabled(false);
    rules_->Home();
    setEnabled(true);
}

void CZxisControl::OnDetect() {
    detect_->setEnabled(false);
    rules_->DetectHeight();
    detect_->setEnabled(true);
}

void OpenZAxisDialog(machine::FrameLink& frame, QWidget* parent, mt::BoardHooks hooks) {
    CZxisControl dialog(frame, parent, std::move(hooks));
    dialog.exec();
}

} // namespace maintenancewin
