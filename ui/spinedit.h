#pragma once

// An edit with a spin of its own, as the dialog templates pair them: each press of the spin's arrows
// (or Up and Down in the edit) steps the integer in the edit by one (or a set step) within the spin's
// range and is reported. A value typed outside the range is left as typed; the next step starts from the
// nearer bound. A dialog whose spin means something else (a step of a real value) takes the step over:
//
//   auto* cell = new ui::SpinEdit(1135, 1136, panel);   // edit 1135, spin 1136
//   cell->SetRange(-100, 100);
//   connect(cell, &ui::SpinEdit::Stepped, this, [this] { EnableApply(); });
//
//   fine->SetStepHandler([this](int delta) { StepFineValue(delta); }); // the edit holds millimetres
//
// The edit and the spin are found by their identifiers (ui::FindControl) and are enabled one by one,
// as the templates' controls are.

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace ui {

// The two arrows of a spin; its object name is the spin's identifier.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    SpinButton(int spinId, QWidget* parent);
    QToolButton* Up() const { return up_; }
    QToolButton* Down() const { return down_; }

signals:
    // +1 for the up arrow, -1 for the down arrow; auto-repeated while an arrow is held.
    void Pressed(int delta);

private:
    QToolButton* up_;
    QToolButton* down_;
};

class SpinEdit : public QWidget {
    Q_OBJECT
public:
    SpinEdit(int editId, int spinId, QWidget* parent);

    QLineEdit* Edit() const { return edit_; }
    SpinButton* Spin() const { return spin_; }

    // The spin's range (0 to 100 until set); the up arrow increases the value.
    void SetRange(int low, int high);
    int Low() const { return low_; }
    int High() const { return high_; }
    // How far one press moves the value (1 until set).
    void SetStep(int step) { step_ = step; }
    // Replaces the spin's own step; the handler gets +1 or -1.
    void SetStepHandler(std::function<void(int delta)> handler);

    // One press of the spin: +1 up, -1 down.
    void Step(int delta);

signals:
    // After every press of the spin, at a bound too, and whether the step was the spin's own or the
    // handler's.
    void Stepped(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    SpinButton* spin_;
    int low_ = 0;
    int high_ = 100;
    int position_ = 0; // the last value the spin set: where a step starts when the text is no number
    int step_ = 1;
    std::function<void(int)> stepHandler_;
};

} // namespace ui
