#pragma once

// What the pages' board exchanges tell the operator and the command log.

#include "params/logwriter.h"
#include "platform/messagebox.h"
#include "res/strings.h"

#include <string>

namespace settings {

// String `id` in a message box without a caption.
inline void Message(int id) {
    platform::ShowMessageBox("", res::LoadString(id));
}

inline void Log(const std::string& line) {
    params::WriteLog(params::kCommandLog, line);
}

} // namespace settings
