/*
 * Joins a line edit with two arrow buttons so that presses step the integer in the edit. An
 * arrow's click becomes a signed Pressed, which is connected to Step, and the Up and Down keys
 * reach the same Step through an event filter on the edit. Step hands the sign to an installed
 * handler or else computes and writes the number itself, and in both cases then emits Stepped.
 */
#include "ui/spinedit.h"

#include "ui/controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

QToolButton* Arrow(Qt::ArrowType type, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(type);
    button->setAutoRepeat(true);
    // Clicking an arrow leaves the focus where it is, so the edit keeps it between steps.
    button->setFocusPolicy(Qt::NoFocus);
    // two half-height arrows beside the edit, as small as the edit is high
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    button->setFixedWidth(14);
    button->setIconSize(QSize(7, 7));
    return button;
}

} // namespace

SpinButton::SpinButton(int spinId, QWidget* parent)
    : QWidget(parent), up_(Arrow(Qt::UpArrow, "up", this)), down_(Arrow(Qt::DownArrow, "down", this)) {
    SetControlId(this, spinId);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { emit Pressed(1); });
    connect(down_, &QToolButton::clicked, this, [this] { emit Pressed(-1); });
}

SpinEdit::SpinEdit(int editId, int spinId, QWidget* parent)
    : QWidget(parent), edit_(SetControlId(new QLineEdit(this), editId)), spin_(new SpinButton(spinId, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addWidget(spin_);
    setFixedHeight(edit_->sizeHint().height());
    edit_->installEventFilter(this);
    connect(spin_, &SpinButton::Pressed, this, &SpinEdit::Step);
}

// Bounds given in reverse are swapped, because std::clamp needs the lower one first. Only the
// remembered position is clamped; the edit's text stays untouched until a step.
void SpinEdit::SetRange(int low, int high) {
    low_ = std::min(low, high);
    high_ = std::max(low, high);
    position_ = std::clamp(position_, low_, high_);
}

void SpinEdit::SetStepHandler(std::function<void(int delta)> handler) {
    stepHandler_ = std::move(handler);
}

void SpinEdit::Step(int delta) {
    if (stepHandler_) {
        stepHandler_(delta);
    } else {
        bool isNumber = false;
        const int typed = edit_->text().trimmed().toInt(&isNumber);
        // With the range 0 to 100 and a step of 1, a typed 250 starts from 100: up stays at 100,
        // down gives 99. Empty text or a number too large for an int fails to parse and starts
        // from position_.
        const int from = isNumber ? std::clamp(typed, low_, high_) : position_;
        position_ = std::clamp(from + delta * step_, low_, high_);
        const QString text = QString::number(position_);
        // Setting equal text would still move the cursor and clear the selection and undo history.
        if (edit_->text() != text)
            edit_->setText(text);
    }
    emit Stepped(delta);
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down in the edit press the spin, while the spin can be pressed
    if (watched == edit_ && event->type() == QEvent::KeyPress && spin_->isEnabled() && !edit_->isReadOnly()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
