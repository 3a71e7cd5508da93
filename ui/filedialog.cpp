#include "ui/filedialog.h"

#include "ui/text.h"

#include <QFileDialog>

#include <mutex>

namespace ui {

namespace {

std::mutex handlerMutex;
OpenFileHandler installedHandler;

} // namespace

void SetOpenFileHandler(OpenFileHandler handler) {
    std::lock_guard lock(handlerMutex);
    installedHandler = std::move(handler);
}

std::optional<std::string> GetOpenFileName(QWidget* parent, FileFilter filter, std::string_view initialPath) {
    OpenFileHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = installedHandler;
    }
    if (handler)
        return handler(filter);
    // the filter's own description names the pattern, as the system writes it ("Bin Files(*.bin)")
    QString description = ToQString(filter.description);
    if (!description.contains(ToQString(filter.pattern)))
        description += " (" + ToQString(filter.pattern) + ")";
    QString chosen = QFileDialog::getOpenFileName(parent, QString(), ToQString(initialPath), description);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

} // namespace ui
