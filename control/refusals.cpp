#include "control/refusals.h"

#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/strings.h"

#include <cstdio>

namespace control {

bool RefuseWithDetail(int stringId, const std::string& detail) {
    const std::string message = res::LoadString(stringId);
    params::WriteLog(params::kCommandLog, "Refused: " + message + " " + detail);
    platform::ShowMessageBox("", detail.empty() ? message : message + "\n" + detail);
    return false;
}

std::string AcrossDetail(const MachineSettingsRecord& m, double left, double right) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "The job spans %.1f to %.1f mm across; the machine prints from %d mm (MaxOrigin) to %.0f mm "
        "(MaxOrigin + MaxPrintWidth %d).",
        left, right, m.MaxOrigin, static_cast<double>(m.MaxOrigin) + m.MaxPrintWidth, m.MaxPrintWidth);
    return text;
}

std::string AcrossMediaDetail(const MachineSettingsRecord& m, double left, double right) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The job spans %.1f to %.1f mm across; the media lies from %d mm (MediaPos) to %.0f mm "
                  "(+ MediaWidth %d + EdgeRefuseWidth %d).",
                  left, right, m.MediaPos, static_cast<double>(m.MediaPos) + m.MediaWidth + m.EdgeRefuseWidth,
                  m.MediaWidth, m.EdgeRefuseWidth);
    return text;
}

std::string AlongDetail(const MachineSettingsRecord& m, double start, double needed) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "The job needs %.1f mm of feed from %.1f mm, to %.1f mm; the machine takes %d mm "
                  "(MaxVerticalLength).",
                  needed, start, start + needed, m.MaxVerticalLength);
    return text;
}

} // namespace control
