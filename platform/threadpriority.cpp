#include "platform/threadpriority.h"

#include <cerrno>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void LowerCurrentThreadPriority() {
    // On Linux the nice value is per thread when addressed by the thread id.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (errno != 0)
        return;
    setpriority(PRIO_PROCESS, tid, current + 2);
}

void TrimWorkingSet() {
    malloc_trim(0);
}

} // namespace platform
