#pragma once

// Whether the calling thread is the user-interface thread of a running application.

#include <QCoreApplication>
#include <QThread>

namespace app {

inline bool OnGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace app
