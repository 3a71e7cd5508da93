/*
 * Keeps the texts and numbers of the status panel and paints them. The setters store their values
 * and ask for a repaint, so drawing happens later, when Qt calls paintEvent and OnDraw reads the
 * fields. Device messages are not stored here: OnInfoAdded only requests a repaint, and OnDraw
 * asks the message list for the newest one. The panel registers with that list on construction and
 * withdraws on destruction.
 */
#include "app/stateview.h"

#include "app/dialogerrorinfo.h"
#include "app/statuspane.h"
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

// Runs when the prompt's time is over; stopping the timer matters only for a direct call, since a
// single-shot timer has already stopped when it fires.
void CStateView::ClearPromptTimerProc() {
    prompt_.clear();
    promptTimer_->stop();
    update();
}

// Replaces the list's callback with an empty one, so that the list does not keep one made for a
// panel that is gone.
CStateView::~CStateView() {
    control::DeviceInfoList::GetInstance().SetPanelWindow({});
}

void CStateView::SetStateText(std::uint16_t id, const QString& text) {
    stateTextId_ = id;
    stateText_ = text;
    // A new state drops the prompt at once. The timer may still run; its timeout then finds an
    // empty prompt, and a later ShowPrompt restarts it.
    prompt_.clear();
    update();
    ui::Observe("state", QString::number(id) + ' ' + text);
}

void CStateView::ShowPrompt(const QString& text) {
    prompt_ = text;
    // Starting a running timer begins its time anew: a second prompt 1 s after the first stays
    // until 2.5 s after the first. An empty text just removes the prompt.
    promptTimer_->start(kPromptMs);
    update();
    if (!text.isEmpty())
        ui::Observe("prompt", text);
}

void CStateView::SetPassProgress(int pass, int totalPasses, long long secondsLeft) {
    // Repeated reports of the same values cause no repaint.
    if (pass == pass_ && totalPasses == totalPasses_ && secondsLeft == secondsLeft_)
        return;
    pass_ = pass;
    totalPasses_ = totalPasses;
    secondsLeft_ = secondsLeft;
    update();
}

void CStateView::ClearPassProgress() {
    // A total of 0 hides the progress block, and -1 marks the time left as unknown.
    SetPassProgress(0, 0, -1);
}

QString CStateView::ProgressText() const {
    if (totalPasses_ <= 0)
        return {};
    // Pass 3 of 8 ends in "37%", because PassPercent drops the fraction of 37.5.
    return ui::Format(res::DialogTextId(res::kMainWindow, res::kStaticTexts + kPassOfText), pass_,
                      totalPasses_) +
           QString("   %1%").arg(PassPercent(pass_, totalPasses_));
}

QString CStateView::TimeLeftText() const {
    // Zero seconds left is a known time and still gives a line; only a negative value means
    // unknown.
    if (totalPasses_ <= 0 || secondsLeft_ < 0)
        return {};
    return ui::Format(res::DialogTextId(res::kMainWindow, res::kStaticTexts + kTimeLeftText),
                      FormatTimeLeft(secondsLeft_).c_str());
}

void CStateView::SetRunningHint(const QString& operation, const QString& hint) {
    if (operation == operation_ && hint == hint_)
        return;
    operation_ = operation;
    hint_ = hint;
    update();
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
    // QRect::right() is one less than the width, so a widget 300 wide gives 299 here; below 100
    // the layout is made for 100.
    const int width = std::max(rect().right(), 100) - rect().left();
    const int height = std::max(rect().bottom(), 100) - rect().top();
    painter.fillRect(QRect(0, 0, width, height), QColor(220, 220, 220));
    const QFontMetrics metrics(painter.font());
    auto centred = [&](const QString& text, int top) {
        // drawText at a point takes the baseline, so the ascent is added to make `top` the upper
        // edge of the text.
        painter.drawText(width / 2 - metrics.horizontalAdvance(text) / 2, top + metrics.ascent(), text);
    };
    painter.setPen(QColor(0, 0, 93));
    centred(stateText_, 30);
    if (!prompt_.isEmpty()) {
        painter.setPen(QColor(250, 0, 0));
        centred(prompt_, 55);
    }
    DrawProgressAndHint(painter, width, 80);
    auto& list = control::DeviceInfoList::GetInstance();
    // Both checks are needed: the alarm flag decides whether to draw, and the list may have no
    // newest message to give.
    if (list.NewAlarm()) {
        if (auto newest = list.Newest()) {
            painter.setPen(QColor(250, 0, 0));
            painter.drawText(QRect(QPoint(10, height - 66), QPoint(width - 10, height - 15)),
                             Qt::AlignHCenter | Qt::TextWordWrap, ui::ToQString(newest->description));
        }
    }
}

// The progress in a larger type with a bar under it, then the running operation and its stop hint.
void CStateView::DrawProgressAndHint(QPainter& painter, int width, int top) {
    // Only the left edge, top and width count: the height of 0 lets boundingRect wrap the text to
    // the width and return the height it needs.
    const QRect lines(10, top, std::max(width - 20, 10), 0);
    // Draws one block and moves the captured `top` to 6 pixels below it, so the next block follows
    // however many lines this one took. An empty text takes no room.
    auto draw = [&](const QString& text, const QFont& font, const QColor& colour) {
        if (text.isEmpty())
            return;
        painter.setFont(font);
        painter.setPen(colour);
        const QRect bounds = painter.boundingRect(lines.translated(0, top - lines.top()),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, text);
        painter.drawText(bounds, Qt::AlignHCenter | Qt::TextWordWrap, text);
        top = bounds.bottom() + 6;
    };
    const QFont normal = painter.font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 1.4);
    large.setBold(true);
    QFont bold = normal;
    bold.setBold(true);
    const QColor ink(0, 0, 93);
    if (totalPasses_ > 0) {
        draw(ProgressText(), large, ink);
        const QRect bar(lines.left(), top, lines.width(), 12);
        painter.fillRect(bar, QColor(255, 255, 255));
        // Multiplying before dividing keeps the whole-number result exact enough: a bar 200 wide
        // at 37 percent is filled for 74 pixels.
        painter.fillRect(
            QRect(bar.topLeft(), QSize(bar.width() * PassPercent(pass_, totalPasses_) / 100, bar.height())),
            QColor(40, 150, 60));
        painter.setPen(QColor(128, 128, 128));
        // The outline comes after both fills, which would otherwise cover it.
        painter.drawRect(bar);
        top = bar.bottom() + 8;
        draw(TimeLeftText(), large, ink);
    }
    draw(operation_, bold, ink);
    draw(hint_, bold, QColor(160, 0, 0));
    // OnDraw goes on with the same painter for the alarm text, which must not inherit the bold or
    // larger font.
    painter.setFont(normal);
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
    // exec returns only once the menu is closed, so the menu on the stack outlives the choice of
    // its item.
    menu.exec(globalPoint);
}

void CStateView::OnInfoList() {
    CDialogErrorInfo dialog(nullptr);
    dialog.exec();
}

} // namespace app
