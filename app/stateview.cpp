#include "app/stateview.h"

#include "app/dialogerrorinfo.h"
#include "control/deviceinfolist.h"
#include "res/strings.h"
#include "ui/observe.h"
#include "ui/text.h"
#include "ui/wait.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace app {

CStateView::CStateView(QWidget* parent) : QWidget(parent) {
    setObjectName("StateView");
    promptTimer_ = new QTimer(this);
    promptTimer_->setObjectName("99999");
    promptTimer_->setSingleShot(true);
    connect(promptTimer_, &QTimer::timeout, this, &CStateView::ClearPromptTimerProc);
    OnInitialUpdate();
}

void CStateView::OnInitialUpdate() {
    // WM_INFO_ADDED reaches the panel posted, never while the feedback thread waits.
    control::DeviceInfoList::GetInstance().SetPanelWindow(
        [panel = QPointer<CStateView>(this)] { ui::PostToGui(panel, [panel] { panel->OnInfoAdded(); }); });
}

void CStateView::ClearPromptTimerProc() {
    prompt_.clear();
    promptTimer_->stop();
    update();
}

CStateView::~CStateView() {
    control::DeviceInfoList::GetInstance().SetPanelWindow({});
}

void CStateView::SetStateText(std::uint16_t id, const QString& text) {
    stateTextId_ = id;
    stateText_ = text;
    prompt_.clear();
    update();
    ui::Observe("state", QString::number(id) + ' ' + text);
}

void CStateView::ShowPrompt(const QString& text) {
    prompt_ = text;
    promptTimer_->start(kPromptMs);
    update();
    if (!text.isEmpty())
        ui::Observe("prompt", text);
}

void CStateView::OnBoardPacket(std::vector<std::uint8_t> bytes) {
    bytes.clear();
}

void CStateView::OnInfoAdded() {
    update();
}

void CStateView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(painter);
}

void CStateView::OnDraw(QPainter& painter) {
    const int width = std::max(rect().right(), 100) - rect().left();
    const int height = std::max(rect().bottom(), 100) - rect().top();
    painter.fillRect(QRect(0, 0, width, height), QColor(220, 220, 220));
    const QFontMetrics metrics(painter.font());
    auto centred = [&](const QString& text, int top) {
        painter.drawText(width / 2 - metrics.horizontalAdvance(text) / 2, top + metrics.ascent(), text);
    };
    painter.setPen(QColor(0, 0, 93));
    centred(stateText_, 30);
    if (!prompt_.isEmpty()) {
        painter.setPen(QColor(250, 0, 0));
        centred(prompt_, 55);
    }
    auto& list = control::DeviceInfoList::GetInstance();
    if (list.NewAlarm()) {
        if (auto newest = list.Newest()) {
            painter.setPen(QColor(250, 0, 0));
            painter.drawText(QRect(QPoint(10, height - 66), QPoint(width - 10, height - 15)),
                             Qt::AlignHCenter | Qt::TextWordWrap, ui::ToQString(newest->description));
        }
    }
}

void CStateView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void CStateView::OnRButtonDown(const QPoint& globalPoint) {
    QMenu menu(this);
    menu.setObjectName("errorlist");
    QAction* item = menu.addAction(ui::ToQString(res::LoadString(0x10000 + kInfoListCommand)));
    item->setObjectName(QString::number(kInfoListCommand));
    connect(item, &QAction::triggered, this, &CStateView::OnInfoList);
    menu.exec(globalPoint);
}

void CStateView::OnInfoList() {
    CDialogErrorInfo dialog(nullptr);
    dialog.exec();
}

} // namespace app
