#pragma once

// One print task: a raster file queued in the task list with the settings chosen for it, its preview,
// its progress and its resume point. Texts are held in UTF-8.

#include <cstdint>
#include <filesystem>
#include <string>

// The raster file's status as the file-status query reports it. Times are seconds since 1970-01-01 UTC.
struct FileStatusRecord {
    int64_t CreationTime = 0;
    int64_t LastWriteTime = 0;
    int64_t LastAccessTime = 0;
    uint64_t Size = 0;
    uint8_t Attribute = 0;
    std::string FullName;
};

// The most passes a print mode has; a task that names more is damaged (a column-interleaved job prints
// twice as many).
inline constexpr int32_t kMaxPassCount = 64;

// State text of a task that is ready to print.
inline constexpr int32_t kTaskReadyTextId = 187;
inline constexpr const char* kTaskReadyText = "就绪";

// The print engine knows some fields under its own names: its column-interleave flag is
// `InterpolationIndex`, its mirror flag `MirrorIndex`, its cut flag `CutEnabled`, its pass-mask mode the
// print type's mask value `FeatherFlag`, its print-mode index `TotalPassIndex` and the X resolution stored
// at creation `FileXResolution`.
struct TaskRecord {
    int32_t StateTextId = 0;
    int32_t ColorCount = 0;
    int32_t LineCount = 0;
    int32_t PixelWidth = 0;
    int32_t BytesPerLine = 0;    // one line of one colour plane
    int32_t ResolutionIndex = 0; // into ResolutionList
    int32_t SpeedIndex = 0;      // into SpeedDisplayList
    int32_t PassCount = 0;
    int32_t FeatherFlag = 0;
    int32_t PrintTypeIndex = 0; // into PrintTypeDisplayList and PrintTypeParamList
    int32_t DirectionIndex = 0; // into DirectionList; 0 both ways, 1 one way
    int32_t VerticalCopies = 0;
    int32_t HorizontalCopies = 0;
    std::string RemainingTimeText;
    std::string PreviewPath;
    std::string FilePath; // "RIP" for a streamed task; the bare group file name for a merged group
    std::string SecondFilePath;
    int32_t Reserved1 = 0;
    int32_t ResumeStart = 0;
    int32_t ResumePass = 0;
    bool ResumeRequested = false;
    bool MachinePowerLost = false;
    bool SavedInList = false;
    int32_t PrintXResolution = 0; // cache of the ResolutionList entry, never archived
    int32_t PrintYResolution = 0;
    int32_t FileXResolution = 0;
    int32_t FileYResolution = 0;
    int32_t TotalPassIndex = 0; // into ToTalPassList
    int32_t MirrorIndex = 0;
    int32_t InterpolationIndex = 0;
    int32_t GreyBits = 0;
    int32_t PrintedCount = 0;
    bool CutEnabled = false;
    int32_t CutFirstLine = 0;
    int32_t CutLastLine = 0;
    int32_t CutFirstByte = 0;
    int32_t CutLastByte = 0;
    float CutWidthFraction = 0;
    float CutHeightFraction = 0;
    int32_t Reserved2 = 0;
    int32_t Reserved3 = 0;
    FileStatusRecord FileStatus;
    bool IsGroup = false;
    std::string GroupFilePath;
    int32_t GroupCopies = 0;
    // Written by the engine when it starts a job: 1 makes the packers apply each colour's vertical line
    // offset. Never archived.
    uint8_t ColorOffsetFlag = 0;

    // Deletes the preview files: PreviewPath and, when it is longer than four characters, the white and
    // original pictures beside it. Missing files are ignored, and so is every path that is not one of the
    // program's own previews (IsOwnPreviewPath): the paths come from files.
    void DeletePreviews() const;
};

// The file path of a task fed by the outside raster image processor's stream.
inline constexpr const char* kStreamTaskPath = "RIP";
inline bool IsStreamTask(const TaskRecord& task) {
    return task.FilePath == kStreamTaskPath;
}

// The size and times of the file at `path` as the task keeps them (no name); zeros where the file system
// gives none. The file system keeps no creation time here: the last write stands for it.
FileStatusRecord ReadFileStatus(const std::string& path);

// The copy used for the print copies of group sub-tasks, group previews and merging: every field but the
// progress of the original. The copy is not resumed, counts as saved, has printed nothing and belongs to
// no group file.
TaskRecord CopyTaskRecord(const TaskRecord& source);

// True for a picture the program may have made as a preview: a ".jpg" file (any case) directly in the
// folder "Works" of the program folder, the path taken as it reads once normalised (no "..", no link).
bool IsOwnPreviewPath(const std::filesystem::path& path);

// The preview beside `previewPath` with its last four characters replaced by `suffix` ("_White.jpg",
// "_Original.jpg"); empty when the path has four characters or fewer.
std::string PreviewSibling(const std::string& previewPath, const std::string& suffix);
