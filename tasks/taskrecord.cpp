#include "tasks/taskrecord.h"

#include <chrono>
#include <filesystem>

std::string PreviewSibling(const std::string& previewPath, const std::string& suffix) {
    if (previewPath.size() <= 4)
        return {};
    return previewPath.substr(0, previewPath.size() - 4) + suffix;
}

void TaskRecord::DeletePreviews() const {
    std::error_code ec;
    if (!PreviewPath.empty())
        std::filesystem::remove(PreviewPath, ec);
    for (const char* suffix : {"_White.jpg", "_Original.jpg"}) {
        auto sibling = PreviewSibling(PreviewPath, suffix);
        if (!sibling.empty())
            std::filesystem::remove(sibling, ec);
    }
}

TaskRecord CopyTaskRecord(const TaskRecord& source) {
    TaskRecord copy = source;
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
    if (!ec) {
        // the clocks' own conversion: two reads of an unchanged file give the same second
        const auto system =
            std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
        status.LastWriteTime = system.time_since_epoch().count();
        status.CreationTime = status.LastWriteTime;
    }
    return status;
}
