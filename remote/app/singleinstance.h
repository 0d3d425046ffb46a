#pragma once
// One client per desktop: the first instance listens on a local socket in the user's private
// folder; a later one sends it a text ("Do I exist?") and learns whether it was received.
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest message accepted; a longer one closes the connection unanswered.
    static constexpr int kMaxMessage = 64 * 1024;

    // The socket path: <private folder><appId>.sock (see socketPathFor).
    explicit TSingleInstance(const QString& socketPath, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // The socket of the application id in the brand's private folder; empty when there is no
    // private folder.
    static QString socketPathFor(const QString& brandFolder, const QString& appId);

    // Sends the text to a running instance and waits at most `timeoutMs` for its receipt. True
    // when an instance received it.
    bool sendMessage(const QString& text, int timeoutMs) const;

    // Starts receiving messages (a stale socket left by an instance that is gone is replaced).
    // False when the socket cannot be made or another instance already listens.
    bool listen();
    bool isListening() const;
    const QString& socketPath() const { return m_path; }

signals:
    void messageReceived(const QString& message);

private:
    void acceptConnection();
    void readMessage(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server = nullptr;
};
