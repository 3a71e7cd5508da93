#pragma once

// The voltage dialog of "KM1024i" and "KM1024a" heads (1002): one head pair at a time, its stored
// voltages with their correction values or the ink type's correction, and what the board reports for the
// pair's voltage slot. Apply (and OK) stores the pair, sends its block to the board and saves.

#include "headdrive/km1024i.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class SpinEdit;
}

namespace headdrivewin {

class CDlgVoltKM1024i : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1002,
        IDC_PAIR = 1170,
        IDC_HINT = 1940,
        IDC_SET_LEFT = 1689,
        IDC_SET_RIGHT = 1690,
        IDC_LEFT_CORRECTION = 1181,
        IDC_RIGHT_CORRECTION = 1182,
        IDC_LEFT_CORRECTION_LABEL = 1943,
        IDC_RIGHT_CORRECTION_LABEL = 1944,
        IDC_INK_TYPE = 1337,
        IDC_INK_TYPE_LABEL = 1945,
        IDC_APPLY = 1688,
        IDC_SLOT = 1076,
        IDC_SLOT_LABEL = 1956,
        IDC_QUERY_LEFT = 1691,
        IDC_QUERY_RIGHT = 1692,
        IDC_REFRESH = 1125,
        IDC_PAIR_LABEL = 6000, // the pair list's label has no identifier in the template
    };
    // VH2L, VH1LA, VH1LB, VH2R, VH1RA, VH1RB: edit, spin and label of the set group; read-only edit and
    // label of the query group.
    struct FieldIds {
        int edit;
        int spin;
        int label;
        int reported;
        int reportedLabel;
    };
    static constexpr std::array<FieldIds, 6> kFields = {{{1687, 1137, 1946, 1175, 1950},
                                                         {1169, 1240, 1948, 1176, 1952},
                                                         {1171, 1059, 1941, 1177, 1954},
                                                         {1172, 1140, 1947, 1178, 1951},
                                                         {1173, 1141, 1949, 1179, 1953},
                                                         {1174, 1142, 1942, 1180, 1955}}};
    static constexpr int kApplyPauseMs = 300;

    CDlgVoltKM1024i(machine::FrameLink& frame, QWidget* parent);

    int SelectedInkType() const { return selectedInkType_; }
    int SelectedPair() const;
    QLineEdit* Field(int field) const { return fields_[static_cast<std::size_t>(field)]; }

    // Query of the board for the selected pair; the VH1B fields only with `allSix`.
    void QueryBoard(bool allSix);
    void ShowPairLabels();
    void LoadStoredSettings();
    void OnPairChanged();
    void OnInkTypeChanged(int index);
    void OnFieldStep(int field, int delta);
    // Apply: false, with a message, when the pair's values cannot be applied; nothing is stored then.
    bool OnApply();

    void accept() override; // OK: Apply, then close

private:
    bool OnInitDialog();
    QWidget* BuildSetGroup();
    QWidget* BuildQueryGroup();
    void SwitchToTwoVoltages();
    void EnableCorrectionFields();
    // The voltage and correction fields, checked; none when one holds no number.
    std::optional<headdrive::PairVoltages> TakeFields();
    PrintParam& Param() const;

    machine::FrameLink& frame_;
    int selectedInkType_ = 0;
    QComboBox* pairs_ = nullptr;
    QComboBox* inkTypes_ = nullptr;
    std::array<QLineEdit*, 6> fields_{};
    std::array<ui::SpinEdit*, 6> spins_{};
    std::array<QLineEdit*, 6> reported_{};
    QLineEdit* leftCorrection_ = nullptr;
    QLineEdit* rightCorrection_ = nullptr;
    QLineEdit* slot_ = nullptr;
};

} // namespace headdrivewin
