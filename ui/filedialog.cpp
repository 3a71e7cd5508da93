#include "ui/filedialog.h"

#include "ui/text.h"

#include <QFileDialog>

#include <mutex>

namespace ui {

namespace {

std::mutex handlerMutex;
OpenFileHandler installedHandler;
OpenFilesHandler installedFilesHandler;

QString FilterText(const FileFilter& filter) {
    // the filter's own description names the pattern, as the system writes it ("Bin Files(*.bin)")
    QString description = ToQString(filter.description);
    if (!description.contains(ToQString(filter.pattern)))
        description += " (" + ToQString(filter.pattern) + ")";
    return description;
}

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
    QString chosen =
        QFileDialog::getOpenFileName(parent, QString(), ToQString(initialPath), FilterText(filter));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

void SetOpenFilesHandler(OpenFilesHandler handler) {
    std::lock_guard lock(handlerMutex);
    installedFilesHandler = std::move(handler);
}

std::optional<std::vector<std::string>>
GetOpenFileNames(QWidget* parent, const std::vector<FileFilter>& filters, std::string_view folder) {
    OpenFilesHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = installedFilesHandler;
    }
    if (handler)
        return handler(filters, folder);
    QStringList texts;
    for (const auto& filter : filters)
        texts << FilterText(filter);
    const QStringList chosen =
        QFileDialog::getOpenFileNames(parent, QString(), ToQString(folder), texts.join(";;"));
    if (chosen.isEmpty())
        return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& path : chosen)
        paths.push_back(path.toStdString());
    return paths;
}

} // namespace ui
