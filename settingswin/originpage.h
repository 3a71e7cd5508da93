#pragma once

// Page 3 of the Setup sheet, "原点设置" (`CPrintSettingOrigin`, 31): where printing starts, from the
// carriage origin typed in or read from the machine, or from the media the machine measures; the image
// placement, red-dot and locating-pin use, and the dialogs of corrections, red dot, locating pins, dual
// origin, media width and reverse-print offset. The rules are settings::originpage's.

#include "settings/originpage.h"
#include "settingswin/setupsheet.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace settingswin {

class CPrintSettingOrigin : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr int IDD = 31;
    explicit CPrintSettingOrigin(machine::FrameLink& frame);

    // The settings into the page (the general page calls it after a printer change, after
    // ClearOriginTypeList).
    void LoadFromParams();
    // Checks everything first, then stores it; false (with text 209) stores nothing.
    bool StoreToParams();
    void ClearOriginTypeList();

    const settings::OriginPageValues& Values() const { return values_; }
    // The hooks of the board commands; tests shorten the waits or replace the replies here.
    settings::OriginBoardHooks& BoardHooks() { return hooks_; }

    // Runs the page's dialogs modally; tests answer them here.
    std::function<int(QDialog&)> runDialog = [](QDialog& dialog) { return dialog.exec(); };

    // The handlers, as their controls run them.
    void OnMeasure();
    void OnGetX();
    void OnGetY();
    void OnSkewCheck();
    void OnCorrection(int slot);
    void OnPinsClicked();
    void OnRedDotCalibration();
    void OnLocatPinsOrigin();
    void OnMultiOrigin();
    void OnEdgeSetting();
    void OnReverseOffset();

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override { OnApply(); }
    void OnCancel() override {}

private:
    void Build();
    // Members to controls, and controls to members (false, with the framework's message, on a bad value).
    void Show();
    bool Read();
    void ApplyStates();

    settings::OriginPageValues values_;
    settings::OriginBoardHooks hooks_;
    QComboBox* type_ = nullptr;
    QComboBox* count_ = nullptr;
    QComboBox* placement_ = nullptr;
    std::array<QLineEdit*, settings::kMediaSlots> positions_{};
    std::array<QLineEdit*, settings::kMediaSlots> widths_{};
    std::array<QLabel*, settings::kMediaSlots> links_{};
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QLineEdit* rightMargin_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLabel* xMinimum_ = nullptr;
    QLabel* yMinimum_ = nullptr;
    QCheckBox* originX_ = nullptr;
    QCheckBox* originY_ = nullptr;
    QCheckBox* mediaLimit_ = nullptr;
    QCheckBox* redDot_ = nullptr;
    QCheckBox* pins_ = nullptr;
};

// The correction of one media slot (`CMeasureAdjust`, 979); the slot is settings::CorrectionSlot.
class CMeasureAdjust : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 979;
    explicit CMeasureAdjust(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOkButton();

private:
    QLineEdit* left_ = nullptr;
    QLineEdit* right_ = nullptr;
    int leftValue_ = 0;
    int rightValue_ = 0;
};

// The Y offset of reverse printing (`CDlgReverseYOffset`, 1028).
class CDlgReverseYOffset : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1028;
    explicit CDlgReverseYOffset(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOkButton();

private:
    QLineEdit* offset_ = nullptr;
    double value_ = 0;
};

} // namespace settingswin
