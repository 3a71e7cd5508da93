#pragma once

// Texts from the libraries (UTF-8) into the windows; QString::toStdString gives UTF-8 back. The windows
// take every text they show from the string table, in the language installed at the moment.

#include "res/strings.h"
#include "res/windowtexts.h"

#include <QString>
#include <QWidget>

#include <string_view>

namespace ui {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// String `id` of the string table in the installed language.
inline QString StringText(int id) {
    return ToQString(res::LoadString(id));
}

// A text of a dialog template in the installed language (res::DialogTextId).
inline QString DialogText(int dialog, int control) {
    return ToQString(res::LoadString(res::DialogTextId(dialog, control)));
}

// Static text `n` of a dialog template (res::kStaticTexts).
inline QString StaticText(int dialog, int n) {
    return DialogText(dialog, res::kStaticTexts + n);
}

// A string-table text with printf conversions filled with `args` (strings as UTF-8 `const char*`). The
// conversions of every language are those of the built-in text, which the language tests hold.
template <typename... Args> QString Format(int id, Args... args) {
    return QString::asprintf(res::LoadString(id).c_str(), args...);
}

// The property that marks a control whose text shows data (a file name, a value, a device's answer)
// rather than the program's own words; the language checks leave such texts alone.
inline constexpr const char* kDataTextProperty = "dataText";
template <typename W> W* MarkDataText(W* widget) {
    widget->setProperty(kDataTextProperty, true);
    return widget;
}

} // namespace ui
