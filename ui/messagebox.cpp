#include "ui/messagebox.h"

#include "ui/observe.h"
#include "ui/text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace ui {

namespace {

QMessageBox::StandardButtons ButtonsOf(platform::MessageButtons buttons) {
    switch (buttons) {
    case platform::MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case platform::MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

platform::MessageAnswer AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return platform::MessageAnswer::Yes;
    case QMessageBox::No:
        return platform::MessageAnswer::No;
    case QMessageBox::Cancel:
        return platform::MessageAnswer::Cancel;
    default:
        return platform::MessageAnswer::Ok;
    }
}

platform::MessageAnswer ShowOnGuiThread(QWidget* parent, const QString& caption, const QString& text,
                                        platform::MessageButtons buttons) {
    // a message without a caption carries the application's title, as the system's own boxes do
    QMessageBox box(buttons == platform::MessageButtons::Ok ? QMessageBox::Information
                                                            : QMessageBox::Question,
                    caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                    ButtonsOf(buttons), parent);
    box.setObjectName("SystemMessageBox");
    Observe("box", box.windowTitle() + ": " + text);
    const platform::MessageAnswer answer = AnswerOf(box.exec());
    static const char* const names[] = {"Ok", "Cancel", "Yes", "No"};
    Observe("answer", names[static_cast<int>(answer)]);
    return answer;
}

} // namespace

platform::MessageAnswer MessageBox(std::string_view text, std::string_view caption,
                                   platform::MessageButtons buttons) {
    return platform::ShowMessageBox(caption, text, buttons);
}

void InstallMessageBoxes(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    platform::SetMessageBoxHandler(
        [owner](std::string_view caption, std::string_view text, platform::MessageButtons buttons) {
            QString c = ToQString(caption);
            QString t = ToQString(text);
            auto* app = QCoreApplication::instance();
            if (!app)
                return platform::MessageAnswer::Cancel;
            if (QThread::currentThread() == app->thread())
                return ShowOnGuiThread(owner.data(), c, t, buttons);
            platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
            QMetaObject::invokeMethod(
                app, [&] { answer = ShowOnGuiThread(owner.data(), c, t, buttons); },
                Qt::BlockingQueuedConnection);
            return answer;
        });
}

} // namespace ui
