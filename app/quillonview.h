#pragma once

// The preview view in the frame's centre: the selected task's picture with the print progress hatched
// over it, the ink-level bars with their blinking labels, the alarm texts and the two buttons that
// switch the previews between the colour picture and the white layer.

#include "app/previewrules.h"

#include <QAbstractScrollArea>

#include <atomic>
#include <functional>

class QRadioButton;
class QTimer;
struct PrintParam;

namespace app {

class CQuillonDoc;

// What the view asks of the frame and the machine; unset entries read 0 or do nothing.
struct PreviewViewHost {
    std::function<int()> shownStateText;
    // Pauses the print (the frame's Pause command).
    std::function<void()> pause;
    // The task list shows the selected task's preview again.
    std::function<void()> refreshTaskPreview;
    std::function<void()> inkPathSetup;
    // The ink alarm status's text and whether its pump alarm or ink unit was seen.
    std::function<std::string()> inkAlarmText;
    std::function<bool()> inkUnitSeen;
    // The process-wide ink flags the machine commands read; the view's own when not given.
    std::atomic<int32_t>* inkLowFlag = nullptr;
    std::atomic<int32_t>* inkLowPauseStage = nullptr;
    std::atomic<int32_t>* pressRollerAlarm = nullptr;
    std::atomic<int32_t>* waterFlowAlarm = nullptr;
};

class CQuillonView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kInkBlinkTimer = 1234;
    static constexpr int kAlarmBlinkTimer = 1237;

    CQuillonView(CQuillonDoc& doc, const PrintParam& settings, PreviewViewHost host,
                 QWidget* parent = nullptr);

    void OnUpdate(int hint);
    // The timers' work, callable by tests.
    void OnInkBlinkTimer();
    void OnAlarmBlinkTimer();
    void CreatePreviewButtons();
    void OnRecreateButtons();
    void OnPreviewColour();
    void OnPreviewWhite();
    // Whether a right click at the point opens the ink path menu.
    bool InkMenuArea(const QPoint& point) const;
    void OnRButtonDown(const QPoint& point, const QPoint& globalPoint);
    void OnInkPathSetup();

    const InkBlink& InkBlinkState() const { return inkBlink_; }
    const AlarmBlink& AlarmBlinkState() const { return alarmBlink_; }
    int InkTimerInterval() const;
    int AlarmTimerInterval() const;
    // The picture of the whole view as the last paint left it.
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnDraw(QPainter& painter);
    void DrawInkBars(QPainter& painter, const QRect& visible);
    void UpdateScrollRange();

    CQuillonDoc& doc_;
    const PrintParam& settings_;
    PreviewViewHost host_;
    std::atomic<int32_t> ownInkLowFlag_{0};
    std::atomic<int32_t> ownInkLowPauseStage_{0};
    std::atomic<int32_t> noAlarm_{0};
    InkBlink inkBlink_;
    AlarmBlink alarmBlink_;
    int barWidth_ = 20;
    int barHeight_ = 40;
    int barGap_ = 6;
    QTimer* inkTimer_ = nullptr;
    QTimer* alarmTimer_ = nullptr;
    QRadioButton* colourButton_ = nullptr;
    QRadioButton* whiteButton_ = nullptr;
};

} // namespace app
