#pragma once

// The archive form of tasks: each task a fixed little-endian block, and the files that hold a count
// followed by that many blocks ("Tasks.dat" and the group files).

#include "tasks/taskrecord.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tasks {

// A task block as written: both file times in their 64-bit form.
inline constexpr std::size_t kTaskBlockSize = 973;
// The shortest block a reader can meet: both times in the old 32-bit form.
inline constexpr std::size_t kTaskBlockMinSize = kTaskBlockSize - 2 * 8;
// Announces a 64-bit time; any other first word is itself a 32-bit time.
inline constexpr uint32_t kTime64Tag = 0x8000000A;

inline constexpr std::size_t kTimeTextField = 40;
inline constexpr std::size_t kPathField = 260;

// Appends values in the archive's byte order.
class ArchiveWriter {
public:
    void PutInt32(int32_t value);
    void PutInt64(int64_t value);
    void PutByte(uint8_t value);
    // A time in its 64-bit form: the tag, then the seconds.
    void PutTime(int64_t seconds);
    // `text` cut at a character boundary to `fieldSize` - 1 bytes, then zeros up to `fieldSize`.
    void PutText(std::string_view text, std::size_t fieldSize);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads values in the archive's byte order; a read past the end fails and every later read fails too.
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view bytes) : bytes_(bytes) {}

    bool GetInt32(int32_t& value);
    bool GetInt64(int64_t& value);
    bool GetByte(uint8_t& value);
    // Either time form.
    bool GetTime(int64_t& seconds);
    // The field up to its first zero byte (the whole field without one), read as UTF-8 or GBK.
    bool GetText(std::string& text, std::size_t fieldSize);

    std::size_t Remaining() const { return failed_ ? 0 : bytes_.size() - position_; }
    bool Failed() const { return failed_; }

private:
    bool Take(std::size_t count, std::string_view& piece);
    bool GetLittleEndian(std::size_t count, uint64_t& value);

    std::string_view bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// The task's block. Fields that the block does not hold are left out.
void WriteTaskRecord(ArchiveWriter& archive, const TaskRecord& task);
// Fills the fields the block holds; the others keep their values. False on a short block.
bool ReadTaskRecord(ArchiveReader& archive, TaskRecord& task);
// Whether a task file takes the task: its pass count is one a print mode has (0..kMaxPassCount).
bool TaskRecordFits(const TaskRecord& task);

// A count and the blocks of the tasks that fit; the others are left out (listed in `leftOut` when
// given), so that what is written always reads back.
std::string WriteTaskFile(const std::vector<const TaskRecord*>& tasks,
                          std::vector<const TaskRecord*>* leftOut = nullptr);
// The tasks of a count-and-blocks file; false when the file is short, its count is negative or larger
// than its length can hold. A whole block whose task does not fit fails the file, unless `leftOut` is
// given: then that task goes there and the blocks after it are read on.
bool ReadTaskFile(std::string_view bytes, std::vector<TaskRecord>& tasks,
                  std::vector<TaskRecord>* leftOut = nullptr);

// Reads a whole regular file; false when it is missing, not a plain file or cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

} // namespace tasks
