#pragma once

// Controls are found by their identifiers: a window gives each control the number the dialog template
// gives it as its object name, so tests and the window itself find it the same way.

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace ui {

// The identifiers of the templates' OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline QString ControlName(int id) {
    return QString::number(id);
}

template <typename W> W* SetControlId(W* widget, int id) {
    widget->setObjectName(ControlName(id));
    return widget;
}

// The control of `window` with identifier `id`, or null.
template <typename W> W* FindControl(const QWidget* window, int id) {
    return window->findChild<W*>(ControlName(id));
}

namespace detail {

// The window texts mark a link with a bare "<a>", which the label takes for no link at all: the click is
// reported here instead, and the text is drawn as a link.
class BareLinkClicks : public QObject {
public:
    explicit BareLinkClicks(QLabel* label) : QObject(label), label_(label) {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet("QLabel { color: palette(link); }");
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::MouseButtonRelease && label_->isEnabled()) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && label_->rect().contains(mouse->position().toPoint()))
                emit label_->linkActivated(QString());
        }
        return false;
    }

private:
    QLabel* label_;
};

} // namespace detail

// A link control: `text` marks the link ("<a>高级</a>"); a click emits the label's linkActivated.
inline QLabel* MakeLinkLabel(const QString& text, int id, QWidget* parent) {
    auto* link = SetControlId(new QLabel(text, parent), id);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setOpenExternalLinks(false);
    if (!text.contains("href"))
        new detail::BareLinkClicks(link);
    return link;
}

} // namespace ui
