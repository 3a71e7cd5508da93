#include "params/settingslog.h"

#include "params/logwriter.h"

namespace params {

void LogSettingsFault(const std::string& text) { WriteLog(kCommandLog, text, true); }

} // namespace params
