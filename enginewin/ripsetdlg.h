#pragma once

// The raster-stream settings dialog: before a streamed job prints, the operator confirms its print mode,
// speed and direction. The main window creates it once (modeless), shows it for every stream, fills the
// texts and selections and then polls RipSetResult.

#include "tasks/ripfileheader.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
struct PrintParam;

namespace enginewin {

// The answer: 1 confirmed, 0 cancelled; the main window sets -1 once it has acted on it. The three
// choices are indexes into PrintTypeDisplayList, SpeedDisplayList and DirectionList (-1: none). Used on
// the user-interface thread only.
inline std::int32_t RipSetResult = -1;
inline std::int32_t RipSetPrintMode = -1;
inline std::int32_t RipSetSpeed = -1;
inline std::int32_t RipSetDirection = -1;

class CRipSetDlg : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDD = 988,
        IDOK = 1,
        IDCANCEL = 2,
        IDC_SIZE = 1568,
        IDC_RESOLUTION = 1076,
        IDC_COLORS = 1220,
        IDC_PRINT_MODE = 1170,
        IDC_SPEED = 1337,
        IDC_DIRECTION = 848,
    };

    // `headerCopy` is the main window's copy of the stream's header; both outlive the dialog.
    CRipSetDlg(const PrintParam& param, const RipFileHeader& headerCopy, QWidget* parent = nullptr);

    // Fills the size from the header copy and the three lists; true.
    bool OnInitDialog();
    void accept() override; // OK
    void reject() override; // Cancel, Escape and the close box

    QComboBox* m_cbPrintMode = nullptr;
    QComboBox* m_cbSpeed = nullptr;
    QLineEdit* m_edResolution = nullptr;
    QString m_strPrintMode;
    QLineEdit* m_edSize = nullptr;
    QString m_strSize;
    QComboBox* m_cbDirection = nullptr;
    QLineEdit* m_edColors = nullptr;

private:
    const PrintParam& param_;
    const RipFileHeader& header_;
};

} // namespace enginewin
