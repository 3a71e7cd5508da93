/*
 * Gets paths for opening and saving files, from an installed handler if there is one and otherwise
 * from the Qt file dialog. One mutex guards the three handlers: a setter replaces its handler
 * under the lock, and a getter copies it under the lock and calls the copy afterwards. On the
 * dialog path, filters go through NameFilterOf first, and a cancel comes back as no value.
 */
#include "ui/filedialog.h"

#include "ui/text.h"

#include <QFileDialog>
#include <QFileInfo>

#include <mutex>

namespace ui {

namespace {

std::mutex handlerMutex;
OpenFileHandler installedOpenFileHandler;
OpenFilesHandler installedFilesHandler;
SaveFileHandler installedSaveHandler;

} // namespace

QString NameFilterOf(const FileFilter& filter) {
    // the filter's own description names the pattern, as the system writes it ("Bin Files(*.bin)")
    const QString pattern = ToQString(filter.pattern);
    // replace works in place, so it runs on a copy: the unchanged pattern is still needed to
    // search the description.
    const QString words = QString(pattern).replace(';', ' ');
    QString description = ToQString(filter.description);
    if (description.contains(pattern))
        return description.replace(pattern, words);
    // A description that lacks the pattern gets it appended: "Bin Files" with "*.bin;*.dat"
    // becomes "Bin Files (*.bin *.dat)".
    return description + " (" + words + ")";
}

void SetOpenFileHandler(OpenFileHandler handler) {
    std::lock_guard lock(handlerMutex);
    installedOpenFileHandler = std::move(handler);
}

std::optional<std::string> GetOpenFileName(QWidget* parent, FileFilter filter, std::string_view initialPath) {
    // The lock covers only the copying. std::mutex is not recursive, so a handler that called one
    // of the setters while the lock was held would lock it twice.
    OpenFileHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = installedOpenFileHandler;
    }
    if (handler)
        return handler(filter);
    QString chosen =
        QFileDialog::getOpenFileName(parent, QString(), ToQString(initialPath), NameFilterOf(filter));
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
        texts << NameFilterOf(filter);
    // Qt reads ";;" as the break between two filters, while the patterns within one filter are
    // split by spaces.
    const QStringList chosen =
        QFileDialog::getOpenFileNames(parent, QString(), ToQString(folder), texts.join(";;"));
    if (chosen.isEmpty())
        return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& path : chosen)
        paths.push_back(path.toStdString());
    return paths;
}

void SetSaveFileHandler(SaveFileHandler handler) {
    std::lock_guard lock(handlerMutex);
    installedSaveHandler = std::move(handler);
}

std::optional<std::string> GetSaveFileName(QWidget* parent, FileFilter filter, std::string_view defaultSuffix,
                                           std::string_view initialPath) {
    SaveFileHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = installedSaveHandler;
    }
    // The handler sees the filter alone, and its path is returned as given: no default suffix is
    // added to it.
    if (handler)
        return handler(filter);
    // The static calls used for opening have no parameter for a default suffix, so saving builds
    // the dialog as an object.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(NameFilterOf(filter));
    dialog.setDefaultSuffix(ToQString(defaultSuffix));
    if (const QString initial = ToQString(initialPath); !initial.isEmpty()) {
        // A folder only sets where the dialog starts; any other path is also proposed as the file
        // name.
        if (QFileInfo(initial).isDir())
            dialog.setDirectory(initial);
        else
            dialog.selectFile(initial); // a name alone is proposed in the current folder
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace ui
