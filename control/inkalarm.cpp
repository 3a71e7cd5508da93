/*
 * Keeps a single process-wide set of ink alarm fields, folding incoming 8-byte records into it and
 * composing the operator's text from it. Update raises or lowers flags under the mutex, while
 * GetText takes a copy through Snapshot and composes from that copy, so no lock is held while text
 * is built. Pump alarms carry a channel mask that grows and shrinks with the records; sensor
 * alarms keep just the latest detail byte.
 */
#include "control/inkalarm.h"

#include "params/printparam.h"

#include <algorithm>

namespace control {

namespace {

constexpr const char* kChannelNames[8] = {" K", " C", " M", " Y", " LC", " LM", " W", " V"};

// Bit 0 stands for the first name in the table, so a mask of 0x05 (bits 0 and 2) appends " K M"; a
// mask of 0 leaves the text as it came.
std::string WithChannels(std::string text, std::uint8_t channels) {
    for (int bit = 0; bit < 8; ++bit) {
        if (channels & (1u << bit))
            text += kChannelNames[bit];
    }
    return text;
}

} // namespace

CInkAlarmStatus& CInkAlarmStatus::GetInstance() {
    // A function-local static is built exactly once even when two threads come first together.
    static CInkAlarmStatus instance;
    return instance;
}

void CInkAlarmStatus::DestroyInstance() {
    // The object itself stays alive, so references taken earlier remain valid and see cleared
    // fields.
    GetInstance().Clear();
}

void CInkAlarmStatus::Update(const std::array<std::uint8_t, 8>& record) {
    if (record[1] != 4)
        return;
    const std::uint8_t detail = record[3];
    std::lock_guard lock(mutex_);
    Fields& f = fields_;
    f.inkUnitSeen = 1;
    f.inkUnitByte = record[0];
    // Codes 129 and 130 are 1 and 2 plus 128 and take channels back. The sensor codes 3 and 4 have
    // no such counterpart here, so those flags stay until Clear or ClearErrorKind.
    switch (record[2]) {
    case 1:
        f.mainPumpAlarm = 1;
        // Channels add up over several records: 0x01 followed by 0x04 leaves 0x05.
        f.mainPumpChannels |= detail;
        break;
    case 2:
        f.secondaryPumpAlarm = 1;
        f.secondaryPumpChannels |= detail;
        break;
    case 3:
        f.sensorOpenAlarm = 1;
        f.sensorOpenDetail = detail;
        break;
    case 4:
        f.sensorShortAlarm = 1;
        f.sensorShortDetail = detail;
        break;
    case 129:
        // The alarm goes out only with its last channel: from 0x05, a detail of 0x01 leaves 0x04
        // and the flag on. The cast brings the int that ~ yields back to one byte.
        f.mainPumpChannels &= static_cast<std::uint8_t>(~detail);
        if (f.mainPumpChannels == 0)
            f.mainPumpAlarm = 0;
        break;
    case 130:
        f.secondaryPumpChannels &= static_cast<std::uint8_t>(~detail);
        if (f.secondaryPumpChannels == 0)
            f.secondaryPumpAlarm = 0;
        break;
    default:
        break;
    }
}

bool CInkAlarmStatus::HasPumpAlarm() {
    std::lock_guard lock(mutex_);
    return fields_.mainPumpAlarm != 0 || fields_.secondaryPumpAlarm != 0;
}

std::string InkAlarmText(const CInkAlarmStatus::Fields& f, bool chinese) {
    // The order of these tests is the priority: a pump alarm hides a sensor alarm that is on at
    // the same time.
    if (f.mainPumpAlarm)
        return WithChannels(chinese ? "主墨泵工作超时" : "Main ink pump overtime ", f.mainPumpChannels);
    if (f.secondaryPumpAlarm)
        return WithChannels(chinese ? "副墨盒循环墨泵工作超时 " : "Secondary ink pump overtime ",
                            f.secondaryPumpChannels);
    if (f.sensorOpenAlarm)
        return chinese ? "加热温度传感器开路" : "Temperature Sensor Open Circuit ";
    if (f.sensorShortAlarm)
        return chinese ? "加热温度传感器短路" : "Temperature Sensor Short Circuit";
    return {};
}

void CInkAlarmStatus::GetText(std::string& text, bool chinese) {
    text = InkAlarmText(Snapshot(), chinese);
}

void CInkAlarmStatus::GetText(std::string& text, const PrintParam& param) {
    GetText(text, IsLanguageChs(param));
}

void CInkAlarmStatus::Clear() {
    std::lock_guard lock(mutex_);
    fields_ = {};
}

bool CInkAlarmStatus::ErrorKindSet(const Fields& f, int kind) {
    switch (kind) {
    case 1:
        return f.mainPumpAlarm != 0;
    case 2:
        return f.secondaryPumpAlarm != 0;
    case 3:
        return f.sensorOpenAlarm != 0;
    case 4:
        return f.sensorShortAlarm != 0;
    default:
        return false;
    }
}

void CInkAlarmStatus::ClearErrorKind(int kind) {
    std::lock_guard lock(mutex_);
    Fields& f = fields_;
    switch (kind) {
    case 1:
        f.mainPumpAlarm = 0;
        f.mainPumpChannels = 0;
        break;
    case 2:
        f.secondaryPumpAlarm = 0;
        f.secondaryPumpChannels = 0;
        break;
    case 3:
        f.sensorOpenAlarm = 0;
        f.sensorOpenDetail = 0;
        break;
    case 4:
        f.sensorShortAlarm = 0;
        f.sensorShortDetail = 0;
        break;
    default:
        break;
    }
}

CInkAlarmStatus::Fields CInkAlarmStatus::Snapshot() {
    std::lock_guard lock(mutex_);
    return fields_;
}

} // namespace control
