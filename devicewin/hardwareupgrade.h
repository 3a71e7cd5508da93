#pragma once

// The firmware upgrade's rules and its worker, without a window: which file names fit which target, the
// FPGA image as register words, and the upload of an image into the primary card's FPGA through DBG_CTL
// and the image-data register.

#include "device/pciecard.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devicewin {

// A target's name in the list is a text of the dialog (labels 10 to 18 of dialog 1053).
struct UpgradeTargetInfo {
    std::string_view partCode; // the path must contain it...
    std::string_view fmCode;   // ...and this one too (empty: nothing more)
};

// The targets in list order; the index is the target number.
inline constexpr std::array<UpgradeTargetInfo, 9> kUpgradeTargets{{
    {"FPGA_PCIE_", ""},
    {"QB-RA01", "FM1"},
    {"QB-UL", "FM1"},
    {"QB-VS", "FM2"},
    {"QB-HN03", "FM1"},
    {"QB-RA04", "FM1"},
    {"QB-WD", "FM3"},
    {"QB-WD", "FM2"},
    {"QB-JE", "FM1"},
}};
inline constexpr int kFpgaTarget = 0;

// The upgrade's state, shared by the dialog and its worker and kept from one opening of the dialog to the
// next. The path is written by the dialog only while no worker runs.
struct UpgradeState {
    std::string UpgradeFilePath;
    std::atomic<int> UpgradeTarget{0};
    std::atomic<bool> UpgradeBusy{false};
    std::atomic<int> UpgradeProgress{0};
};
UpgradeState& Upgrade();

// The file-name check: the path holds the target's codes (case-sensitive, anywhere in the path, folders
// included); a path of fewer than 5 characters or an unknown target fails.
bool IsFileForTarget(std::string_view path, int target);

// The largest image the card's configuration area holds.
inline constexpr std::uintmax_t kFpgaImageAreaBytes = 16u << 20;

enum class FpgaImageCheck { Ok, CannotOpen, Empty, TooLarge };
// Whether the file can be sent as an FPGA image: it opens, is not empty and fits the card's image area.
FpgaImageCheck CheckFpgaImageFile(const std::string& path);

// The image as the words of the image-data register: four bytes a word, the first byte most significant;
// a tail of 1 to 3 bytes goes out as one more word, left-aligned and filled with zero bits.
std::vector<std::uint32_t> FpgaImageWords(std::span<const std::uint8_t> image);

// The upload's waits; the card's values are the defaults, tests shorten them.
struct FpgaUploadTiming {
    std::chrono::milliseconds clearRepeat{100};  // between the two clear commands
    std::chrono::milliseconds clearPoll{100};    // between looks at DBG_CTL while clearing
    std::chrono::milliseconds clearLimit{10000}; // a clear that never ends counts as failed
    std::chrono::milliseconds progressStep{100}; // each step of the display from 11 to 49
    std::chrono::milliseconds acceptSettle{200}; // before the last look at DBG_CTL
};

struct FpgaUpload {
    device::CPcieCard* card = nullptr; // the primary card
    std::string path;
    FpgaUploadTiming timing{};
    const std::atomic<bool>* stop = nullptr; // raised when the dialog closes: end without a message
    std::function<void(std::string_view text)> message; // shown to the operator; returns when dismissed
};

// Sends the image to the card and reports the outcome; clears UpgradeBusy on every way out, before its
// message.
void FpgaUploadProc(const FpgaUpload& upload);
// The board targets have no transfer: ends at once.
void BoardUploadProc();

} // namespace devicewin
