#include "tasks/taskrecord.h"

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
