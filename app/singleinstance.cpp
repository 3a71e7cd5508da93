#include "app/singleinstance.h"

#include "platform/localchannel.h"

#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {
constexpr const char* kRaiseRequest = "raise\n";
constexpr int kConnectMs = 1000;

// The process at the other end of a connected local socket; 0 when it cannot be told.
qint64 PeerProcess(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return 0;
    return credentials.pid;
}

} // namespace

QString DefaultInstanceName() {
    return QString("%1-%2").arg(RunningWindowProperty).arg(getuid());
}

// A plain name lives in the user's own channel folder, beside the raster stream's channel.
SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    if (!name_.contains('/')) {
        const auto folder = platform::UserChannelFolder();
        if (!folder.empty())
            name_ = QString::fromStdString((folder / name_.toStdString()).string());
    }
}

bool SingleInstance::FindRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    runningProcess_ = PeerProcess(socket);
    socket.write(kRaiseRequest);
    raiseAsked_ = socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Listen(std::function<void()> raise) {
    raise_ = std::move(raise);
    // Only the same user may connect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name_)) {
        // A socket left behind by a program that did not end cleanly: nobody answers on it. One that
        // answers belongs to an instance that started meanwhile and is not removed.
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(kConnectMs))
            return false;
        QLocalServer::removeServer(name_);
        if (!server_.listen(name_))
            return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (peer->readAll().startsWith("raise") && raise_)
                    raise_();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}

QString SingleInstance::RunningText() const {
    QString text = "Quillon is already running for this user";
    if (runningProcess_ > 0)
        text += QString(" (process %1)").arg(runningProcess_);
    text += raiseAsked_ ? "; its window was asked to come to the front."
                        : "; it did not take the request to show its window.";
    return text;
}

} // namespace app
