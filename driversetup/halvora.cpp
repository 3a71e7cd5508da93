/*
 * Answers driver install and removal calls from a state file. Both entry points take the same
 * path: load the file, judge the arguments, record the call and save, then answer from the results
 * section. A refused call is recorded too, but returns false whatever the results say. Nothing is
 * kept in memory between calls, so an edited result counts from the next call.
 */
#include "driversetup/halvora.h"

#include "platform/profile.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kStateFile = "Halvora.ini";
constexpr std::string_view kResults = "Results";
constexpr std::string_view kLastCall = "LastCall";
constexpr std::size_t kMaxArgument = 4096;

std::filesystem::path StateFile() {
    return platform::ProgramFolder() / kStateFile;
}

// A C string of printable characters, not empty and not overlong.
bool PlainText(const char* text) {
    if (!text)
        return false;
    // Scanning one past the limit makes an overlong text measure 4097 and fail, without reading
    // further.
    std::size_t n = strnlen(text, kMaxArgument + 1);
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    return n > 0 && n <= kMaxArgument && std::none_of(text, text + n, [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
           });
}

bool ValidHardwareId(const char* id) {
    return PlainText(id) && std::string_view(id).starts_with("PCI\\");
}

bool ValidPackage(const char* path) {
    std::error_code error;
    return PlainText(path) && std::filesystem::is_regular_file(path, error);
}

int Setting(const platform::profile::IniDocument& state, std::string_view key, int fallback, int high) {
    auto text = state.Get(kResults, key);
    if (!text || text->empty())
        return fallback;
    int value = platform::profile::ParseProfileInt(*text);
    // A number out of range counts as absent: Install=2 with high 1 gives the fallback 1, so the
    // call still succeeds.
    return value >= 0 && value <= high ? value : fallback;
}

// Records one call; the state file keeps the results a test has set.
void Record(platform::profile::IniDocument& state, std::string_view function, std::string_view path,
            std::string_view hardwareId, bool accepted) {
    // A missing counter reads as 0, so the first recorded call stores 1.
    int calls = platform::profile::ParseProfileInt(state.Get(kLastCall, "Calls").value_or("0"));
    state.Set(kLastCall, "Function", function);
    state.Set(kLastCall, "Path", path);
    state.Set(kLastCall, "HardwareId", hardwareId);
    state.Set(kLastCall, "Accepted", accepted ? "1" : "0");
    state.Set(kLastCall, "Calls", std::to_string(calls + 1));
    state.Save(StateFile());
}

platform::profile::IniDocument LoadState() {
    platform::profile::IniDocument state;
    state.Load(StateFile());
    return state;
}

// Refused or null text is recorded as empty, which keeps line breaks and other control characters
// out of the state file.
std::string_view Shown(const char* text) {
    return PlainText(text) ? std::string_view(text) : std::string_view();
}

} // namespace

bool InstallDeviceDriver(const char* path, const char* hardwareId) {
    auto state = LoadState();
    bool accepted = ValidPackage(path) && ValidHardwareId(hardwareId);
    Record(state, "InstallDeviceDriver", Shown(path), Shown(hardwareId), accepted);
    return accepted && Setting(state, "Install", 1, 1) == 1;
}

bool UninstallDeviceDriver(const char* hardwareId, unsigned char* result) {
    auto state = LoadState();
    bool accepted = ValidHardwareId(hardwareId) && result;
    Record(state, "UninstallDeviceDriver", {}, Shown(hardwareId), accepted);
    // Must come before the write below, since result may be null here.
    if (!accepted)
        return false;
    *result = static_cast<unsigned char>(Setting(state, "UninstallFlag", 0, 255));
    return Setting(state, "Uninstall", 1, 1) == 1;
}
