#pragma once

// A press-and-hold button: besides behaving as a push button it tells its parent window when a mouse
// button goes down and when it comes up, so the parent can start a move on the press and stop it on the
// release. The notices are posted (they arrive after the button has handled the event).

#include <QPushButton>

#include <functional>

namespace ui {

class CUpDownBtn : public QPushButton {
    Q_OBJECT
public:
    // The notices' message numbers.
    static constexpr int kLeftDown = 0x0201;
    static constexpr int kLeftUp = 0x0202;
    static constexpr int kRightDown = 0x0204;
    static constexpr int kRightUp = 0x0205;

    // `controlId` becomes the object name and is carried by every notice.
    CUpDownBtn(int controlId, const QString& text, QWidget* parent);
    ~CUpDownBtn() override;

    int ControlId() const { return controlId_; }

signals:
    // Posted to the parent: the message number, the button's control identifier, 0.
    void Notify(int message, int controlId, int argument);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Post(int message);
    int controlId_;
};

// The press-and-hold buttons of a dialog. A button's press starts its move; `stop` gets the id of the
// button released, of the button held when the hold ends without a release reaching it (the focus taken,
// the window hidden or deactivated, the dialog closing), or 0 for a left-button release over the dialog
// itself. It goes with the dialog.
class HoldButtons : public QObject {
public:
    HoldButtons(QWidget* dialog, std::function<void(int controlId)> start,
                std::function<void(int controlId)> stop);

    void Add(CUpDownBtn* button);
    // The dialog closes: a held button's move stops.
    void Close();
    int Held() const { return held_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Stop(int controlId);

    QWidget* dialog_;
    std::function<void(int)> start_;
    std::function<void(int)> stop_;
    int held_ = 0; // the id of the button held, 0 while none is
};

} // namespace ui
