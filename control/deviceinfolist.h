#pragma once

// The device messages of this run: one list of at most 200 board alarm reports, newest last, with the
// texts "Info.ini" gives them in the current language. The feedback thread adds, the windows read and
// clear; every access to the items goes through the list's lock, and the windows learn of a change
// through notifications that are posted to them, never waited for.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace control {

using BoardAlarmRecord = std::array<std::uint8_t, 8>;

struct InfoItem {
    std::string code1; // "x%02x" of byte 1 (the unit)
    std::string code2; // byte 2 (the code)
    std::string kind;  // byte 0
    std::string code3; // byte 3
    std::string data;  // bytes 4-7, each "x%02x "
    std::string unitText;
    std::string description;
    std::string time; // "%04d-%02d-%02d  %02d:%02d:%02d", local
};

class DeviceInfoList {
public:
    static constexpr std::size_t kMaxItems = 200;
    static constexpr std::size_t kMaxTextLength = 259;

    static DeviceInfoList& GetInstance();
    // Empties the list, forgets its windows and clears the flag (the frame's destruction).
    static void DestroyInstance();

    // Lists one board alarm record with its texts in `language`; the oldest goes beyond 200.
    void Add(const BoardAlarmRecord& record, int language);
    void Add(const BoardAlarmRecord& record, int language, std::chrono::system_clock::time_point when);
    // Flag off, every item removed, the windows told.
    void Clear();

    std::size_t Count();
    std::optional<InfoItem> Item(std::size_t index);
    std::optional<InfoItem> Newest();
    // How many messages were ever added; and the items added after the count `seen` that are still
    // listed, `seen` then moved on. Readers that are told of additions later (posted) miss none this way.
    std::uint64_t Added();
    std::vector<InfoItem> AddedSince(std::uint64_t& seen);

    bool NewAlarm() const { return newAlarm_; }
    void ClearNewAlarm() { newAlarm_ = false; }

    // WM_INFO_ADDED of the status panel and of the information dialog: the window posts its handling to
    // its own thread and returns. Empty: none (a closed dialog is forgotten this way).
    void SetPanelWindow(std::function<void()> infoAdded);
    void SetDialogWindow(std::function<void()> infoAdded);

    // "Info.ini" beside the program, section "LANGUAGE<language>": the key's value, empty when the file,
    // section or key is missing, at most 259 characters.
    static std::string GetInfoText(std::string_view key, int language);

private:
    void NotifyWindows();

    std::mutex mutex_;
    std::vector<InfoItem> items_;
    std::uint64_t added_ = 0;
    std::atomic<bool> newAlarm_{false};
    std::mutex windowsMutex_;
    std::function<void()> panelWindow_;
    std::function<void()> dialogWindow_;
};

// The item of a record, its texts left empty.
InfoItem MakeInfoItem(const BoardAlarmRecord& record, std::chrono::system_clock::time_point when);
// One line of the message log: "<time> ---><kind><code1><code2>  <data>\n".
std::string FormatInfoLogLine(const InfoItem& item);
// "test/msg-YYYY-MM-DD.log" in the program folder for the local date of `when`.
std::filesystem::path MessageLogPath(std::chrono::system_clock::time_point when);

// The dialog's check boxes that keep their state from one opening to the next.
inline std::atomic<bool> InfoAutoScrollFlag{false};
inline std::atomic<bool> InfoLogFlag{false};

} // namespace control
