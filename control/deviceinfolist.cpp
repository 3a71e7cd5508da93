/*
 * Turns eight-byte board alarm records into text items, keeps them in one bounded list and tells
 * up to two windows when it changes. A record is formatted and given its texts before the item
 * lock is taken; it is then appended, counted and trimmed under that lock, and the windows are
 * notified after its release. A running count of additions, kept apart from the list's size, lets
 * a reader find the items it has not seen. The window callbacks have a lock of their own, so the
 * two locks are not held together.
 */
#include "control/deviceinfolist.h"

#include "platform/profile.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace control {

namespace {

std::string ByteText(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "x%02x", byte);
    return text;
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's own buffer, so threads can convert times at once without
    // sharing localtime's static result.
    localtime_r(&t, &local);
    return local;
}

} // namespace

InfoItem MakeInfoItem(const BoardAlarmRecord& record, std::chrono::system_clock::time_point when) {
    InfoItem item;
    item.code1 = ByteText(record[1]);
    item.code2 = ByteText(record[2]);
    item.kind = ByteText(record[0]);
    item.code3 = ByteText(record[3]);
    // Each byte brings its own trailing space: 0, 1, 2, 255 become "x00 x01 x02 xff ".
    for (std::size_t i = 4; i < 8; ++i)
        item.data += ByteText(record[i]) + " ";
    const std::tm t = LocalTime(when);
    char time[40];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d  %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    item.time = time;
    return item;
}

std::string FormatInfoLogLine(const InfoItem& item) {
    // The fields are short and fixed in form (time, "x%02x" codes, four data bytes).
    char line[128];
    std::snprintf(line, sizeof line, "%s --->%s%s%s  %s\n", item.time.c_str(), item.kind.c_str(),
                  item.code1.c_str(), item.code2.c_str(), item.data.c_str());
    return line;
}

std::filesystem::path MessageLogPath(std::chrono::system_clock::time_point when) {
    const std::tm t = LocalTime(when);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return platform::ProgramFolder() / "test" / ("msg-" + std::string(date) + ".log");
}

DeviceInfoList& DeviceInfoList::GetInstance() {
    static DeviceInfoList list;
    return list;
}

void DeviceInfoList::DestroyInstance() {
    DeviceInfoList& list = GetInstance();
    list.SetPanelWindow({});
    list.SetDialogWindow({});
    std::lock_guard lock(list.mutex_);
    // The count of additions is left standing, so a position held by a reader of AddedSince stays
    // meaningful.
    list.items_.clear();
    list.newAlarm_ = false;
}

std::string DeviceInfoList::GetInfoText(std::string_view key, int language) {
    char section[32];
    std::snprintf(section, sizeof section, "LANGUAGE%d", language);
    std::string text = platform::profile::GetString(platform::ProgramFolder() / "Info.ini", section, key, "");
    if (text.size() > kMaxTextLength)
        text.resize(kMaxTextLength);
    return text;
}

void DeviceInfoList::Add(const BoardAlarmRecord& record, int language) {
    Add(record, language, std::chrono::system_clock::now());
}

void DeviceInfoList::Add(const BoardAlarmRecord& record, int language,
                         std::chrono::system_clock::time_point when) {
    newAlarm_ = true;
    InfoItem item = MakeInfoItem(record, when);
    item.unitText = GetInfoText(item.kind, language);
    // The three codes are joined without a separator: bytes 1 to 3 of 2, 4, 0 look up "x02x04x00".
    item.description = GetInfoText(item.code1 + item.code2 + item.code3, language);
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        ++added_;
        // One item enters per call, so dropping one is enough to hold the limit.
        if (items_.size() > kMaxItems)
            items_.erase(items_.begin());
    }
    NotifyWindows();
}

void DeviceInfoList::Clear() {
    newAlarm_ = false;
    {
        std::lock_guard lock(mutex_);
        items_.clear();
    }
    // The item lock is not recursive and is released first, so a callback that reads the list does
    // not deadlock.
    NotifyWindows();
}

std::size_t DeviceInfoList::Count() {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::optional<InfoItem> DeviceInfoList::Item(std::size_t index) {
    std::lock_guard lock(mutex_);
    // The list can shrink after a caller asked for the count, so a stale index gives an empty
    // result.
    if (index >= items_.size())
        return std::nullopt;
    return items_[index];
}

std::optional<InfoItem> DeviceInfoList::Newest() {
    std::lock_guard lock(mutex_);
    if (items_.empty())
        return std::nullopt;
    return items_.back();
}

std::uint64_t DeviceInfoList::Added() {
    std::lock_guard lock(mutex_);
    return added_;
}

std::vector<InfoItem> DeviceInfoList::AddedSince(std::uint64_t& seen) {
    std::lock_guard lock(mutex_);
    // Number of the oldest listed item, counted from 0 over all additions. With 205 added and 200
    // listed it is 5: a reader at 203 gets the last two, one at 3 gets all 200. After Clear it
    // equals the count, so nothing is returned.
    const std::uint64_t firstListed = added_ - items_.size();
    const std::uint64_t from = std::max(seen, firstListed);
    seen = added_;
    if (from >= added_)
        return {};
    return {items_.begin() + static_cast<std::ptrdiff_t>(from - firstListed), items_.end()};
}

void DeviceInfoList::SetPanelWindow(std::function<void()> infoAdded) {
    std::lock_guard lock(windowsMutex_);
    panelWindow_ = std::move(infoAdded);
}

void DeviceInfoList::SetDialogWindow(std::function<void()> infoAdded) {
    std::lock_guard lock(windowsMutex_);
    dialogWindow_ = std::move(infoAdded);
}

void DeviceInfoList::NotifyWindows() {
    // The notifications only post, so holding this lock while they run never waits on a window.
    std::lock_guard lock(windowsMutex_);
    if (panelWindow_)
        panelWindow_();
    if (dialogWindow_)
        dialogWindow_();
}

} // namespace control
