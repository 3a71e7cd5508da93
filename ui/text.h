#pragma once

// Texts from the libraries (UTF-8) into the windows; QString::toStdString gives UTF-8 back.

#include "res/strings.h"

#include <QString>

#include <string_view>

namespace ui {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text of a dialog template in the installed language (res::DialogTextId).
inline QString DialogText(int dialog, int control) {
    return ToQString(res::LoadString(res::DialogTextId(dialog, control)));
}

} // namespace ui
