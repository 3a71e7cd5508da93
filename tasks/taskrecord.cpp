/*
 * Handles the files tied to a task record: its preview pictures and the print file's size and
 * times. Deletion builds the sibling names from the preview path and passes each one through the
 * ownership check before removing it. The record copy and the file status touch no shared state.
 */
#include "tasks/taskrecord.h"

#include "platform/programfolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

// The last four characters go unchecked: "p1.jpg" with "_White.jpg" gives "p1_White.jpg".
std::string PreviewSibling(const std::string& previewPath, const std::string& suffix) {
    if (previewPath.size() <= 4)
        return {};
    return previewPath.substr(0, previewPath.size() - 4) + suffix;
}

bool IsOwnPreviewPath(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    if (path.empty())
        return false;
    // Resolves ".." textually, so "Works/../x.jpg" no longer has Works as its parent.
    const fs::path file = path.lexically_normal();
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::error_code ec;
    // The status is that of the entry itself, so a link fails even when it points to a regular
    // file.
    return extension == ".jpg" &&
           file.parent_path() == (platform::ProgramFolder() / "Works").lexically_normal() &&
           fs::is_regular_file(fs::symlink_status(file, ec));
}

void TaskRecord::DeletePreviews() const {
    std::error_code ec;
    for (const std::string& path : {PreviewPath, PreviewSibling(PreviewPath, "_White.jpg"),
                                    PreviewSibling(PreviewPath, "_Original.jpg")})
        if (IsOwnPreviewPath(path))
            std::filesystem::remove(path, ec);
}

TaskRecord CopyTaskRecord(const TaskRecord& source) {
    TaskRecord copy = source;
    // ResumeStart and ResumePass stay as copied; only the request is dropped.
    copy.ResumeRequested = false;
    copy.MachinePowerLost = false;
    copy.SavedInList = true;
    copy.PrintedCount = 0;
    copy.Reserved2 = 0;
    copy.GroupFilePath.clear();
    copy.FileStatus.LastAccessTime = 0;
    return copy;
}

FileStatusRecord ReadFileStatus(const std::string& path) {
    namespace fs = std::filesystem;
    FileStatusRecord status;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec)
        status.Size = size;
    const auto written = fs::last_write_time(path, ec);
    // The second call sets the error code anew, so a failed size does not suppress the times.
    if (!ec) {
        // the clocks' own conversion: two reads of an unchanged file give the same second
        const auto system =
            std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
        status.LastWriteTime = system.time_since_epoch().count();
        status.CreationTime = status.LastWriteTime;
    }
    return status;
}
