/*
 * Sets Qt's application names and installs the message boxes before the dialog is constructed,
 * because its constructor may already show a message.
 */
#include "cardtool/cardwrightapp.h"

#include "cardtool/cardwrightdlg.h"
#include "ui/messagebox.h"

#include <QApplication>

namespace cardtool {

bool CCardwrightApp::InitInstance() {
    QCoreApplication::setOrganizationName("应用程序向导生成的本地应用程序");
    QCoreApplication::setApplicationName("Cardwright");
    QApplication::setApplicationDisplayName("Cardwright");
    ui::InstallMessageBoxes(nullptr);
    CCardwrightDlg dialog;
    dialog.exec();
    return false;
}

} // namespace cardtool
