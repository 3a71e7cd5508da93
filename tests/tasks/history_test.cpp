// The job's history line, its month file, and the daily output archive.

#include "params/logwriter.h"
#include "platform/profile.h"
#include "tasks/history.h"
#include "tasks/statistics.h"
#include "tests/support/localmoment.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <thread>

using namespace tasks;
namespace fs = std::filesystem;

namespace {

using testsupport::LocalMoment;

// The shared job for most tests here. Its path must come out as the bare name poster.prn, its 4
// passes as 04, direction 0 as 00 and its start time as the closing 20240305080910, so changing a
// value here changes the expected lines below.
HistoryJob Job() {
    HistoryJob job;
    job.FilePath = "D:\\jobs\\poster.prn";
    job.Passes = 4;
    job.DirectionIndex = 0;
    job.XResolution = 720;
    job.YResolution = 600;
    job.StartTime = HistoryTime{2024, 3, 5, 8, 9, 10};
    return job;
}

// The writers are called without a folder, yet the tests read their output through the fixture's
// folder, so both have to resolve to the same place.
class HistoryTest : public testsupport::ProgramFolderTest {};

TEST(HistoryLine, HasTheEightFieldsAndTheTextStreamLineEnd) {
    struct Case {
        const char* name;
        double area;
        int printed, total;
        const char* tail; // area, percent and start
    } cases[] = {
        {"stopped at 45 of 50", 10, 45, 50, "9.00>90.0>20240305080910"},
        {"46 of 50", 10, 46, 50, "9.20>92.0>20240305080910"},
        {"more passes than planned", 10, 60, 50, "12.00>100.0>20240305080910"},
        {"a job without passes", 10, 0, 0, "0.00>0.0>20240305080910"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatHistoryLine(Job(), c.area, c.printed, c.total, HistoryTime{2024, 3, 5, 12, 13, 14}),
                  std::string("20240305121314>poster.prn>04>00>720X600>") + c.tail + "\r\r\n");
    }
    auto job = Job();
    // A missing start or finish time still fills its field, with 00000000-1-1-1, so the line keeps
    // eight fields. Passes of 12 need no padding.
    job.StartTime.reset();
    job.DirectionIndex = 1;
    job.Passes = 12;
    EXPECT_EQ(FormatHistoryLine(job, 1, 1, 1, std::nullopt),
              "00000000-1-1-1>poster.prn>12>01>720X600>1.00>100.0>00000000-1-1-1\r\r\n");
}

// The character > separates fields and a line end closes the record, so each such character in a
// name becomes one underscore. CR and LF count separately, which is why c.prn follows two of them.
// Both slash styles end the folder part.
TEST(HistoryLine, TheNameStaysOneField) {
    EXPECT_EQ(HistoryName("poster.prn"), "poster.prn");
    EXPECT_EQ(HistoryName("D:\\a\\b.prn"), "b.prn");
    EXPECT_EQ(HistoryName("/home/op/b.prn"), "b.prn");
    EXPECT_EQ(HistoryName("RIP"), "RIP");
    EXPECT_EQ(HistoryName("/j/a>b\r\nc.prn"), "a_b__c.prn");
    auto job = Job();
    job.FilePath = "x>y\n.prn";
    EXPECT_EQ(SplitHistoryLine(FormatHistoryLine(job, 1, 1, 1, HistoryTime{}))[1], "x_y_.prn");
}

// The threshold is strict: 45 of 50 is exactly nine tenths and does not count, 46 of 50 does, and
// a total of 0 never does. Counting adds horizontal times vertical copies, so 1 + 2 x 3 = 7. A cut
// task is refused even at 50 of 50.
TEST(HistoryLine, CopiesCountAboveNineTenthsUnlessCut) {
    TaskRecord task;
    task.HorizontalCopies = 2;
    task.VerticalCopies = 3;
    task.PrintedCount = 1;
    EXPECT_FALSE(CountsCopies(task, 45, 50));
    EXPECT_TRUE(CountsCopies(task, 46, 50));
    EXPECT_FALSE(CountsCopies(task, 1, 0));
    CountPrintedCopies(task);
    EXPECT_EQ(task.PrintedCount, 7);
    task.CutEnabled = true;
    EXPECT_FALSE(CountsCopies(task, 50, 50));
}

// TotalPassIndex selects from the list of pass texts, so index 1 gives "8". Index 2 lies past the
// end of the two entries and gives 0 passes rather than an error.
TEST(HistoryLine, JobOfATask) {
    TaskRecord task;
    task.FilePath = "/j/a.prn";
    task.TotalPassIndex = 1;
    task.DirectionIndex = 1;
    task.PrintXResolution = 1440;
    task.PrintYResolution = 900;
    auto job = HistoryJobOf(task, {"4", "8"}, HistoryTime{2024, 1, 1, 0, 0, 0});
    EXPECT_EQ(job.Passes, 8);
    EXPECT_EQ(job.XResolution, 1440);
    EXPECT_EQ(job.YResolution, 900);
    task.TotalPassIndex = 2;
    EXPECT_EQ(HistoryJobOf(task, {"4", "8"}, std::nullopt).Passes, 0);
}

// The month file follows the finish moment and not the job's start: all three jobs start on 5
// March, yet the one finished on 1 April goes into 202404.dat.
TEST_F(HistoryTest, JobsOfAMonthShareItsFileAndReadBackAsEightFields) {
    ASSERT_TRUE(WriteHistory(Job(), 2, 1, 1, LocalMoment(2024, 3, 5, 10)));
    std::ifstream reader(folder / "History/202403.dat"); // a statistics page has it open meanwhile
    ASSERT_TRUE(WriteHistory(Job(), 3, 1, 1, LocalMoment(2024, 3, 6, 11)));
    ASSERT_TRUE(WriteHistory(Job(), 4, 1, 1, LocalMoment(2024, 4, 1, 9)));

    auto march = folder.Read("History/202403.dat");
    EXPECT_EQ(march, "20240305100000>poster.prn>04>00>720X600>2.00>100.0>20240305080910\r\r\n"
                     "20240306110000>poster.prn>04>00>720X600>3.00>100.0>20240305080910\r\r\n");
    EXPECT_TRUE(folder.Exists("History/202404.dat"));

    std::vector<std::string> lines;
    ASSERT_TRUE(ReadHistoryFile(folder / "History/202403.dat", lines));
    ASSERT_EQ(lines.size(), 2u);
    auto fields = SplitHistoryLine(lines[1]);
    EXPECT_EQ(fields[5], "3.00");
    // Lines end in CR CR LF and reading back removes just one CR with the LF, so the last field
    // keeps a CR that a parser of the start time has to allow for.
    EXPECT_EQ(fields[7], "20240305080910\r");
}

TEST_F(HistoryTest, ALineIsTriedAgainAndNeverLostSilently) {
    // the folder comes back while the writer is still trying
    folder.Write("History", "a file where the folder should be");
    // While History is a plain file no month file can be created in it, so the first attempts
    // fail. The append has to be still trying when the folder appears after about 50 ms.
    std::thread fixer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fs::remove(folder / "History");
        fs::create_directory(folder / "History");
    });
    auto line = FormatHistoryLine(Job(), 2, 1, 1, HistoryTime{2024, 1, 2, 3, 4, 5});
    // This stays an EXPECT: an ASSERT would return with the thread still joinable, and destroying
    // it then ends the program through std::terminate.
    EXPECT_TRUE(AppendHistoryLine(folder / "History/202401.dat", line));
    fixer.join();
    EXPECT_EQ(folder.Read("History/202401.dat"), line);

    // it never comes back: the line goes into the command log and the writer hears of it
    fs::remove_all(folder / "History");
    folder.Write("History", "a file where the folder should be");
    EXPECT_FALSE(WriteHistory(Job(), 2, 1, 1));
    // The log must be flushed before its files are searched, or the line could still be waiting to
    // be written.
    ASSERT_TRUE(params::FlushLog());
    bool logged = false;
    // The finish time is not fixed in this call, so the search starts at the name field.
    for (const auto& entry : fs::directory_iterator(folder / "test"))
        logged = logged || testsupport::ReadFile(entry.path()).find(">poster.prn>04>00>720X600>2.00>") !=
                               std::string::npos;
    EXPECT_TRUE(logged);
}

// A second update on the same day adds to that day's record, 1.5 + 2.0 = 3.5, and the record keeps
// the time of the first update, nine o'clock.
TEST_F(HistoryTest, OutputArchiveKeepsOneRecordADay) {
    ASSERT_TRUE(UpdateOutputStatistics(1.5, LocalMoment(2024, 5, 1, 9)));
    ASSERT_TRUE(UpdateOutputStatistics(2.0, LocalMoment(2024, 5, 1, 17)));
    ASSERT_TRUE(UpdateOutputStatistics(4.0, LocalMoment(2024, 5, 2, 8)));

    auto bytes = folder.Read("output.dat");
    EXPECT_EQ(bytes.size(), 4u + 2 * 20);
    std::vector<OutputDayRecord> days;
    ASSERT_TRUE(ReadOutputStatistics(bytes, days));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_DOUBLE_EQ(days[0].Area, 3.5);
    EXPECT_EQ(days[0].Time, std::chrono::system_clock::to_time_t(LocalMoment(2024, 5, 1, 9)));
    EXPECT_DOUBLE_EQ(days[1].Area, 4.0);

    // a failed write and a damaged archive both leave the file as it was
    platform::profile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(UpdateOutputStatistics(1, LocalMoment(2024, 5, 3)));
    // The switch outlasts the call, so it has to be reset here; otherwise the next refusal would
    // not prove that the damaged archive was noticed.
    platform::profile::SetWriteFailureForTesting(false);
    EXPECT_EQ(folder.Read("output.dat"), bytes);
    // The count still says two records, which need 44 bytes, but 30 bytes end inside the second
    // one.
    folder.Write("output.dat", bytes.substr(0, 30));
    EXPECT_FALSE(UpdateOutputStatistics(1, LocalMoment(2024, 5, 3)));
    EXPECT_EQ(folder.Read("output.dat"), bytes.substr(0, 30));
}

TEST(OutputArchive, ReadsOldTimesAndRefusesImpossibleCounts) {
    // An old record is 12 bytes, a four-byte time and an eight-byte double, against 20 in the
    // current layout. The explicit lengths matter because the text contains zero bytes, at which a
    // plain C string would end.
    std::string old("\x01\0\0\0"
                    "\x10\0\0\0",
                    8);
    old += std::string("\0\0\0\0\0\0\xf8\x3f", 8); // 1.5
    std::vector<OutputDayRecord> days;
    ASSERT_TRUE(ReadOutputStatistics(old, days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Time, 16);
    EXPECT_DOUBLE_EQ(days[0].Area, 1.5);
    // A count of 2 over the data of one record is refused, as is a huge count with no data behind
    // it. The refusal also clears the vector, which still held the record read above.
    EXPECT_FALSE(ReadOutputStatistics(std::string("\x02\0\0\0", 4) + old.substr(4), days));
    EXPECT_FALSE(ReadOutputStatistics(std::string("\xff\xff\xff\xff", 4), days));
    EXPECT_TRUE(days.empty());
}

} // namespace
