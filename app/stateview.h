#pragma once

// The status panel: the machine's state text, a red prompt line for 1.5 s, and after a board alarm the
// description of the newest device message. A right click offers the information list. Below the
// prompt it shows a print's progress (pass, percent, time left) and, while an operation runs, what stops
// it, so that both can be read at a glance.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;
class QTimer;

namespace app {

class CStateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPromptMs = 1500;
    static constexpr int kInfoListCommand = 32969;

    explicit CStateView(QWidget* parent = nullptr);
    ~CStateView() override;

    // Called on the user-interface thread (the frame's status sink hands the texts over).
    void SetStateText(std::uint16_t id, const QString& text);
    void ShowPrompt(const QString& text);
    std::uint16_t StateTextId() const { return stateTextId_; }
    QString StateText() const { return stateText_; }
    QString Prompt() const { return prompt_; }

    // The printing job's pass of its passes and the seconds left (-1 until known); cleared when no job
    // prints.
    void SetPassProgress(int pass, int totalPasses, long long secondsLeft);
    void ClearPassProgress();
    // The lines the pane shows for it, empty without a job.
    QString ProgressText() const;
    QString TimeLeftText() const;
    // A running operation (a loop or layered print; may be empty) and what stops what runs now.
    void SetRunningHint(const QString& operation, const QString& hint);
    QString Operation() const { return operation_; }
    QString Hint() const { return hint_; }

    // WM_BOARD_PACKET: the panel owns the copy and drops it.
    void OnBoardPacket(std::vector<std::uint8_t> bytes);
    // WM_INFO_ADDED.
    void OnInfoAdded();
    void OnInfoList();
    // The panel's first update: it becomes the device message list's panel window.
    void OnInitialUpdate();
    void OnDraw(QPainter& painter);
    void DrawProgressAndHint(QPainter& painter, int width, int top);
    void OnRButtonDown(const QPoint& globalPoint);
    void ClearPromptTimerProc();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString stateText_;
    std::uint16_t stateTextId_ = 0;
    QString prompt_;
    QTimer* promptTimer_ = nullptr;
    int pass_ = 0, totalPasses_ = 0;
    long long secondsLeft_ = -1;
    QString operation_, hint_;
};

} // namespace app
