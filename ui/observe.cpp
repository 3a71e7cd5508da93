#include "ui/observe.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ui {

void Observe(const char* kind, const QString& text) {
    static const char* const path = std::getenv("QUILLON_OBSERVE_FILE");
    if (!path || !*path)
        return;
    static std::mutex mutex;
    static QElapsedTimer clock;
    QString line = text;
    line.replace('\n', " / ");
    line.replace('\r', ' ');
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(mutex);
    if (!clock.isValid())
        clock.start();
    // Opened for each line so that a reader sees every line as soon as it is written.
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%lld %s %s\n", static_cast<long long>(clock.elapsed()), kind, bytes.constData());
        std::fclose(file);
    }
}

} // namespace ui
