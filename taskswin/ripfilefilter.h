#pragma once

#include "ui/filedialog.h"

namespace taskswin {

// The open-file dialogs that choose a raster print file.
inline constexpr ui::FileFilter kRipFilesFilter{"RIP Files", "*.prt *.prn"};

} // namespace taskswin
