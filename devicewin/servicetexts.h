#pragma once

// The operator's messages of the service dialogs that more than one file shows.

#include <string_view>

namespace devicewin {

inline constexpr std::string_view kNoDeviceFound = "ZorVan 设备未找到";
inline constexpr std::string_view kOpenFpgaFileError = "Open FPGA File Error!";
// An FPGA image that is empty or larger than the card's image area.
inline constexpr std::string_view kFpgaFileSizeError = "FPGA File Size Error!";

} // namespace devicewin
