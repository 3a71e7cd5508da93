#include "tasks/taskarchive.h"

#include "tasks/tasktext.h"

#include <fstream>
#include <iterator>

namespace tasks {

void ArchiveWriter::PutInt32(int32_t value) {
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
    auto cut = CutUtf8(text.substr(0, text.find('\0')), fieldSize - 1);
    bytes_ += cut;
    bytes_.append(fieldSize - cut.size(), '\0');
}

bool ArchiveReader::Take(std::size_t count, std::string_view& piece) {
    if (failed_ || bytes_.size() - position_ < count) {
        failed_ = true;
        return false;
    }
    piece = bytes_.substr(position_, count);
    position_ += count;
    return true;
}

bool ArchiveReader::GetInt64(int64_t& value) {
    std::string_view piece;
    if (!Take(8, piece))
        return false;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(piece[i]);
    value = static_cast<int64_t>(v);
    return true;
}

bool ArchiveReader::GetInt32(int32_t& value) {
    std::string_view piece;
    if (!Take(4, piece))
        return false;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(piece[i]);
    value = static_cast<int32_t>(v);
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

void WriteTaskRecord(ArchiveWriter& a, const TaskRecord& t) {
    for (int32_t v :
         {t.StateTextId,        t.ColorCount,   t.LineCount,      t.PixelWidth,     t.BytesPerLine,
          t.ResolutionIndex,    t.SpeedIndex,   t.PassCount,      t.DirectionIndex, t.VerticalCopies,
          t.HorizontalCopies,   t.Reserved1,    t.ResumeStart,    t.ResumePass,     t.FileXResolution,
          t.FileYResolution,    t.FeatherFlag,  t.TotalPassIndex, t.PrintTypeIndex, t.MirrorIndex,
          t.InterpolationIndex, t.CutFirstLine, t.CutLastLine})
        a.PutInt32(v);
    a.PutByte(t.CutEnabled ? 1 : 0);
    for (int32_t v :
         {t.Reserved2, t.Reserved3, t.GreyBits, t.GroupCopies, t.CutFirstByte, t.CutLastByte, t.PrintedCount})
        a.PutInt32(v);
    a.PutText(t.RemainingTimeText, kTimeTextField);
    a.PutText(t.PreviewPath, kPathField);
    a.PutText(t.FilePath, kPathField);
    a.PutText(t.SecondFilePath, kPathField);
    a.PutTime(t.FileStatus.CreationTime);
    a.PutTime(t.FileStatus.LastWriteTime);
    a.PutInt64(static_cast<int64_t>(t.FileStatus.Size));
}

bool ReadTaskRecord(ArchiveReader& a, TaskRecord& t) {
    for (int32_t* v :
         {&t.StateTextId,        &t.ColorCount,   &t.LineCount,      &t.PixelWidth,     &t.BytesPerLine,
          &t.ResolutionIndex,    &t.SpeedIndex,   &t.PassCount,      &t.DirectionIndex, &t.VerticalCopies,
          &t.HorizontalCopies,   &t.Reserved1,    &t.ResumeStart,    &t.ResumePass,     &t.FileXResolution,
          &t.FileYResolution,    &t.FeatherFlag,  &t.TotalPassIndex, &t.PrintTypeIndex, &t.MirrorIndex,
          &t.InterpolationIndex, &t.CutFirstLine, &t.CutLastLine})
        a.GetInt32(*v);
    uint8_t cut = 0;
    a.GetByte(cut);
    t.CutEnabled = cut != 0;
    for (int32_t* v : {&t.Reserved2, &t.Reserved3, &t.GreyBits, &t.GroupCopies, &t.CutFirstByte,
                       &t.CutLastByte, &t.PrintedCount})
        a.GetInt32(*v);
    a.GetText(t.RemainingTimeText, kTimeTextField);
    a.GetText(t.PreviewPath, kPathField);
    a.GetText(t.FilePath, kPathField);
    a.GetText(t.SecondFilePath, kPathField);
    a.GetTime(t.FileStatus.CreationTime);
    a.GetTime(t.FileStatus.LastWriteTime);
    int64_t size = 0;
    a.GetInt64(size);
    t.FileStatus.Size = static_cast<uint64_t>(size);
    return !a.Failed();
}

std::string WriteTaskFile(const std::vector<const TaskRecord*>& tasks) {
    ArchiveWriter archive;
    archive.PutInt32(static_cast<int32_t>(tasks.size()));
    for (const TaskRecord* task : tasks)
        WriteTaskRecord(archive, *task);
    return archive.Bytes();
}

bool ReadTaskFile(std::string_view bytes, std::vector<TaskRecord>& tasks) {
    tasks.clear();
    ArchiveReader archive(bytes);
    int32_t count = 0;
    if (!archive.GetInt32(count) || count < 0)
        return false;
    if (static_cast<std::size_t>(count) > archive.Remaining() / kTaskBlockMinSize)
        return false;
    tasks.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TaskRecord task;
        if (!ReadTaskRecord(archive, task)) {
            tasks.clear();
            return false;
        }
        tasks.push_back(std::move(task));
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace tasks
