/*
 * Checks how ui::NameFilterOf turns a description and its semicolon-separated patterns into a Qt
 * name filter, first as plain text and then in a real QFileDialog over a temporary folder.
 */
#include "ui/filedialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Patterns already in the description have their semicolons turned into spaces. A description
// without them, such as "Pictures", gets them appended in parentheses.
TEST(FileDialogFilter, PatternsApartBySemicolonsBecomeWordsOfTheSystemsDescription) {
    const struct {
        ui::FileFilter filter;
        const char* taken;
    } cases[] = {
        {{"Rip Files(*.prn;*.prt)", "*.prn;*.prt"}, "Rip Files(*.prn *.prt)"},
        {{"Bin Files(*.bin)", "*.bin"}, "Bin Files(*.bin)"},
        {{"All Files(*.*)", "*.*"}, "All Files(*.*)"},
        {{"Pictures", "*.png;*.jpg"}, "Pictures (*.png *.jpg)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::NameFilterOf(c.filter).toStdString(), c.taken);
}

// The dialog an operator gets lists the raster files of a folder under the raster files' filter.
TEST(FileDialogFilter, TheDialogListsEveryFileTheFilterNames) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"label.prn", "banner.prt", "notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, QString(), folder.path(),
                       ui::NameFilterOf({"Rip Files(*.prn;*.prt)", "*.prn;*.prt"}));
    // Qt's own dialog is built from widgets, so the file list can be found as a child; a native
    // one would offer no such view.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    std::set<std::string> listed;
    const QDeadlineTimer deadline(10000);
    // the folder is read in the background: wait until both raster files are listed
    while (listed.size() < 2 && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Starting afresh each round drops names that an earlier state of the view listed.
        listed.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            listed.insert(view->model()->index(row, 0, root).data().toString().toStdString());
    }
    // If the deadline passed, this comparison fails instead of the loop hanging. It also shows
    // that notes.txt is filtered out.
    EXPECT_EQ(listed, (std::set<std::string>{"label.prn", "banner.prt"}));
}

} // namespace
