#pragma once

// The ink and head type dialog (1057 "喷头墨水类型设置") of the motion page: reads the types from the
// carriage boards and the card, lets service staff change them and writes them back; the number of
// carriage boards and the raster resolution go with them. Nothing is stored in the settings. The rules
// are maintenance::inkheadtypes'.

#include "maintenance/inkheadtypes.h"

#include <QDialog>

#include <map>

class QComboBox;
class QLineEdit;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

class CDlgInkHeadTypeSet : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = maintenance::kInkHeadTypeDialogId;

    CDlgInkHeadTypeSet(machine::FrameLink& frame, QWidget* parent);

    // The hooks of the board commands and the card; tests give their own here.
    maintenance::InkHeadHooks& TypeHooks() { return hooks_; }
    const maintenance::InkHeadTypeValues& Values() const { return values_; }

    // The buttons' work.
    void OnRead();
    void OnWrite();
    void OnReadCount();
    void OnWriteCount();

private:
    void Build();
    void Show();
    bool Read();
    void ApplyBoardCount();

    maintenance::InkHeadHooks hooks_;
    maintenance::InkHeadTypeValues values_;
    std::map<int, QComboBox*> combos_;
    QLineEdit* dpi_ = nullptr;
};

} // namespace maintenancewin
