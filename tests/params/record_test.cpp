/*
 * Follows one shared settings record through its life: built and loaded on first use, reloaded in
 * place, cleared, destroyed and rebuilt. Tests write a printer file into the fixture's folder
 * first, since the first GetPrintParam or Load reads it, and then edit the record through the
 * pointer or reference they got. Other threads work on snapshots, which stay as they were taken;
 * the owner's edits reach them only after PublishPrintParam or a snapshot taken by the owner.
 */
#include "params/paramload.h"
#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::ParamTest;

TEST_F(ParamTest, FirstUseBuildsLoadsAndCreatesTheTestFolder) {
    // The folder and a file in it exist before the first use, so creating the test folder has to
    // accept an existing one and keep its contents.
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
    // This 3 lives only in memory and is never saved. Reading 0 after the rebuild therefore shows
    // a fresh load; comparing addresses would prove nothing, because the allocator may hand out
    // the same block again.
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
    // Each thread writes only its own slot and is joined before the slots are read, so the array
    // needs no lock.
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
    // Both lists must hold something before the clear, otherwise finding them empty afterwards
    // would prove nothing.
    ASSERT_FALSE(p.PrintModeLists.ResolutionList.empty());
    ASSERT_FALSE(p.MachineSettings.HeadArrangement.HeadArrayOrder.empty());
    int colors = p.MachineSettings.HeadArrangement.ColorNo;
    EXPECT_TRUE(ClearParamLists());
    EXPECT_TRUE(p.PrintModeLists.ResolutionList.empty());
    EXPECT_TRUE(p.MachineSettings.HeadArrangement.HeadArrayOrder.empty());
    EXPECT_TRUE(p.MachineSettings.Temperature.empty());
    EXPECT_TRUE(p.PrinterList.empty());
    EXPECT_EQ(p.MachineSettings.HeadArrangement.ColorNo, colors);
    // The reference taken before the clear is still good here: the reload refills the same record.
    EXPECT_TRUE(LoadParam());
    EXPECT_EQ(p.PrintModeLists.ResolutionList.size(), 2u);
}

TEST_F(ParamTest, ResetDbPrintAdjustTouchesOnlyTheEightAdjustments) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam& p = Load();
    auto& m = p.MachineSettings;
    // The eight adjustments add up to 4*5 + 4*6 = 44. One that the reset missed would leave 5 or 6
    // in the sum, and the 7 beside them must survive.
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

// A worker keeps reading the settings it started with while the owner reloads another printer file
// again and again: its lists never change or empty under it, and a snapshot taken afterwards shows the
// reloaded printer.
TEST_F(ParamTest, AReloadLeavesTheSnapshotsOfRunningThreadsWhole) {
    WriteSystemFile({BasicPrinter("A")});
    Load();
    auto started = PrintParamSnapshot();
    // A copy by value, so the worker compares the snapshot with data that no reload can reach.
    const auto resolutions = started->PrintModeLists.ResolutionList;
    ASSERT_FALSE(resolutions.empty());

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread worker([&] {
        while (!stop.load()) {
            auto now = PrintParamSnapshot();
            // An empty PrinterList in a new snapshot would mean it was taken between the clearing
            // and the refilling of a reload. The worker only counts; the owner asserts after the
            // join.
            if (started->PrintModeLists.ResolutionList != resolutions || started->PrinterList.size() != 1 ||
                now->PrinterList.empty())
                ++torn;
        }
    });
    // Even rounds write B and C, odd rounds A and C. The last round is 49, so the final file lists
    // A and C, as the closing check expects.
    for (int i = 0; i < 50; ++i) {
        WriteSystemFile({BasicPrinter(i % 2 ? "A" : "B"), BasicPrinter("C")},
                        {{"Printer", i % 2 ? "0" : "1"}});
        LoadParam();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(started->PrinterList, (StringList{"A"}));
    EXPECT_EQ(PrintParamSnapshot()->PrinterList, (StringList{"A", "C"}));
}

// Changes of the owner reach other threads once published, and the owner's own snapshots at once.
TEST_F(ParamTest, OtherThreadsSeeWhatTheOwnerPublished) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam& p = Load();
    auto fromWorker = [] {
        int seen = -1;
        // Starts as true so that the check fails unless the worker really sets it.
        // PublishPrintParam is called only if the ownership test gave false, and both must be
        // false to pass.
        bool owner = true;
        std::thread([&] {
            seen = PrintParamSnapshot()->MachineSettings.OutputCardNum;
            owner = OnPrintParamOwnerThread() || PublishPrintParam();
        }).join();
        EXPECT_FALSE(owner) << "a worker neither owns nor publishes the record";
        return seen;
    };
    const int loaded = p.MachineSettings.OutputCardNum;
    p.MachineSettings.OutputCardNum = loaded + 1;
    EXPECT_EQ(fromWorker(), loaded) << "not published yet";
    // Taking a snapshot on the owner thread publishes as a side effect, so the next worker sees
    // loaded + 1 without any PublishPrintParam.
    EXPECT_EQ(PrintParamSnapshot()->MachineSettings.OutputCardNum, loaded + 1);
    EXPECT_EQ(fromWorker(), loaded + 1) << "the owner's snapshot published it";
    p.MachineSettings.OutputCardNum = loaded + 2;
    EXPECT_TRUE(PublishPrintParam());
    EXPECT_EQ(fromWorker(), loaded + 2);
}

TEST_F(ParamTest, DestroyLeavesRecordsTheStoreDoesNotOwnAlone) {
    WriteSystemFile({BasicPrinter("A")});
    PrintParam* p = GetPrintParam();
    auto snapshot = PrintParamSnapshot();
    // A record on the stack: if the store tried to free it, the test would crash. The snapshot is
    // the second pointer the store must refuse, and the cast is needed only because snapshots are
    // const.
    PrintParam own;
    own.PrinterList = {"mine"};
    DestroyPrintParam(&own);
    DestroyPrintParam(const_cast<PrintParam*>(snapshot.get()));
    EXPECT_EQ(own.PrinterList, (StringList{"mine"}));
    EXPECT_EQ(CurrentPrintParam(), p);
    DestroyPrintParam(p);
    EXPECT_EQ(CurrentPrintParam(), nullptr);
    EXPECT_EQ(snapshot->PrinterList, (StringList{"A"})) << "a snapshot outlives the record";
}
