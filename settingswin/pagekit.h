#pragma once

// Small pieces the settings pages share: the working settings, string-table texts and the colour of the
// system lists' cells.

#include "params/printparam.h"
#include "res/strings.h"
#include "ui/text.h"

#include <QColor>
#include <QString>

namespace settingswin {

// The working settings record of the user-interface thread.
inline PrintParam& Param() {
    return *GetPrintParam();
}

using ui::StringText;

inline const QColor kCellBackground{255, 255, 224};

} // namespace settingswin
