// The device message list: the texts of a record, "Info.ini", the limit of 200 and the log line.

#include "control/deviceinfolist.h"
#include "tests/support/localmoment.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

namespace {

using control::DeviceInfoList;
using testsupport::LocalMoment;

// The list is one instance for the whole process, so it is destroyed before and after each test;
// records left by one test would otherwise count in the next.
class InfoListTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override { DeviceInfoList::DestroyInstance(); }
    void TearDown() override { DeviceInfoList::DestroyInstance(); }
    DeviceInfoList& list = DeviceInfoList::GetInstance();
};

TEST_F(InfoListTest, RecordGivesItsTextsFromInfoIniInTheLanguageSection) {
    folder.Write("Info.ini",
                 "[LANGUAGE1]\nx00=Ink board\nx04x01x00=Main pump timeout\n[LANGUAGE0]\nx00=墨路板\n");
    int notified = 0;
    list.SetPanelWindow([&] { ++notified; });
    // The first byte gives the kind, the next three the codes and the rest the data: 00, 04 01 00
    // and 01 02 03 04. The kind is the key of the unit text and the three codes joined, x04x01x00,
    // the key of the description. The second argument picks the section, here LANGUAGE1.
    list.Add({0x00, 0x04, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04}, 1, LocalMoment(2024, 11, 19, 10, 2, 7));
    const auto item = list.Newest();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, "x00");
    EXPECT_EQ(item->code1 + " " + item->code2 + " " + item->code3, "x04 x01 x00");
    EXPECT_EQ(item->data, "x01 x02 x03 x04 ");
    EXPECT_EQ(item->unitText, "Ink board");
    EXPECT_EQ(item->description, "Main pump timeout");
    EXPECT_EQ(item->time, "2024-11-19  10:02:07");
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(list.NewAlarm());
    // The log line joins the kind with the first two codes; the third, x00, does not appear in it.
    // The data keeps its closing blank before the line end.
    EXPECT_EQ(control::FormatInfoLogLine(*item), "2024-11-19  10:02:07 --->x00x04x01  x01 x02 x03 x04 \n");
    EXPECT_EQ(control::MessageLogPath(LocalMoment(2024, 11, 19, 23, 0, 0)),
              folder / "test/msg-2024-11-19.log");
    // Without a section or a file the texts are empty and the message is still listed.
    list.Add({0x00, 0x04, 0x01, 0x00}, 7);
    EXPECT_EQ(list.Newest()->unitText, "");
    EXPECT_EQ(list.Count(), 2u);
}

TEST_F(InfoListTest, TheTwoHundredAndFirstMessageDropsTheOldest) {
    // The kinds run from x00 to xc8 (200), so the record dropped is x00 and index 0 then holds
    // x01.
    for (int i = 0; i < 201; ++i)
        list.Add({static_cast<std::uint8_t>(i), 2, 5}, 0);
    EXPECT_EQ(list.Count(), 200u);
    EXPECT_EQ(list.Item(0)->kind, "x01");
    EXPECT_EQ(list.Newest()->kind, "xc8");
    EXPECT_FALSE(list.Item(200));
    int notified = 0;
    // The callback is set after the additions, so the one call counted comes from Clear.
    list.SetDialogWindow([&] { ++notified; });
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.NewAlarm());
    EXPECT_EQ(notified, 1);
}

TEST_F(InfoListTest, LongInfoTextsAreCut) {
    folder.Write("Info.ini", "[LANGUAGE0]\nx02=" + std::string(400, 'a') + "\n");
    EXPECT_EQ(DeviceInfoList::GetInfoText("x02", 0).size(), 259u);
}

} // namespace
