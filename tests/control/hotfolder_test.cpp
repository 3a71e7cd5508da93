/*
 * Drives the hot folder worker one cycle at a time over a temporary folder, with a frame made of
 * lambdas. Each notification the worker sends is noted in sent and carried out on the list of
 * tasks, the machine state and the files, so the worker sees the results at its next look. Tests
 * steer the outcome of a print through onPrint and then compare the codes, the folder and the
 * counters. A new file must show the same size at two looks before it is taken, so most tests need
 * more than one cycle for it. The last two tests run the worker on real threads.
 */
#include "control/hotfolder.h"

#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "tasks/ripfilewriter.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using control::FileSettle;
using testsupport::MessageBoxRecorder;

// Writes a complete job with a matching header, which the worker needs before it makes a task of a
// file. A failed assertion here leaves this helper but not the test that called it.
void WriteJob(const fs::path& file, int lines = 4) {
    RipRasterGeometry g;
    g.Width = 64;
    g.Lines = lines;
    ASSERT_TRUE(WriteRipFile(file, MakeRipHeader(g), RipPatternFiller(RipPattern::Solid, MakeRipHeader(g))));
}

std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths)
        names.push_back(fs::path(p).filename().string());
    return names;
}

class HotFolderTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override {
        dir = folder / "HotFolder";
        fs::create_directories(dir);
        param.MachineSettings.AutoDetectFilePrintPath = dir.string();
        param.MachineSettings.AutoDetectFilePrintIfUse = 1;
        // The flag is shared by the whole process, and one left raised would stop the next worker.
        machine::AutoDetectStopFlag = 0;
    }
    void TearDown() override { machine::AutoDetectStopFlag = 0; }

    // A frame whose print command finishes at once with `onPrint` deciding the outcome.
    control::HotFolderFrame Frame() {
        control::HotFolderFrame f;
        // Open codes add the name to the list and delete codes take it out, which is what
        // containsTaskFile reports afterwards. Names are kept without their folder, so tests can
        // compare them with short literals.
        f.sendFrameNotify = [this](int code, const std::string& path) {
            const std::string name = fs::path(path).filename().string();
            sent.emplace_back(code, name);
            if (code == control::kHotOpenTask || code == control::kHotOpenTaskToPrint)
                inList.push_back(name);
            if (code == control::kHotDeleteTask || code == control::kHotDeleteTaskAndFile)
                std::erase(inList, name);
            if (code == control::kHotNextPrint) {
                // Set to ready before onPrint runs, so a test's own outcome has the last word.
                state = machine::state::kReady;
                if (onPrint)
                    onPrint();
            }
            // The frame removes the file, and for this code alone; after kHotDeleteTask it stays
            // in the folder.
            if (code == control::kHotDeleteTaskAndFile)
                fs::remove(path);
        };
        f.containsTaskFile = [this](const std::string& path) {
            return std::count(inList.begin(), inList.end(), fs::path(path).filename().string()) > 0;
        };
        f.runReturn = [this] { state = machine::state::kReady; };
        f.runFlash = [this] { ++flashes; };
        f.turnAutoPrintOff = [this] { ++autoOff; };
        f.machineState = [this] { return state; };
        // Counts down with each look: a value of 3 answers true three times and then false. The
        // first condition keeps it from going below 0.
        f.printJobRunning = [this] { return runningLooks > 0 && runningLooks-- > 0; };
        return f;
    }
    control::HotFolderWorker Worker() {
        // The settings are copied at each request, and the pause does nothing, so cycles follow
        // one another without delay.
        return control::HotFolderWorker(
            Frame(), [this] { return std::make_shared<PrintParam>(param); }, [](int) {});
    }
    // Runs cycles until one handled something (at most a few: a new file first has to hold still).
    void Cycle(control::HotFolderWorker& worker) {
        // Watches the number of notifications. For a new file the first cycle notes its size and
        // the second acts on it; the third is a reserve. If nothing is sent, the loop ends quietly
        // and the checks of the test decide.
        const auto before = sent.size();
        for (int i = 0; i < 3 && sent.size() == before; ++i)
            ASSERT_TRUE(worker.RunCycle(param));
    }

    fs::path dir;
    PrintParam param;
    int state = machine::state::kReady;
    std::vector<std::pair<int, std::string>> sent;
    std::vector<std::string> inList;
    std::function<void()> onPrint;
    int flashes = 0;
    int autoOff = 0;
    // How many more looks find the print job still running.
    int runningLooks = 0;
};

TEST_F(HotFolderTest, ScanTakesOnlyTheFourExtensionsAndOnlyFilesThatHoldStill) {
    // The accepted endings are four exact spellings and not a comparison without case, so e.Prn is
    // left out. The folder sub.prn has a fitting name but is no file.
    for (const char* name : {"a.prn", "b.PRN", "c.prt", "d.PRT", "e.Prn", "f.txt", "g", "h.prn.bak"})
        testsupport::WriteFile(dir / name, "x");
    fs::create_directory(dir / "sub.prn");
    FileSettle settle;
    std::vector<std::string> files;
    control::ScanHotFolder(dir.string(), files, settle);
    EXPECT_TRUE(files.empty()) << "a file is taken only once its size held still between two looks";
    // The same folder with a slash at the end. The files must be known again from the first look,
    // or they would count as new and the list would stay empty.
    control::ScanHotFolder(dir.string() + "/", files, settle);
    auto names = Names(files);
    // Sorted because a directory is read in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.prn", "b.PRN", "c.prt", "d.PRT"}));

    // A file still growing is left out; the others are still taken.
    testsupport::WriteFile(dir / "a.prn", "xx");
    control::ScanHotFolder(dir.string(), files, settle);
    // Four names were in the vector before, so three also shows that a scan refills it and does
    // not append.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(std::count(files.begin(), files.end(), (dir / "a.prn").string()), 0);
}

TEST_F(HotFolderTest, ScanByTimeListsOldestFirstWhateverTheNames) {
    const std::vector<std::string> created = {"m.prn", "c.prn", "x.prn", "a.prn", "q.prn"};
    for (const auto& name : created) {
        testsupport::WriteFile(dir / name, "x");
        // The gap gives each file a time of its own; with equal times the order would not be
        // defined.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    std::vector<std::string> files;
    // Called without a FileSettle, so the files are listed at the first look.
    control::ScanHotFolderByTime(dir.string(), files);
    EXPECT_EQ(Names(files), created);
}

TEST_F(HotFolderTest, PrintsOneFilePerCycleAndRemovesItsTaskAndFile) {
    WriteJob(dir / "one.prn");
    WriteJob(dir / "two.prn");
    auto worker = Worker();
    Cycle(worker);
    // One job is three notifications: open, print, delete. Which of the two files comes first is
    // open, so the delete is compared with the name that was opened.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].first, control::kHotOpenTaskToPrint);
    EXPECT_EQ(sent[1].first, control::kHotNextPrint);
    EXPECT_EQ(sent[2], std::make_pair(control::kHotDeleteTaskAndFile, sent[0].second));
    Cycle(worker);
    EXPECT_EQ(sent.size(), 6u);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(HotFolderTest, TheTaskAndFileGoOnlyOnceThePrintJobHasEndedNotWhenTheStateReadsReady) {
    WriteJob(dir / "job.prn");
    // -1 stands for no delete seen yet, so 0 below can come from a real delete alone.
    int runningAtDelete = -1;
    // The state already reads ready at this point while the job still runs for three more looks. A
    // worker that went by the state would delete with 3 looks left.
    onPrint = [this] { runningLooks = 3; };
    auto worker = control::HotFolderWorker(
        [this, &runningAtDelete] {
            auto f = Frame();
            // The capture copies the fixture's function before the assignment replaces it. The
            // wrapper notes the looks left at the moment of the delete and then passes the call
            // on.
            f.sendFrameNotify = [this, &runningAtDelete, send = f.sendFrameNotify](int code,
                                                                                   const std::string& path) {
                if (code == control::kHotDeleteTaskAndFile)
                    runningAtDelete = runningLooks;
                send(code, path);
            };
            return f;
        }(),
        [this] { return std::make_shared<PrintParam>(param); }, [](int) {});
    Cycle(worker);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].first, control::kHotDeleteTaskAndFile);
    EXPECT_EQ(runningAtDelete, 0) << "the delete came while the job still ran: the task view refuses it";
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(HotFolderTest, CancelledJobKeepsItsFileWhenSetAndTheFileIsFoundAgain) {
    param.MachineSettings.AutoDetectKeepFileWhenCancel = 1;
    WriteJob(dir / "job.prn");
    onPrint = [] { machine::PrintCancelledFlag = 1; };
    auto worker = Worker();
    Cycle(worker);
    ASSERT_EQ(sent.size(), 3u);
    // The cancelled job loses its task but not its file, which takes the code without the file
    // part.
    EXPECT_EQ(sent[2].first, control::kHotDeleteTask);
    EXPECT_TRUE(fs::exists(dir / "job.prn"));
    onPrint = nullptr;
    Cycle(worker);
    EXPECT_EQ(sent.size(), 6u) << "the kept file comes back as a new file";

    param.MachineSettings.AutoDetectKeepFileWhenCancel = 0;
    onPrint = [] { machine::PrintCancelledFlag = 1; };
    Cycle(worker);
    EXPECT_EQ(sent.back().first, control::kHotDeleteTaskAndFile);
}

TEST_F(HotFolderTest, RefusedJobFlashesAndAsksWhetherToDeleteTheFile) {
    param.MachineSettings.AutoFlash = 1;
    WriteJob(dir / "bad.prn");
    onPrint = [] { machine::PrintAcceptedFlag = 0; };
    // No comes first because it leaves the file in the folder, and the second pass needs the same
    // file again.
    for (auto answer : {platform::MessageAnswer::No, platform::MessageAnswer::Yes}) {
        MessageBoxRecorder boxes(answer);
        // After No both the file and its task stay; here the operator removed the task in between.
        EXPECT_EQ(inList.size(), sent.empty() ? 0u : 1u);
        // A file whose task is in the list is not taken up again, so the name has to go before the
        // next worker can find the job.
        inList.clear();
        sent.clear();
        auto worker = Worker();
        Cycle(worker);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, control::kHotFolderCaption);
        EXPECT_EQ(shown[0].text, res::LoadString(4181));
        boxes.Clear();
        // After No the print is the last notification and no delete follows; after Yes the task
        // and the file go together.
        EXPECT_EQ(sent.back().first, answer == platform::MessageAnswer::Yes ? control::kHotDeleteTaskAndFile
                                                                            : control::kHotNextPrint);
    }
    // One flash for each refused job, whatever the answer was.
    EXPECT_EQ(flashes, 2);
    EXPECT_FALSE(fs::exists(dir / "bad.prn"));
}

TEST_F(HotFolderTest, OpenOnlyModeOpensEveryNewFileAndPrintsNone) {
    param.MachineSettings.AutoDetectFileJustOpen = 1;
    for (const char* name : {"a.prn", "b.prn", "c.prt"})
        WriteJob(dir / name);
    // b.prn already has a task and is passed over. The other two are both opened within one cycle,
    // unlike printing, which takes one file per cycle.
    inList = {"b.prn"};
    auto worker = Worker();
    Cycle(worker);
    auto names = sent;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::pair<int, std::string>>{{control::kHotOpenTask, "a.prn"},
                                                               {control::kHotOpenTask, "c.prt"}}));
}

TEST_F(HotFolderTest, FileWithABadHeaderNeverBecomesATask) {
    // One file has no readable header at all. The other announces 100 lines but is cut to 58
    // bytes, far less than those lines need.
    testsupport::WriteFile(dir / "junk.prn", std::string(200, 'z'));
    WriteJob(dir / "short.prn", 100);
    fs::resize_file(dir / "short.prn", 48 + 10);
    param.MachineSettings.AutoDetectFileJustOpen = 1;
    auto worker = Worker();
    // Three cycles are more than the two looks a file needs, so the files are refused for their
    // content and not for being new.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(worker.RunCycle(param));
    EXPECT_TRUE(sent.empty());
    // A good file still gets through while the two bad ones lie in the folder.
    WriteJob(dir / "good.prn");
    Cycle(worker);
    EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{{control::kHotOpenTask, "good.prn"}}));
}

TEST_F(HotFolderTest, OldestFirstStopsAtAFileStillBeingWritten) {
    param.MachineSettings.AutoDetectFileJustOpen = 1;
    param.MachineSettings.AutoDetectFileOrderByTime = 1;
    WriteJob(dir / "z_old.prn");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    WriteJob(dir / "a_new.prn");
    auto worker = Worker();
    ASSERT_TRUE(worker.RunCycle(param)); // first look at both
    // The oldest grows: the list ends there, and the newer file waits behind it.
    std::ofstream(dir / "z_old.prn", std::ios::app) << "more";
    // a_new.prn has held still for two looks and could be taken, but it may not overtake the older
    // file that has just grown.
    ASSERT_TRUE(worker.RunCycle(param));
    EXPECT_TRUE(sent.empty());
    // Takes the four bytes of "more" off again, so the size fits the header. This is one more
    // change of size and needs another look. It also makes z_old.prn the file written last, yet it
    // has to open first: the order does not follow the last write.
    fs::resize_file(dir / "z_old.prn", fs::file_size(dir / "z_old.prn") - 4);
    Cycle(worker);
    Cycle(worker);
    EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{{control::kHotOpenTask, "z_old.prn"},
                                                              {control::kHotOpenTask, "a_new.prn"}}));
}

TEST_F(HotFolderTest, NothingHappensUnlessOnAndTheMachineIsReady) {
    WriteJob(dir / "job.prn");
    auto worker = Worker();
    state = machine::state::kPrinting;
    // As many cycles as Cycle would run, so a settled file has had its chance and the state alone
    // holds it back.
    for (int i = 0; i < 3; ++i)
        worker.RunCycle(param);
    state = machine::state::kReady;
    param.MachineSettings.AutoDetectFilePrintIfUse = 0;
    for (int i = 0; i < 3; ++i)
        worker.RunCycle(param);
    EXPECT_TRUE(sent.empty());
    // Idle flashing is ready enough: the carriage is returned first.
    param.MachineSettings.AutoDetectFilePrintIfUse = 1;
    state = machine::state::kIdleFlashing;
    Cycle(worker);
    // Three notifications are one complete job, so the print went through from idle flashing.
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(HotFolderTest, DecliningTheStartQuestionTurnsAutomaticPrintingOff) {
    WriteJob(dir / "job.prn");
    for (auto answer : {platform::MessageAnswer::Yes, platform::MessageAnswer::No}) {
        MessageBoxRecorder boxes(answer);
        Worker().AskAtStart(param);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, res::LoadString(4180));
        boxes.Clear();
    }
    // Both answers were given, and the count of one belongs to No.
    EXPECT_EQ(autoOff, 1);
}

TEST_F(HotFolderTest, ThreadEndsOnItsStopFlagAndSignalsItsEnd) {
    // The event is shared by the process and may still be set from an earlier run, which would
    // satisfy the wait below too early.
    machine::AutoDetectEndedEvent.Reset();
    control::HotFolderWorker worker(
        Frame(), [this] { return std::make_shared<PrintParam>(param); },
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 20)); });
    std::thread thread([&] { worker.AutoDetectPrintProc(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    machine::AutoDetectStopFlag = 1;
    EXPECT_TRUE(machine::AutoDetectEndedEvent.Wait(2000));
    thread.join();
}

// The frame's thread object: nothing to wait for before a start; a join stops a worker still in its
// first pause and leaves nothing to wait for.
TEST_F(HotFolderTest, ThreadObjectJoinsAWorkerInItsPause) {
    control::HotFolderThread thread;
    EXPECT_TRUE(thread.WaitEnded(0));
    thread.Start(Frame(), [this] { return std::make_shared<PrintParam>(param); });
    // Fifty milliseconds are too short for the worker to leave its first pause, so this shows that
    // it really runs before the join stops it.
    EXPECT_FALSE(thread.WaitEnded(50));
    thread.Join([] {});
    EXPECT_TRUE(thread.WaitEnded(0));
    // Join raises the flag itself and leaves it raised; TearDown lowers it for the next test.
    EXPECT_EQ(machine::AutoDetectStopFlag, 1);
    thread.Join([] {}); // a second join finds nothing to wait for
}

} // namespace
