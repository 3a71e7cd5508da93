// The ink-supply alarms: channel sets, their clearing, the order of the texts and the language.

#include "control/inkalarm.h"
#include "params/printparam.h"

#include <gtest/gtest.h>

namespace {

using Record = std::array<std::uint8_t, 8>;

// Byte 0 is the unit number that Snapshot later gives back as inkUnitByte, which is why the test
// looks for 7. The unused tail stays zero.
Record Ink(std::uint8_t code, std::uint8_t detail) {
    return {7, 4, code, detail, 0, 0, 0, 0};
}

TEST(InkAlarmStatus, TextFollowsTheRecords) {
    struct Case {
        std::vector<Record> records;
        std::string english;
        bool pump;
    };
    // Channel bits add up over records and code + 128 takes them away again. 0x05 sets K (0x01)
    // and M (0x04); 129 with 0x01 then leaves M alone, and 129 with 0x04 empties the set and the
    // text.
    const Case cases[] = {
        {{Ink(1, 0x05), Ink(1, 0x08)}, "Main ink pump overtime  K M Y", true},
        {{Ink(1, 0x05), Ink(129, 0x01)}, "Main ink pump overtime  M", true},
        {{Ink(1, 0x05), Ink(129, 0x01), Ink(129, 0x04)}, "", false},
        {{Ink(2, 0x80)}, "Secondary ink pump overtime  V", true},
        {{Ink(2, 0x01), Ink(1, 0x40)}, "Main ink pump overtime  W", true},
        {{Ink(4, 9)}, "Temperature Sensor Short Circuit", false},
        {{Ink(4, 9), Ink(3, 1)}, "Temperature Sensor Open Circuit ", false},
        {{Record{0, 2, 1, 0xFF, 0, 0, 0, 0}}, "", false}, // another unit changes nothing
    };
    auto& status = control::CInkAlarmStatus::GetInstance();
    for (const Case& c : cases) {
        // The status is one shared instance, so channels of the previous case would show up in the
        // next text without this.
        status.Clear();
        for (const Record& r : c.records)
            status.Update(r);
        std::string text;
        status.GetText(text, false);
        EXPECT_EQ(text, c.english);
        EXPECT_EQ(status.HasPumpAlarm(), c.pump) << c.english;
    }
    status.Clear();
    status.Update(Ink(1, 0x02));
    EXPECT_EQ(status.Snapshot().inkUnitByte, 7);
    PrintParam param;
    // With this list, Language 1 gives the Chinese text and 0 the English one.
    param.LanguageList = {"ENU", "CHS"};
    param.SystemSettings.Language = 1;
    std::string text;
    status.GetText(text, param);
    EXPECT_EQ(text, "主墨泵工作超时 C");
    param.SystemSettings.Language = 0;
    status.GetText(text, param);
    EXPECT_EQ(text, "Main ink pump overtime  C");
    // The C alarm is still set here, so the check below proves that the next GetInstance starts
    // from an empty status.
    control::CInkAlarmStatus::DestroyInstance();
    EXPECT_FALSE(control::CInkAlarmStatus::GetInstance().HasPumpAlarm());
}

} // namespace
