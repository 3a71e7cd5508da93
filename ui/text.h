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

// The string-table text of `id`.
inline QString Text(int id) {
    return ToQString(res::LoadString(id));
}

// A window's own text: its caption (res::kCaption), a control's text by the control's id, or a free
// label by its number from res::kLabel on.
inline QString DialogText(int dialog, int item) {
    return Text(res::DialogText(dialog, item));
}

// The label that names the control `control` of `dialog`.
inline QString LabelText(int dialog, int control) {
    return Text(res::DialogText(dialog, res::kLabel + control));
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
