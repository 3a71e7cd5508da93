#pragma once

// Texts from the libraries (UTF-8) into the windows; QString::toStdString gives UTF-8 back.

#include <QString>

#include <string_view>

namespace ui {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace ui
