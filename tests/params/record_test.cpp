#include "params/paramload.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <thread>

using testsupport::ParamTest;

TEST_F(ParamTest, FirstUseBuildsLoadsAndCreatesTheTestFolder) {
    folder.Write("test/keep.txt", "old log");
    WriteSystemFile({BasicPrinter("A")});
    PrintParam* p = GetPrintParam();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPrintParam(), p);
    EXPECT_EQ(p->PrinterList, (StringList{"A"}));
    EXPECT_EQ(folder.Read("test/keep.txt"), "old log");
    EXPECT_EQ(p->TestFolderPath, (folder / "test").string());
}

TEST_F(ParamTest, TestFolderIsCreatedWhenMissing) {
    WriteSystemFile({BasicPrinter("A")});
    GetPrintParam();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "test"));
}

TEST_F(ParamTest, ADestroyedRecordIsRebuiltNotReused) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam* first = GetPrintParam();
    first->MachineSettings.Calibration.StepFeatherIndex = 3;
    DestroyPrintParam(first);
    EXPECT_EQ(CurrentPrintParam(), nullptr);
    PrintParam* second = GetPrintParam();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->MachineSettings.Calibration.StepFeatherIndex, 0);
    EXPECT_EQ(second->PrinterList, (StringList{"A"}));
}

TEST_F(ParamTest, ThreadsRacingToTheFirstUseGetOneRecord) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam* seen[8] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = GetPrintParam(); });
    for (auto& t : threads)
        t.join();
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0]->PrinterList.size(), 1u);
}

TEST_F(ParamTest, AReloadKeepsTheRecordsAddress) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam* p = GetPrintParam();
    EXPECT_TRUE(LoadParam());
    EXPECT_EQ(GetPrintParam(), p);
}

TEST_F(ParamTest, ClearParamListsEmptiesListsOnly) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam& p = Load();
    ASSERT_FALSE(p.PrintModeLists.ResolutionList.empty());
    ASSERT_FALSE(p.MachineSettings.HeadArrangement.HeadArrayOrder.empty());
    int colors = p.MachineSettings.HeadArrangement.ColorNo;
    EXPECT_TRUE(ClearParamLists());
    EXPECT_TRUE(p.PrintModeLists.ResolutionList.empty());
    EXPECT_TRUE(p.MachineSettings.HeadArrangement.HeadArrayOrder.empty());
    EXPECT_TRUE(p.MachineSettings.Temperature.empty());
    EXPECT_TRUE(p.PrinterList.empty());
    EXPECT_EQ(p.MachineSettings.HeadArrangement.ColorNo, colors);
    EXPECT_TRUE(LoadParam());
    EXPECT_EQ(p.PrintModeLists.ResolutionList.size(), 2u);
}

TEST_F(ParamTest, ResetDbPrintAdjustTouchesOnlyTheEightAdjustments) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam& p = Load();
    auto& m = p.MachineSettings;
    m.DbPrtShiftLR = m.DbPrtShiftUpDown = m.DbPrtRotateLUp = m.DbPrtRotateRUp = 5;
    m.DbPrtShiftLR_Real = m.DbPrtShiftUpDown_Real = m.DbPrtRotateLUp_Real = m.DbPrtRotateRUp_Real = 6;
    m.DBPrtMPCount = 7;
    ResetDbPrintAdjust();
    EXPECT_EQ(m.DbPrtShiftLR + m.DbPrtShiftUpDown + m.DbPrtRotateLUp + m.DbPrtRotateRUp +
                  m.DbPrtShiftLR_Real + m.DbPrtShiftUpDown_Real + m.DbPrtRotateLUp_Real +
                  m.DbPrtRotateRUp_Real,
              0);
    EXPECT_EQ(m.DBPrtMPCount, 7);
}
