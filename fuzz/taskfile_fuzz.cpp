// "Tasks.dat" and the group files: a count and task blocks, texts in UTF-8 or GBK, group file names, and
// tasks whose pass count no print mode has.

#include "tasks/taskarchive.h"
#include "tasks/tasklist.h"
#include "tasks/tasktext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TaskRecord> tasks;
    if (tasks::ReadTaskFile(bytes, tasks)) {
        std::vector<const TaskRecord*> pointers;
        for (const auto& task : tasks) {
            pointers.push_back(&task);
            if (!tasks::IsValidUtf8(task.FilePath) || !tasks::IsValidUtf8(task.PreviewPath))
                __builtin_trap();
            if (tasks::IsGroupFileName(task.FilePath))
                (void)tasks::GroupNumberOf(task.FilePath);
        }
        // what was read writes back as whole blocks
        if (tasks::WriteTaskFile(pointers).size() != 4 + tasks.size() * tasks::kTaskBlockSize)
            __builtin_trap();
    }
    // Read for the task list: damaged tasks left out alone, and what is kept writes and reads back whole.
    std::vector<TaskRecord> kept, leftOut;
    if (tasks::ReadTaskFile(bytes, kept, &leftOut)) {
        std::vector<const TaskRecord*> pointers;
        for (const auto& task : kept)
            pointers.push_back(&task);
        for (const auto& task : leftOut)
            if (tasks::TaskRecordFits(task))
                __builtin_trap();
        std::vector<TaskRecord> again;
        if (!tasks::ReadTaskFile(tasks::WriteTaskFile(pointers), again) || again.size() != kept.size())
            __builtin_trap();
    }
    (void)tasks::CutUtf8(bytes, size / 2);
    return 0;
}
