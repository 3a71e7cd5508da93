#pragma once

// The ink-supply alarms the ink board reports (board alarm unit 4): which pumps timed out on which
// channels and whether a heating sensor is open or shorted. The feedback thread updates it, the windows
// read its text and clear it; each call sees the fields as one whole, under the record's lock.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

struct PrintParam;

namespace control {

class CInkAlarmStatus {
public:
    // The fields, as a copy taken at one moment.
    struct Fields {
        std::int32_t inkUnitSeen = 0;
        std::uint8_t inkUnitByte = 0;
        std::int32_t mainPumpAlarm = 0;
        std::int32_t secondaryPumpAlarm = 0;
        std::int32_t sensorOpenAlarm = 0;
        std::int32_t sensorShortAlarm = 0;
        std::uint8_t mainPumpChannels = 0;
        std::uint8_t secondaryPumpChannels = 0;
        std::int32_t sensorOpenDetail = 0;
        std::int32_t sensorShortDetail = 0;
    };

    // The one record, created cleared on the first call from whichever thread comes first.
    static CInkAlarmStatus& GetInstance();
    // Clears the record and lets the next GetInstance start afresh (the frame's destruction).
    static void DestroyInstance();

    // One 8-byte board alarm record; only unit 4 (byte 1) changes anything.
    void Update(const std::array<std::uint8_t, 8>& record);
    bool HasPumpAlarm();
    // The alarm text in Chinese or English; empty when no alarm is on.
    void GetText(std::string& text, bool chinese);
    // Chinese when the "Language" setting is the position of "CHS" in the language list.
    void GetText(std::string& text, const PrintParam& param);
    void Clear();
    // Ink-path error kinds 1 to 4: main pump, secondary pump, sensor open, sensor short. Clearing one
    // forgets its flag and what came with it; other kinds are left alone.
    static constexpr int kErrorKinds = 4;
    static bool ErrorKindSet(const Fields& fields, int kind);
    void ClearErrorKind(int kind);
    Fields Snapshot();

private:
    std::mutex mutex_;
    Fields fields_;
};

// Composes the text of the fields (the first alarm that is on, in order).
std::string InkAlarmText(const CInkAlarmStatus::Fields& fields, bool chinese);

} // namespace control
