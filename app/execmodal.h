#pragma once

// A modal dialog of the frame's menus, built on the stack and gone when it closes: true when the
// operator left it with OK.
//
//   SetDialogOpener(32896, [this] { return ExecModal<maintenancewin::CFrontBeamAutoControl>(*this, this); });

#include <QDialog>

#include <utility>

namespace app {

template <class Dialog, class... Args> bool ExecModal(Args&&... args) {
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace app
