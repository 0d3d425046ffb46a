#include "remote/app/singleinstance.h"

#include "platform/paths.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

// Wire form: a 32-bit big-endian length and that many bytes of UTF-8 text; the receiver answers
// one byte 'A' once it has the whole text.

TSingleInstance::TSingleInstance(const QString& socketPath, QObject* parent) : QObject(parent), m_path(socketPath) {}

TSingleInstance::~TSingleInstance() {
    if (m_server) m_server->close();
}

QString TSingleInstance::socketPathFor(const QString& brandFolder, const QString& appId) {
    const std::string folder = platform::privateFolder(brandFolder.toStdString());
    if (folder.empty()) return QString();
    return QString::fromStdString(folder) + appId + QStringLiteral(".sock");
}

bool TSingleInstance::sendMessage(const QString& text, int timeoutMs) const {
    if (m_path.isEmpty()) return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
    const QByteArray body = text.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << static_cast<quint32>(body.size());
    frame += body;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char ack = 0;
    return socket.read(&ack, 1) == 1 && ack == 'A';
}

bool TSingleInstance::listen() {
    if (m_server && m_server->isListening()) return true;
    if (m_path.isEmpty()) return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnection);
    }
    // With access options the toolkit moves a fresh socket over the path, whoever holds it: find
    // out first whether another instance answers there, or one that is gone left its socket.
    if (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(1000)) return false;
        if (!platform::ownedByUser(m_path.toStdString())) return false;
        QLocalServer::removeServer(m_path);
    }
    return m_server->listen(m_path);
}

bool TSingleInstance::isListening() const { return m_server && m_server->isListening(); }

void TSingleInstance::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        if (socket->bytesAvailable() > 0) readMessage(socket);
    }
}

void TSingleInstance::readMessage(QLocalSocket* socket) {
    if (socket->property("lfDone").toBool()) {
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() < 4) return;
    QByteArray head = socket->peek(4);
    quint32 size = 0;
    QDataStream(head) >> size;
    if (size > static_cast<quint32>(kMaxMessage)) {
        socket->setProperty("lfDone", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(size)) return;
    socket->read(4);
    const QString text = QString::fromUtf8(socket->read(size));
    socket->setProperty("lfDone", true);
    emit messageReceived(text);
    socket->write("A", 1);   // received: the sender may go
    socket->flush();
}
