#pragma once

// Small pieces the maintenance dialogs share: the working settings, string-table texts and combo boxes.

#include "params/printparam.h"
#include "res/strings.h"
#include "ui/controls.h"
#include "ui/text.h"

#include <QComboBox>
#include <QString>

namespace maintenancewin {

// The working settings record of the user-interface thread.
inline PrintParam& Param() {
    return *GetPrintParam();
}

using ui::StringText;

// A combo box with its control id.
inline QComboBox* MakeCombo(int id, QWidget* parent) {
    return ui::SetControlId(new QComboBox(parent), id);
}

} // namespace maintenancewin
