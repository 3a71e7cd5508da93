#pragma once

// One running program per user drives the machine: the first start listens on a local socket named
// after the user, in the user's own channel folder; a later start finds it, asks it to raise its window,
// says so and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace app {

// The sign of a running instance; the socket is named after it and the user's id.
inline constexpr const char* RunningWindowProperty = "QN Printer";
QString DefaultInstanceName();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name = DefaultInstanceName(), QObject* parent = nullptr);

    // True when another instance answered and was asked to raise its window: this start must end.
    bool FindRunningInstance();
    // What the ending start tells its user about the running instance.
    QString RunningText() const;
    // Starts listening for later starts; `raise` runs (on this thread) for each. False when the name
    // cannot be taken.
    bool Listen(std::function<void()> raise);

private:
    QString name_;
    qint64 runningProcess_ = 0;
    bool raiseAsked_ = false;
    QLocalServer server_;
    std::function<void()> raise_;
};

} // namespace app
