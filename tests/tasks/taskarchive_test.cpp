// The archive block of a task, byte by byte against its documented layout, and the count-and-blocks files.

#include "tasks/taskarchive.h"
#include "tasks/tasktext.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tasks;

namespace {

// A block laid out by hand from the documented offsets, independent of the writer.
class Block {
public:
    // Starts from zeros, so bytes that no setter touches are expected to be zero in the written
    // block, including the padding behind texts.
    Block() : bytes_(kTaskBlockSize, '\0') {}
    // Stores the low byte first by shifting, so the expected bytes do not depend on the byte order
    // of the machine: 0x12345678 becomes 78 56 34 12. Returning the block lets calls be chained.
    Block& Int32(std::size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[offset + i] = static_cast<char>(v >> (8 * i));
        return *this;
    }
    Block& Int64(std::size_t offset, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes_[offset + i] = static_cast<char>(v >> (8 * i));
        return *this;
    }
    Block& Byte(std::size_t offset, uint8_t v) {
        bytes_[offset] = static_cast<char>(v);
        return *this;
    }
    // Writes no terminator and does not check the range. The zero behind a text comes from the
    // constructor, so a shorter text laid over a longer one would leave the old tail standing.
    Block& Text(std::size_t offset, std::string_view text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size());
        return *this;
    }
    // Replaces the 64-bit time whose tag is at `offset` by the old 32-bit form.
    Block& OldTime(std::size_t offset, int32_t seconds) {
        Int32(offset, static_cast<uint32_t>(seconds));
        // Drops the 8-byte value, so 12 bytes shrink to the 4 of the old seconds. Everything
        // behind moves forward by 8, so when both times are changed the one at 953 must go before
        // the one at 941.
        bytes_.erase(offset + 4, 8);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The archived numbers in block order (the test's own list, from the documented offsets).
std::vector<int32_t*> NumbersInBlockOrder(TaskRecord& t) {
    // The order is the layout: the first 23 numbers stand before the cut byte and the last 7 after
    // it. PassCount is the eighth, hence at offset 28, which other tests rely on when they patch
    // it. The pointers are good only as long as t lives.
    return {&t.StateTextId,        &t.ColorCount,   &t.LineCount,      &t.PixelWidth,     &t.BytesPerLine,
            &t.ResolutionIndex,    &t.SpeedIndex,   &t.PassCount,      &t.DirectionIndex, &t.VerticalCopies,
            &t.HorizontalCopies,   &t.Reserved1,    &t.ResumeStart,    &t.ResumePass,     &t.FileXResolution,
            &t.FileYResolution,    &t.FeatherFlag,  &t.TotalPassIndex, &t.PrintTypeIndex, &t.MirrorIndex,
            &t.InterpolationIndex, &t.CutFirstLine, &t.CutLastLine,    &t.Reserved2,      &t.Reserved3,
            &t.GreyBits,           &t.GroupCopies,  &t.CutFirstByte,   &t.CutLastByte,    &t.PrintedCount};
}

// Every archived field with a value of its own (the numbers 1, 2, ... in block order); the fields the
// block does not hold are set too.
TaskRecord SampleTask() {
    TaskRecord t;
    int32_t v = 1;
    for (int32_t* f : NumbersInBlockOrder(t))
        *f = v++;
    // Replaces the 13 that the loop put here, the thirteenth number, at offset 48. SampleBlock
    // must carry the same value.
    t.ResumeStart = -7; // signed
    t.CutEnabled = true;
    t.RemainingTimeText = "00:12:30";
    t.PreviewPath = "/works/a_12.jpg";
    t.FilePath = "/jobs/a.prn";
    t.SecondFilePath = "/jobs/b.prn";
    // Needs more than 32 bits, as does the size below, so a writer or reader that loses the upper
    // half is noticed.
    t.FileStatus.CreationTime = 0x1'2345'6789;
    t.FileStatus.LastWriteTime = 1700000000;
    t.FileStatus.Size = 0x2'0000'0001;
    // None of these flags is in the block. They are set so that the tests can see that reading
    // leaves them alone and what CopyTaskRecord does with them.
    t.ResumeRequested = t.MachinePowerLost = t.SavedInList = t.IsGroup = true;
    t.PrintXResolution = 720;
    t.GroupFilePath = "/g";
    return t;
}

// The byte image of SampleTask, written down separately. A change to a value in one of the two
// needs the same change in the other.
Block SampleBlock() {
    Block b;
    // offsets 0..88: the first 23 numbers in block order
    const uint32_t first[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, static_cast<uint32_t>(-7),
                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (std::size_t i = 0; i < std::size(first); ++i)
        b.Int32(4 * i, first[i]);
    // The flag takes a single byte, so the numbers behind it start at 93 and are not aligned to
    // four bytes.
    b.Byte(92, 1);
    const uint32_t second[] = {24, 25, 26, 27, 28, 29, 30};
    for (std::size_t i = 0; i < std::size(second); ++i)
        b.Int32(93 + 4 * i, second[i]);
    // The first text field is 40 bytes, from 121 to 160. The three paths have 260 bytes each: 161
    // + 260 = 421, 421 + 260 = 681, 681 + 260 = 941.
    b.Text(121, "00:12:30").Text(161, "/works/a_12.jpg").Text(421, "/jobs/a.prn").Text(681, "/jobs/b.prn");
    // A time is a 4-byte tag followed by an 8-byte value, so the second starts at 941 + 12 = 953
    // and the file size at 965.
    b.Int32(941, kTime64Tag).Int64(945, 0x1'2345'6789).Int32(953, kTime64Tag).Int64(957, 1700000000);
    b.Int64(965, 0x2'0000'0001);
    return b;
}

std::string BlockOf(const TaskRecord& task) {
    ArchiveWriter w;
    WriteTaskRecord(w, task);
    return w.Bytes();
}

// Succeeds only if the reader has also used up all bytes. A block read with the wrong length
// therefore fails even when its fields look right.
bool ReadBlock(const std::string& bytes, TaskRecord& task) {
    ArchiveReader r(bytes);
    return ReadTaskRecord(r, task) && r.Remaining() == 0;
}

void ExpectArchivedFieldsEqual(const TaskRecord& a, const TaskRecord& b) {
    // Compares what the writer makes of both records. Differences in fields outside the block go
    // unnoticed and need checks of their own.
    EXPECT_EQ(BlockOf(a), BlockOf(b));
}

} // namespace

TEST(TaskBlock, WritesTheDocumentedLayoutAndReadsItBack) {
    auto task = SampleTask();
    auto expected = SampleBlock().Bytes();
    ASSERT_EQ(expected.size(), kTaskBlockSize);
    EXPECT_EQ(BlockOf(task), expected);

    TaskRecord read;
    // Reads the block laid out by hand, not the writer's output, so the same mistake in writer and
    // reader cannot cancel out.
    ASSERT_TRUE(ReadBlock(expected, read));
    ExpectArchivedFieldsEqual(read, task);
    EXPECT_TRUE(read.CutEnabled);
    EXPECT_EQ(read.ResumeStart, -7);
    EXPECT_EQ(read.FileStatus.Size, 0x2'0000'0001u);
    EXPECT_EQ(read.FilePath, "/jobs/a.prn");
    // fields outside the block stay as the loader had them
    EXPECT_FALSE(read.ResumeRequested);
    EXPECT_EQ(read.GroupFilePath, "");
}

TEST(TaskBlock, AnyNonZeroCutByteReadsAsCut) {
    TaskRecord read;
    // 0x80 has its lowest bit clear and is negative as a signed char, so testing for 1 or for a
    // positive value would fail here.
    ASSERT_TRUE(ReadBlock(SampleBlock().Byte(92, 0x80).Bytes(), read));
    EXPECT_TRUE(read.CutEnabled);
    ASSERT_TRUE(ReadBlock(SampleBlock().Byte(92, 0).Bytes(), read));
    EXPECT_FALSE(read.CutEnabled);
}

// The first four bytes of a time are either kTime64Tag, with the value behind them, or the old
// seconds themselves. A stored -5 must come back as -5 and not as 4294967291.
TEST(TaskBlock, OldThirtyTwoBitTimesAreSignExtendedAndShortenTheBlock) {
    struct Case {
        const char* name;
        Block block;
        int64_t creation, lastWrite;
        std::size_t size;
    };
    // Each old time saves 8 bytes, so two of them bring the block down to kTaskBlockMinSize.
    Case cases[] = {
        {"creation old", SampleBlock().OldTime(941, 1234), 1234, 1700000000, kTaskBlockSize - 8},
        {"last write old, negative", SampleBlock().OldTime(953, -5), 0x1'2345'6789, -5, kTaskBlockSize - 8},
        {"both old", SampleBlock().OldTime(953, 99).OldTime(941, 98), 98, 99, kTaskBlockMinSize},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.block.Bytes().size(), c.size);
        TaskRecord read;
        ASSERT_TRUE(ReadBlock(c.block.Bytes(), read));
        EXPECT_EQ(read.FileStatus.CreationTime, c.creation);
        EXPECT_EQ(read.FileStatus.LastWriteTime, c.lastWrite);
        // The size stands behind both times, so it comes out right only if the reader moved on by
        // 4 bytes for an old time and by 12 for a new one.
        EXPECT_EQ(read.FileStatus.Size, 0x2'0000'0001u);
    }
}

// The field has 40 bytes and the writer keeps one for the terminator, which leaves 39 for text. A
// character that does not fit as a whole is dropped.
TEST(TaskBlock, TextsAreCutToTheirFieldAtACharacterBoundary) {
    struct Case {
        std::string text, stored;
    };
    const std::string chars13 = "一二三四五六七八九十一二三"; // 39 bytes
    // In the third case "ab" and twelve characters make 2 + 36 = 38 bytes. The thirteenth would
    // need 41, so the text ends one byte short of the limit instead of holding part of a
    // character.
    Case cases[] = {
        {std::string(50, 'x'), std::string(39, 'x')},
        {chars13 + "四", chars13},
        {"ab" + chars13, "ab" + chars13.substr(0, 36)}, // a 13th character would end at byte 41
        {std::string(39, 'y'), std::string(39, 'y')},
    };
    for (auto& c : cases) {
        TaskRecord task;
        task.RemainingTimeText = c.text;
        auto block = BlockOf(task);
        ASSERT_EQ(block.size(), kTaskBlockSize);
        // The rest of the field must be zero, so no bytes of the dropped character remain behind
        // the text.
        EXPECT_EQ(block.substr(121, 40), c.stored + std::string(40 - c.stored.size(), '\0'));
        TaskRecord read;
        ASSERT_TRUE(ReadBlock(block, read));
        EXPECT_EQ(read.RemainingTimeText, c.stored);
        EXPECT_TRUE(IsValidUtf8(read.RemainingTimeText));
    }
}

TEST(TaskBlock, FieldsWithoutATerminatorAndGbkTextsAreRead) {
    // the old workstations filled whole fields and wrote their code page
    TaskRecord read;
    // The 40 letters leave no zero in the field, so the reader has to stop at the field's end and
    // not run on into the preview path. The new file path is 11 bytes, just as long as the one it
    // covers, so nothing of the old one is left.
    ASSERT_TRUE(ReadBlock(
        SampleBlock().Text(121, std::string(40, 'z')).Text(421, "D:\\\xc4\xe3\xba\xc3.prn").Bytes(), read));
    EXPECT_EQ(read.RemainingTimeText, std::string(40, 'z'));
    EXPECT_EQ(read.FilePath, "D:\\你好.prn");
    // 0xff starts no GBK character and the final 0xc4 lacks its second byte. Each turns into one
    // replacement character, and the "a" before them survives.
    EXPECT_EQ(GbkToUtf8("a\xff\xc4"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TaskFile, CountAndBlocksRoundTrip) {
    auto a = SampleTask(), b = TaskRecord{};
    b.FilePath = "/jobs/b.prn";
    auto bytes = WriteTaskFile({&a, &b});
    ASSERT_EQ(bytes.size(), 4 + 2 * kTaskBlockSize);
    // The length is given because the literal contains zeros, at which a plain conversion to a
    // string would stop.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
    std::vector<TaskRecord> read;
    ASSERT_TRUE(ReadTaskFile(bytes, read));
    ASSERT_EQ(read.size(), 2u);
    ExpectArchivedFieldsEqual(read[0], a);
    ExpectArchivedFieldsEqual(read[1], b);
}

TEST(TaskFile, DamagedFilesAreRefused) {
    auto a = SampleTask();
    auto one = WriteTaskFile({&a});
    // Changes the count and leaves the single block as it is. 0xFFFFFFFF is -1 as a signed number,
    // and 2 asks for one block more than the file holds.
    auto withCount = [&](uint32_t n) {
        auto bytes = one;
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(n >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {
            "short count",
            "\x01\0",
        },
        {"short block", one.substr(0, one.size() - 1)},
        {"negative count", withCount(0xFFFFFFFF)},
        {"count beyond the length", withCount(2)},
        {"huge count", withCount(0x7FFFFFFF)},
    };
    // A pass count no print mode has sizes a job's masks beyond any memory: the task is damaged. Read
    // for the task list, it is left out alone and the blocks after it are read on; the writer never
    // writes it.
    auto most = SampleTask();
    // The highest count still accepted. Together with the values below, one past it and one under
    // zero, it pins the limit from both sides.
    most.PassCount = kMaxPassCount;
    for (int32_t passes : {-1, kMaxPassCount + 1, 1'000'000}) {
        SCOPED_TRACE(passes);
        auto bytes = WriteTaskFile({&most, &most, &most});
        // The count is patched into the finished bytes because the writer would leave such a task
        // out. The place is the 4-byte file count, one whole block, then offset 28 of the second
        // block.
        for (int i = 0; i < 4; ++i)
            bytes[4 + kTaskBlockSize + 28 + i] = static_cast<char>(static_cast<uint32_t>(passes) >> (8 * i));
        std::vector<TaskRecord> read, leftOut;
        // Without a list for left-out tasks, one bad pass count refuses the whole file, and even
        // the good first block is not handed out.
        EXPECT_FALSE(ReadTaskFile(bytes, read));
        EXPECT_TRUE(read.empty());
        // With the list given, the damaged task goes there and the two around it are returned.
        ASSERT_TRUE(ReadTaskFile(bytes, read, &leftOut));
        EXPECT_EQ(read.size(), 2u);
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_EQ(leftOut[0].PassCount, passes);

        auto damaged = SampleTask();
        damaged.PassCount = passes;
        std::vector<const TaskRecord*> notWritten;
        // The bytes match those of a file with one task, so the count at the front must leave out
        // the skipped task too. Otherwise the file would claim a block that is not there.
        EXPECT_EQ(WriteTaskFile({&most, &damaged}, &notWritten), WriteTaskFile({&most}));
        // The caller gets back the pointer it passed in, so it can tell which of its records was
        // skipped.
        EXPECT_EQ(notWritten, std::vector<const TaskRecord*>{&damaged});
    }
    std::vector<TaskRecord> read;
    EXPECT_TRUE(ReadTaskFile(WriteTaskFile({&most}), read));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskRecord> read;
        EXPECT_FALSE(ReadTaskFile(c.bytes, read));
        EXPECT_TRUE(read.empty());
    }
}

TEST(TaskRecordCopy, TakesEverythingButTheProgress) {
    auto task = SampleTask();
    // The access time is not in the block, so the comparison at the end cannot see it and it is
    // checked directly.
    task.FileStatus.LastAccessTime = 55;
    // Cleared in the source to show that a copy is marked as saved regardless of the original.
    task.SavedInList = false;
    auto copy = CopyTaskRecord(task);
    EXPECT_FALSE(copy.ResumeRequested);
    EXPECT_FALSE(copy.MachinePowerLost);
    EXPECT_TRUE(copy.SavedInList);
    EXPECT_EQ(copy.PrintedCount, 0);
    EXPECT_EQ(copy.Reserved2, 0);
    EXPECT_EQ(copy.GroupFilePath, "");
    EXPECT_EQ(copy.FileStatus.LastAccessTime, 0);
    // the rest is taken over
    copy.PrintedCount = task.PrintedCount;
    copy.Reserved2 = task.Reserved2;
    ExpectArchivedFieldsEqual(copy, task);
    EXPECT_EQ(copy.ResumeStart, task.ResumeStart);
    EXPECT_TRUE(copy.IsGroup);
    EXPECT_EQ(copy.PrintXResolution, 720);
}

class TaskPreviews : public testsupport::ProgramFolderTest {};

// One stored path stands for three files: a_1.jpg, a_1_White.jpg and a_1_Original.jpg, the last
// two found by adding to the name. A preview with another base name must stay.
TEST_F(TaskPreviews, DeletesThePreviewAndItsSiblingsOnly) {
    for (auto name : {"Works/a_1.jpg", "Works/a_1_White.jpg", "Works/a_1_Original.jpg", "Works/b_1.jpg"})
        folder.Write(name, "x");
    TaskRecord task;
    task.PreviewPath = (folder / "Works/a_1.jpg").string();
    task.DeletePreviews();
    EXPECT_FALSE(folder.Exists("Works/a_1.jpg"));
    EXPECT_FALSE(folder.Exists("Works/a_1_White.jpg"));
    EXPECT_FALSE(folder.Exists("Works/a_1_Original.jpg"));
    EXPECT_TRUE(folder.Exists("Works/b_1.jpg"));
    task.DeletePreviews(); // missing files are no error
    // A record that never had a preview has an empty path, which must be accepted as nothing to
    // delete.
    TaskRecord{}.DeletePreviews();
}

// The paths come from "Tasks.dat" and group files: only the program's own pictures in its works folder
// are deleted, whatever a damaged or foreign file names.
TEST_F(TaskPreviews, LeavesEveryFileOutsideTheWorksFolder) {
    for (auto name :
         {"cfg/quillon.ini", "cfg/a.jpg", "cfg/a_White.jpg", "Works/sub/c.jpg", "Works/d.prn", "outside.jpg"})
        folder.Write(name, "x");
    const auto works = folder / "Works";
    // The paths fail for different reasons: another folder, a way out through "..", a subfolder, a
    // wrong extension inside the right folder, and a bare relative name. For cfg/a.jpg the sibling
    // a_White.jpg must stay as well.
    for (const std::string& path :
         {(folder / "cfg/a.jpg").string(), (works / "../cfg/a.jpg").string(), (works / "sub/c.jpg").string(),
          (works / "d.prn").string(), (folder / "cfg/quillon.ini").string(), std::string("outside.jpg")}) {
        SCOPED_TRACE(path);
        TaskRecord task;
        task.PreviewPath = path;
        task.DeletePreviews();
    }
    for (auto name :
         {"cfg/quillon.ini", "cfg/a.jpg", "cfg/a_White.jpg", "Works/sub/c.jpg", "Works/d.prn", "outside.jpg"})
        EXPECT_TRUE(folder.Exists(name)) << name;
    // a link in the works folder is not followed to what it names
    std::filesystem::create_symlink(folder / "outside.jpg", works / "link.jpg");
    TaskRecord linked;
    linked.PreviewPath = (works / "link.jpg").string();
    linked.DeletePreviews();
    EXPECT_TRUE(folder.Exists("outside.jpg"));
}
