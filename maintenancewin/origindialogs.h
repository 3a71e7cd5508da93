#pragma once

// The origin page's maintenance dialogs: dual origin (`CDlgMultiOriginSetup`, 1016), locating-pin origin
// (`CLocatPinsOrigin`, 1003) and media width (`CEdgeSetting`, 22). Built and shown at construction; OK
// stores through maintenance::origindialogs and closes.

#include "maintenance/origindialogs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

class CDlgMultiOriginSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1016;
    // `pinMode`: the page's box 1521; `pageX`, `pageY`: the page's carriage-origin fields.
    CDlgMultiOriginSetup(machine::FrameLink& frame, bool pinMode, float pageX, float pageY,
                         QWidget* parent = nullptr);

    void OnInitDialog();
    void OnCheckInUse();
    void OnOkButton();
    // Origin 1 as OK left it, for the page.
    float Origin1X() const { return values_.x1; }
    float Origin1Y() const { return values_.y1; }

private:
    bool Read();
    void Show();

    machine::FrameLink& frame_;
    bool pinMode_;
    maintenance::DualOriginValues values_;
    QCheckBox* inUse_ = nullptr;
    QCheckBox* zInUse_ = nullptr;
    QLineEdit* x1_ = nullptr;
    QLineEdit* y1_ = nullptr;
    QLineEdit* z1_ = nullptr;
    QLineEdit* x2_ = nullptr;
    QLineEdit* y2_ = nullptr;
    QLineEdit* z2_ = nullptr;
    QLineEdit* park_ = nullptr;
};

class CLocatPinsOrigin : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1003;
    explicit CLocatPinsOrigin(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOkButton();

private:
    maintenance::LocatPinsValues values_;
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
};

class CEdgeSetting : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 22;
    explicit CEdgeSetting(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnStandard();
    void OnCustom();
    void OnOkButton();

private:
    maintenance::EdgeValues values_;
    QCheckBox* mediaLimit_ = nullptr;
    QCheckBox* slope_ = nullptr;
    QCheckBox* typeset_ = nullptr;
    QCheckBox* autoEdge_ = nullptr;
    QLineEdit* edgeRefuse_ = nullptr;
    QComboBox* overWidth_ = nullptr;
    QLineEdit* slopeRefuse_ = nullptr;
    QLineEdit* slopeLength_ = nullptr;
    QLineEdit* margin_ = nullptr;
    QRadioButton* standard_ = nullptr;
    QRadioButton* custom_ = nullptr;
    QComboBox* alignment_ = nullptr;
};

} // namespace maintenancewin
