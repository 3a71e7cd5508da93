/*
 * Paints the document's picture with its progress hatch, the ink bars and the alarm texts, and
 * runs the two timers that make labels and alarms blink. Each tick advances a blink state through
 * the preview rules, restarts its timer with the interval that state asks for and requests a
 * repaint; the paint code only reads the blink states. The ink tick also decides whether to pause
 * the print. The layer buttons set the shared PreviewLayerFlag and then ask the host to show the
 * task's preview again.
 */
#include "app/quillonview.h"

#include "app/quillondoc.h"
#include "machine/statetimer.h"
#include "params/jobvalues.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"
#include "ui/text.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

// The preview-layer buttons' commands (the low 16 bits of their ids), which also number their texts.
constexpr int kPreviewColourCommand = 465, kPreviewWhiteCommand = 466;

const QColor kBackground(250, 250, 250);
const QColor kGrey(192, 192, 192);
const QColor kLabelNormal(255, 255, 255);
const QColor kLabelLow(255, 255, 255);
const QColor kAlarm(255, 0, 0);

// Red sits in the low byte and blue in the third, the reverse of Qt's own packed colours: 0x0000FF
// gives pure red.
QColor FromColorRef(uint32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor LabelQColour(int shownLevel) {
    switch (InkLabelColour(shownLevel)) {
    case LabelColour::Normal:
        return kLabelNormal;
    case LabelColour::Low:
        return kLabelLow;
    default:
        return kAlarm;
    }
}

} // namespace

// The document and the settings are kept by reference and must outlive the view. Flags the host
// leaves null are pointed at the view's own atomics, so the timer code can read them without a
// null test.
CQuillonView::CQuillonView(CQuillonDoc& doc, const PrintParam& settings, PreviewViewHost host,
                           QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), settings_(settings), host_(std::move(host)) {
    setObjectName("View");
    if (!host_.inkLowFlag)
        host_.inkLowFlag = &ownInkLowFlag_;
    if (!host_.inkLowPauseStage)
        host_.inkLowPauseStage = &ownInkLowPauseStage_;
    // Both alarms may share noAlarm_, since the view only reads them and it stays 0.
    if (!host_.pressRollerAlarm)
        host_.pressRollerAlarm = &noAlarm_;
    if (!host_.waterFlowAlarm)
        host_.waterFlowAlarm = &noAlarm_;
    inkTimer_ = new QTimer(this);
    inkTimer_->setObjectName(QString("Timer%1").arg(kInkBlinkTimer));
    connect(inkTimer_, &QTimer::timeout, this, &CQuillonView::OnInkBlinkTimer);
    // Two seconds is only the first wait; afterwards each tick sets the interval of the next one.
    inkTimer_->start(2000);
    alarmTimer_ = new QTimer(this);
    alarmTimer_->setObjectName(QString("Timer%1").arg(kAlarmBlinkTimer));
    connect(alarmTimer_, &QTimer::timeout, this, &CQuillonView::OnAlarmBlinkTimer);
    alarmTimer_->start(2000);
    // Until this fires colourButton_ is null, which is how resizeEvent knows there is nothing to
    // place again yet.
    QTimer::singleShot(500, this, &CQuillonView::CreatePreviewButtons);
}

int CQuillonView::InkTimerInterval() const {
    return inkTimer_->interval();
}

int CQuillonView::AlarmTimerInterval() const {
    return alarmTimer_->interval();
}

// Only a changed picture goes back to the top left corner; other hints keep the scroll position as
// far as the new range allows.
void CQuillonView::OnUpdate(int hint) {
    if (hint == kHintPreviewChanged)
        horizontalScrollBar()->setValue(0), verticalScrollBar()->setValue(0);
    UpdateScrollRange();
    viewport()->update();
}

// The range is the part of the picture that does not fit: 1000 pixels in an 800 pixel viewport
// scroll from 0 to 200. A smaller picture, or none, gives 0 instead of a negative range.
void CQuillonView::UpdateScrollRange() {
    const QSize image = doc_.HasPreview() ? doc_.PreviewImage().size() : QSize(0, 0);
    horizontalScrollBar()->setRange(0, std::max(0, image.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, image.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

// The buttons are placed from the right and bottom edges, so a new size means new positions.
void CQuillonView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    if (colourButton_)
        OnRecreateButtons();
}

// Works from one set of bars for both the blinking and the pause decision, so the two agree about
// which inks are low.
void CQuillonView::OnInkBlinkTimer() {
    const auto bars = InkBars(settings_, doc_.InkLevels());
    inkBlink_ = InkBlinkStep(inkBlink_, bars);
    inkTimer_->start(inkBlink_.intervalMs);
    // the pause is decided here, never while painting: it shows a modal box
    const bool armed = InkPauseArmed(host_.shownStateText ? host_.shownStateText() : 0,
                                     settings_.MachineSettings.lackInkStopPrint, machine::PrintingSeconds,
                                     *host_.inkLowPauseStage);
    const InkPauseDecision decision = DecideInkPause(bars, armed);
    *host_.inkLowFlag = decision.inkLow ? 1 : 0;
    // A negative index means no pause. The stage is set before the box opens because the timer is
    // already running again: a tick during the box would otherwise arm with the old stage and
    // could pause a second time.
    if (decision.pauseBar >= 0) {
        *host_.inkLowPauseStage = 1;
        // The arming test reads this time, so after a pause it has to build up from zero again.
        machine::PrintingSeconds = 0.0;
        if (host_.pause)
            host_.pause();
        platform::ShowMessageBox("", bars[decision.pauseBar].name + res::LoadString(62302));
    }
    viewport()->update();
}

// Alarm flags are sampled here and not while painting, so a change in them shows at the next tick
// at the latest.
void CQuillonView::OnAlarmBlinkTimer() {
    alarmBlink_ = AlarmBlinkStep(alarmBlink_, *host_.pressRollerAlarm != 0, *host_.waterFlowAlarm != 0);
    alarmTimer_->start(alarmBlink_.intervalMs);
    viewport()->update();
}

// Can be called again at any time: existing buttons are kept and only get their text, place and
// state anew. The click signals are connected on creation alone, so one click is handled once.
void CQuillonView::CreatePreviewButtons() {
    const QRect client = viewport()->rect();
    const int r = client.right() + 1;
    const int b = client.bottom() + 1;
    if (!colourButton_) {
        colourButton_ = new QRadioButton(viewport());
        colourButton_->setObjectName("66001");
        connect(colourButton_, &QRadioButton::clicked, this, &CQuillonView::OnPreviewColour);
    }
    if (!whiteButton_) {
        whiteButton_ = new QRadioButton(viewport());
        whiteButton_->setObjectName("66002");
        connect(whiteButton_, &QRadioButton::clicked, this, &CQuillonView::OnPreviewWhite);
    }
    colourButton_->setText(ui::DialogText(res::kMainWindow, kPreviewColourCommand));
    whiteButton_->setText(ui::DialogText(res::kMainWindow, kPreviewWhiteCommand));
    // 70 pixels wide, or as wide as a longer label needs, with the right edge kept 20 pixels in
    const int width = std::max({70, colourButton_->sizeHint().width(), whiteButton_->sizeHint().width()});
    // In an 800 by 600 viewport with the least width of 70, the buttons start at x 710 and end at
    // 780, with their tops at 545 and 570.
    colourButton_->setGeometry(r - 20 - width, b - 55, width, 20);
    whiteButton_->setGeometry(r - 20 - width, b - 30, width, 20);
    // The state comes from the shared flag, so recreated buttons keep the chosen layer. setChecked
    // does not emit clicked, so no preview refresh is set off.
    colourButton_->setChecked(PreviewLayerFlag == 0);
    whiteButton_->setChecked(PreviewLayerFlag != 0);
    colourButton_->show();
    whiteButton_->show();
}

// The pointers must be null before the create call, which would otherwise go on using the deleted
// buttons.
void CQuillonView::OnRecreateButtons() {
    delete colourButton_;
    delete whiteButton_;
    colourButton_ = whiteButton_ = nullptr;
    CreatePreviewButtons();
}

// The flag changes before the host is called, so a preview loaded during the refresh already sees
// the new layer.
void CQuillonView::OnPreviewColour() {
    PreviewLayerFlag = 0;
    if (host_.refreshTaskPreview)
        host_.refreshTaskPreview();
}

void CQuillonView::OnPreviewWhite() {
    PreviewLayerFlag = 1;
    if (host_.refreshTaskPreview)
        host_.refreshTaskPreview();
}

// In a view of 800 by 600 the area is the lowest 49 rows, up to x 100 normally and up to x 500
// once the ink unit was seen.
bool CQuillonView::InkMenuArea(const QPoint& point) const {
    const bool pumpSeen = host_.inkUnitSeen && host_.inkUnitSeen();
    const int x0 = pumpSeen ? width() / 2 : 0;
    return point.x() <= x0 + 100 && point.y() > height() - 50;
}

void CQuillonView::mousePressEvent(QMouseEvent* event) {
    QAbstractScrollArea::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint(), event->globalPosition().toPoint());
}

// The menu lives on the stack; exec returns only after it closes, so the chosen action is handled
// while the menu still exists.
void CQuillonView::OnRButtonDown(const QPoint& point, const QPoint& globalPoint) {
    if (!InkMenuArea(point))
        return;
    QMenu menu(this);
    QAction* setup = menu.addAction(ui::ToQString(res::LoadString(0x10000 + 32880)));
    setup->setObjectName("32880");
    connect(setup, &QAction::triggered, this, &CQuillonView::OnInkPathSetup);
    menu.exec(globalPoint);
}

void CQuillonView::OnInkPathSetup() {
    if (host_.inkPathSetup)
        host_.inkPathSetup();
}

void CQuillonView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    OnDraw(painter);
}

// Uses the same drawing code as paintEvent on an off-screen image. The layer buttons are child
// widgets and do not appear in it.
QImage CQuillonView::Render() {
    QImage image(viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    OnDraw(painter);
    return image;
}

void CQuillonView::OnDraw(QPainter& painter) {
    const int w = viewport()->width();
    const int h = viewport()->height();
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Filled before the translation, so the background covers the viewport at any scroll position.
    painter.fillRect(QRect(0, 0, w, h), kBackground);
    painter.translate(-scroll);
    // The viewport in picture coordinates. Scrolled by 200, its left is 200, which the translation
    // brings back to screen x 0; the ink bars use it to stay put while the picture moves.
    const QRect visible(scroll, QSize(w, h));
    if (doc_.HasPreview()) {
        const QImage& image = doc_.PreviewImage();
        const PixelRect place = PreviewPlacement(image.width(), image.height(), w, h);
        painter.drawImage(place.left, place.top, image);
        const PixelRect done =
            ProgressHatch(place, doc_.PrintProgress(), settings_.MachineSettings.ForcePrintYDir,
                          settings_.SystemSettings.PreviewDir);
        painter.setBrush(QBrush(QColor(128, 128, 128), Qt::DiagCrossPattern));
        painter.drawRect(QRect(QPoint(done.left, done.top), QPoint(done.right, done.bottom)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(kGrey);
        painter.drawRect(
            QRect(QPoint(place.left + 3, place.top + 3), QPoint(place.right - 8, place.bottom - 8)));
    } else if (!doc_.ErrorText().empty()) {
        painter.setPen(Qt::black);
        const QString text = ui::ToQString(doc_.ErrorText());
        painter.drawText(w / 2 - painter.fontMetrics().horizontalAdvance(text) / 2, h / 2, text);
    }
    DrawInkBars(painter, visible);
    // This red pen serves all three alarm texts below; phase 1 is the visible half of a blink.
    painter.setPen(kAlarm);
    if (alarmBlink_.pressRollerPhase == 1)
        painter.drawText(w - 100, h - 20, "Press roller alarm!");
    if (alarmBlink_.waterFlowPhase == 1)
        painter.drawText(w - 100, h - 40, "Water flow alarm!");
    const std::string alarm = host_.inkAlarmText ? host_.inkAlarmText() : std::string();
    // A text of one character counts as no alarm.
    if (alarm.size() > 1)
        painter.drawText(w - w / 2, h - 20, ui::ToQString(alarm));
}

void CQuillonView::DrawInkBars(QPainter& painter, const QRect& visible) {
    const auto bars = InkBars(settings_, doc_.InkLevels());
    if (bars.empty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    // The width is kept between paints and only grows, so the two-letter labels fit the font in
    // use.
    barWidth_ = std::max({barWidth_, metrics.horizontalAdvance("LC"), metrics.horizontalAdvance("LM")});
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // With the starting width of 20 and gap of 6, the bars begin 6, 32 and 58 pixels from the
        // visible left edge.
        const int left = visible.left() + barGap_ + static_cast<int>(i) * (barWidth_ + barGap_);
        const QRect bar(QPoint(left, visible.bottom() + 1 - barHeight_ - barGap_),
                        QPoint(left + barWidth_, visible.bottom() + 1 - barGap_));
        const int level = ShownInkLevel(bars[i].level);
        // The fill grows from the bottom. The bar is 41 pixels high, so level 50 starts 20 pixels
        // down and level 100 at the top; level 0 starts just below the bar and leaves the
        // rectangle empty.
        const int top = bar.top() + static_cast<int>((1.0 - level / 100.0) * bar.height());
        painter.fillRect(QRect(QPoint(bar.left(), top), bar.bottomRight()),
                         FromColorRef(GetInkDisplayColor(bars[i].name)));
        painter.setPen(kGrey);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar.adjusted(-1, -1, 1, 1));
        if (inkBlink_.labelVisible[i] == 1) {
            painter.setPen(LabelQColour(level));
            const QString label = ui::ToQString(InkLabel(bars[i]));
            painter.drawText(bar.center().x() - metrics.horizontalAdvance(label) / 2, bar.bottom() + 1,
                             label);
        }
    }
    // The tank text shows in phase 0, unlike the alarm texts, which show in phase 1.
    if (inkBlink_.tankLowOn == 1 && inkBlink_.tankLowPhase == 0) {
        painter.setPen(kAlarm);
        painter.drawText(visible.left() + barGap_, visible.bottom() + 1 - barHeight_ - barGap_ - 15,
                         ui::ToQString(res::LoadString(4193)));
    }
}

} // namespace app
