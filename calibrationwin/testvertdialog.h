#pragma once

// The head vertical test dialog 276 "喷头垂直测试": prints the vertical correction pattern and the head
// arrangement check, and edits one vertical offset per colour row, written to every head of the row. It
// runs modally over the main frame:
//
//   calibrationwin::CTestVertDlg(frame, tests, parent).exec();

#include "calibration/verttest.h"

#include <QDialog>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
struct PrintParam;

namespace calibration {
class TestPrintStarter;
}
namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
class SpinEdit;
} // namespace ui

namespace calibrationwin {

class CTestVertDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 276,
        IDC_RESOLUTION = 1138,
        IDC_SPEED = 1134,
        IDC_PRINT = 32827,
        IDC_EFFECT = 32823,
        IDC_CHECK = 32824,
        IDC_APPLY = 32826,
    };
    // Edit, spin and label of each slot K, C, M, Y, LC, LM, W, O (0: the template's label has no id).
    static constexpr std::array<std::array<int, 3>, calibration::kVertSlots> kSlotControls = {
        {{558, 481, 0},
         {360, 732, 0},
         {667, 304, 0},
         {1289, 313, 0},
         {1290, 1292, 1295},
         {1291, 791, 1296},
         {1525, 1137, 1526},
         {1528, 1139, 1527}}};

    CTestVertDlg(machine::FrameLink& frame, calibration::TestPrintStarter& tests, QWidget* parent);
    ~CTestVertDlg() override;

    // The offsets of the eight slots, and the per-head working array.
    std::array<int, calibration::kVertSlots> Offsets{};
    std::vector<int> HeadOffsets;
    bool Modified = true;
    static bool CtrlDown;

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    // The stored offsets of the shown rows into the slots.
    void LoadOffsets();
    void LoadOffsetsEightColor();
    // The slots into every head of their rows, VerErr rewritten to GroupNo x ColorNo entries and saved;
    // false when an offset was refused (nothing stored).
    bool StoreOffsets();
    bool StoreOffsetsEightColor();
    void OnApply();
    void OnOK();
    void OnPrint();
    void OnCheck();

    QLabel* SlotLabel(int slot) const { return labels_[static_cast<std::size_t>(slot)]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void OnEdited();
    void LoadRows();
    bool StoreRows();
    PrintParam& Param() const;

    machine::FrameLink& frame_;
    calibration::TestPrintStarter& tests_;
    std::array<ui::SpinEdit*, calibration::kVertSlots> slots_{};
    std::array<QLabel*, calibration::kVertSlots> labels_{};
    QComboBox* resolution_ = nullptr;
    QComboBox* speed_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace calibrationwin
