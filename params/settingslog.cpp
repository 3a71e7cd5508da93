#include "params/settingslog.h"

namespace params {

void LogSettingsFault(const std::string& text) {
    (void)text; // goes to the command log once the log writer is in
}

} // namespace params
