#pragma once

// The operator's messages of the service dialogs that more than one file shows.

#include "res/strings.h"
#include "res/windowtexts.h"

#include <string>
#include <string_view>

namespace devicewin {

// No card in the device list (a text of the PCIe debug dialog), in the current language.
inline std::string NoDeviceFoundText() {
    return res::LoadString(res::DialogTextId(1001, res::kStaticTexts + 10));
}
inline constexpr std::string_view kOpenFpgaFileError = "Open FPGA File Error!";
// An FPGA image that is empty or larger than the card's image area.
inline constexpr std::string_view kFpgaFileSizeError = "FPGA File Size Error!";

} // namespace devicewin
