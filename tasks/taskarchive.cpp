/*
 * Turns task records into little-endian bytes and back. Two tables of number fields and one of
 * text fields fix the block's layout, and WriteTaskRecord and ReadTaskRecord walk the same tables
 * in the same order, which keeps them in step. The reader's failure flag sticks, so a whole block
 * can be read before one check at its end. WriteTaskFile and ReadTaskFile put a count in front of
 * the blocks and both apply TaskRecordFits.
 */
#include "tasks/taskarchive.h"

#include "tasks/tasktext.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace tasks {

void ArchiveWriter::PutInt32(int32_t value) {
    // Shifting the unsigned form keeps the bit pattern of negative numbers, whatever the machine's
    // own byte order: -2 goes out as FE FF FF FF.
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void ArchiveWriter::PutInt64(int64_t value) {
    auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void ArchiveWriter::PutByte(uint8_t value) {
    bytes_.push_back(static_cast<char>(value));
}

void ArchiveWriter::PutTime(int64_t seconds) {
    PutInt32(static_cast<int32_t>(kTime64Tag));
    PutInt64(seconds);
}

void ArchiveWriter::PutText(std::string_view text, std::size_t fieldSize) {
    if (fieldSize == 0)
        return;
    // At least one zero ends the field: a 300-byte path in a 260-byte field keeps 259 bytes or
    // fewer. Text after an embedded zero is dropped, since GetText would stop there too.
    auto cut = CutUtf8(text.substr(0, text.find('\0')), fieldSize - 1);
    bytes_ += cut;
    bytes_.append(fieldSize - cut.size(), '\0');
}

bool ArchiveReader::Take(std::size_t count, std::string_view& piece) {
    // `position_` never passes the end, so this subtraction cannot wrap, while `position_ + count`
    // could overflow. A failed read does not move the position.
    if (failed_ || bytes_.size() - position_ < count) {
        failed_ = true;
        return false;
    }
    piece = bytes_.substr(position_, count);
    position_ += count;
    return true;
}

bool ArchiveReader::GetLittleEndian(std::size_t count, uint64_t& value) {
    std::string_view piece;
    if (!Take(count, piece))
        return false;
    value = 0;
    // Goes from the last byte to the first, so the last one ends up highest: 0A 00 00 80 gives
    // 0x8000000A.
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | static_cast<uint8_t>(piece[i]);
    return true;
}

bool ArchiveReader::GetInt64(int64_t& value) {
    uint64_t v = 0;
    if (!GetLittleEndian(8, v))
        return false;
    value = static_cast<int64_t>(v);
    return true;
}

bool ArchiveReader::GetInt32(int32_t& value) {
    uint64_t v = 0;
    if (!GetLittleEndian(4, v))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool ArchiveReader::GetByte(uint8_t& value) {
    std::string_view piece;
    if (!Take(1, piece))
        return false;
    value = static_cast<uint8_t>(piece[0]);
    return true;
}

bool ArchiveReader::GetTime(int64_t& seconds) {
    int32_t first = 0;
    if (!GetInt32(first))
        return false;
    // Without the tag the word just read is the time itself and the field takes 4 bytes; with it
    // the field takes 12. The comparison is unsigned because the tag is negative as an int32_t.
    if (static_cast<uint32_t>(first) != kTime64Tag) {
        seconds = first;
        return true;
    }
    return GetInt64(seconds);
}

bool ArchiveReader::GetText(std::string& text, std::size_t fieldSize) {
    std::string_view piece;
    if (!Take(fieldSize, piece))
        return false;
    text = TextFromFile(piece.substr(0, piece.find('\0')));
    return true;
}

namespace {

// The numbers of the block in block order: those before the cut flag, then those after it.
constexpr int32_t TaskRecord::*kNumbersBeforeCut[] = {
    &TaskRecord::StateTextId,     &TaskRecord::ColorCount,       &TaskRecord::LineCount,
    &TaskRecord::PixelWidth,      &TaskRecord::BytesPerLine,     &TaskRecord::ResolutionIndex,
    &TaskRecord::SpeedIndex,      &TaskRecord::PassCount,        &TaskRecord::DirectionIndex,
    &TaskRecord::VerticalCopies,  &TaskRecord::HorizontalCopies, &TaskRecord::Reserved1,
    &TaskRecord::ResumeStart,     &TaskRecord::ResumePass,       &TaskRecord::FileXResolution,
    &TaskRecord::FileYResolution, &TaskRecord::FeatherFlag,      &TaskRecord::TotalPassIndex,
    &TaskRecord::PrintTypeIndex,  &TaskRecord::MirrorIndex,      &TaskRecord::InterpolationIndex,
    &TaskRecord::CutFirstLine,    &TaskRecord::CutLastLine};
constexpr int32_t TaskRecord::*kNumbersAfterCut[] = {
    &TaskRecord::Reserved2,    &TaskRecord::Reserved3,   &TaskRecord::GreyBits,    &TaskRecord::GroupCopies,
    &TaskRecord::CutFirstByte, &TaskRecord::CutLastByte, &TaskRecord::PrintedCount};
// The texts with their field sizes.
constexpr std::pair<std::string TaskRecord::*, std::size_t> kTexts[] = {
    {&TaskRecord::RemainingTimeText, kTimeTextField},
    {&TaskRecord::PreviewPath, kPathField},
    {&TaskRecord::FilePath, kPathField},
    {&TaskRecord::SecondFilePath, kPathField}};

} // namespace

// The parts add up to kTaskBlockSize: 23 numbers (92 bytes), the cut flag (1), 7 numbers (28), the
// texts (40 + 3 * 260 = 820), two tagged times (24) and the file size (8) make 973. Changing a
// table changes the file format, and that constant with it.
void WriteTaskRecord(ArchiveWriter& a, const TaskRecord& t) {
    for (auto field : kNumbersBeforeCut)
        a.PutInt32(t.*field);
    a.PutByte(t.CutEnabled ? 1 : 0);
    for (auto field : kNumbersAfterCut)
        a.PutInt32(t.*field);
    for (auto [field, size] : kTexts)
        a.PutText(t.*field, size);
    a.PutTime(t.FileStatus.CreationTime);
    a.PutTime(t.FileStatus.LastWriteTime);
    a.PutInt64(static_cast<int64_t>(t.FileStatus.Size));
}

bool ReadTaskRecord(ArchiveReader& a, TaskRecord& t) {
    // The single results can be ignored because the first short read makes the later ones fail
    // too. After a failure the record may be partly filled.
    for (auto field : kNumbersBeforeCut)
        a.GetInt32(t.*field);
    uint8_t cut = 0;
    a.GetByte(cut);
    t.CutEnabled = cut != 0;
    for (auto field : kNumbersAfterCut)
        a.GetInt32(t.*field);
    for (auto [field, size] : kTexts)
        a.GetText(t.*field, size);
    a.GetTime(t.FileStatus.CreationTime);
    a.GetTime(t.FileStatus.LastWriteTime);
    int64_t size = 0;
    a.GetInt64(size);
    t.FileStatus.Size = static_cast<uint64_t>(size);
    return !a.Failed();
}

bool TaskRecordFits(const TaskRecord& task) {
    // The pass count sizes the job's mask planes: a count no print mode has is a damaged task.
    return task.PassCount >= 0 && task.PassCount <= kMaxPassCount;
}

std::string WriteTaskFile(const std::vector<const TaskRecord*>& tasks,
                          std::vector<const TaskRecord*>* leftOut) {
    std::vector<const TaskRecord*> fitting;
    for (const TaskRecord* task : tasks) {
        if (TaskRecordFits(*task))
            fitting.push_back(task);
        else if (leftOut)
            leftOut->push_back(task);
    }
    ArchiveWriter archive;
    // Counted after the filtering: the size of `tasks` could announce blocks that do not follow,
    // and ReadTaskFile would refuse the file.
    archive.PutInt32(static_cast<int32_t>(fitting.size()));
    for (const TaskRecord* task : fitting)
        WriteTaskRecord(archive, *task);
    return archive.Bytes();
}

bool ReadTaskFile(std::string_view bytes, std::vector<TaskRecord>& tasks, std::vector<TaskRecord>* leftOut) {
    tasks.clear();
    ArchiveReader archive(bytes);
    int32_t count = 0;
    if (!archive.GetInt32(count) || count < 0)
        return false;
    // Checked before memory is reserved, so a damaged count cannot ask for a huge list. With 2000
    // bytes left, 2000 / 957 allows at most 2 tasks.
    if (static_cast<std::size_t>(count) > archive.Remaining() / kTaskBlockMinSize)
        return false;
    tasks.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TaskRecord task;
        if (!ReadTaskRecord(archive, task) || (!TaskRecordFits(task) && !leftOut)) {
            tasks.clear();
            if (leftOut)
                leftOut->clear();
            return false;
        }
        if (TaskRecordFits(task))
            tasks.push_back(std::move(task));
        else
            leftOut->push_back(std::move(task));
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    // Binary mode keeps the bytes as stored; text mode on Windows would turn CR LF pairs into LF
    // and shift the fields.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace tasks
