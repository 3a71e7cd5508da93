#pragma once

// The About box: the program's name and version, and the firmware version of every control board,
// asked from the boards when the box opens.

#include <QDialog>

namespace app {

class CMainFrame;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(CMainFrame* frame);

private:
    void OnInitDialog();
    CMainFrame* frame_;
};

} // namespace app
