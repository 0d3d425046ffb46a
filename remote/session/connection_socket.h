#pragma once
// TConnectionSocket: the session connection bound to the server. It connects through the broker
// handshake, owns the session's message manager, sends messages for any thread (a message sent on
// the GUI thread is parked and sent by the session thread at its next loop step), answers received
// messages with 0xC16E, and turns every message the manager receives into a message object that it
// routes through TConnection's receive path, serving further loop steps while the server waits for
// an answer that the GUI thread has not given yet (nested exchanges).
//
// Failures end the session with tConnnErrorException: a broker status other than 0 from Connect, a
// send that fails, and every failure of the exchange itself (a server that stops answering, closes
// the socket or sends garbage). An unknown message code is reported to the session thread and
// otherwise treated as a message nobody handles, so the session goes on.
#include "remote/session/connection.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class TConnectionSocketManager;
class tSocket;
class TConnectionSocketReader;
class TMessage;
class TMsgPack;

// TCP keep-alive of the session socket, so that a server that vanished from the network (its
// packets lost, not merely silent) ends the session with the connection error: with the defaults
// within two minutes (60 s idle, then 6 probes 10 s apart). Settings "keepaliveidle",
// "keepaliveinterval" and "keepalivecount" of the [config] section.
struct TKeepAliveSettings {
    int idleSeconds = 60;
    int intervalSeconds = 10;
    int count = 6;
};

class TConnectionSocket : public TConnection {
public:
    // The wire code of an answer: ZR_RETURN | BIT_END | BIT_COMMIT.
    static constexpr uint16_t AnswerCode = 0xC16E;

    TConnectionSocket(int16_t kind, TSessionThreadLink* thread);
    ~TConnectionSocket() override;

    // Host, port and TLS of the next connection attempt.
    void SetServer(const QString& server, int port, bool useSsl);
    // The handshake (kind: the connection kind; first and second: the texts of kind 12) and, when
    // the broker accepts, the message manager and the reader. A broker status other than 0 throws.
    bool Connect(int kind, const char* first, const char* second) override;
    bool Disconnect() override;
    // Any thread: the sent list, the owner hook, then parked (GUI thread) or sent at once.
    int Send(TMessageHook* hook, TSendMessage* message) override;
    // Session thread: sends the answer of an answering message (nothing once closed).
    int Answer(TReceiveMessage* message) override;
    bool SendParked() override;
    bool IsOpen() override;
    TConnectionReader* GetReader() override;

    // Any thread: marks the connection closed and interrupts the socket of the session (or of the
    // handshake under way), so that a session thread blocked in a connect, the broker's reply or an
    // exchange returns at once. The socket is reached under a lock that its hand-over and
    // Disconnect take too, so a closed or reused descriptor is never touched.
    void shutdownForStop();
    // Session thread, before Connect.
    void setKeepAlive(const TKeepAliveSettings& settings) { m_keepAlive = settings; }
    // Why the last Connect failed with status 10 on the client's own judgement (empty otherwise).
    const std::string& connectFailure() const { return m_connectFailure; }
    // Session thread, between exchanges: the peer closed the connection, or the socket holds an
    // error (the keep-alive gave up on the peer, or the peer reset the connection).
    bool peerFailed() const;
    // Session thread: the descriptor of the session's socket, -1 when there is none (not yet
    // connected, or disconnected): what the idle wait watches besides the GUI thread's wake-ups.
    int liveHandle() const;

    // Session thread: writes and sends the message; when it waits, reads the answer into it. A
    // message of a form whose end has been read is not sent (`ofItsForm`: it counts as one of its
    // form's; an answer to the server's request never does).
    void SendMessage(TMessage* message, bool ofItsForm = true);
    // Session thread: whether an exchange of this object waits for its answer inside the current
    // modal level (or, outside any, at all).
    bool awaitsAnswer(uint16_t objectId) const;
    // Session thread: whether a parked message (`number` in the order of parking) must wait for
    // the answer of an exchange already out. Answers tell their requests apart only by object id:
    // when a message that makes an exchange was parked before the GUI thread began to carry out the
    // server's request being waited on (a second request of the user's action whose first request
    // is out) and an exchange of its object waits inside the current modal level, the server may
    // answer the two in either order (in the order it read them when its request crossed the
    // first, the second first when it sent its request while it worked on the first), so the
    // message waits for the first's answer. What is parked while the request is carried out (the
    // user inside a dialog it runs, its own effects) is nested in it and goes at once, as does
    // everything in a modal level that began after the exchange of its object.
    bool mustWait(const TSendMessage& message, uint64_t number) const;

    const QString& server() const { return m_server; }
    int port() const { return m_port; }
    // Why the last attempt's TLS connection failed (the TLS layer's text); empty otherwise.
    QString tlsFailure() const;
    // The socket error (Winsock number) of the last failed connect; 0 when none.
    int connectError() const;
    int lastStatus() const { return m_lastStatus.load(); }
    uint16_t connectionId() const { return m_connectionId.load(); }
    // Seconds each receive of the broker's reply may wait (120 unless changed).
    void setReplyTimeout(int seconds);

    // The delivery of one received message (called by the message manager's receive loop).
    void deliver(TMsgPack& inbound, bool& handled);
    // Whether the session thread waits in the announcement's exchange with nothing else open: the
    // server's program has shown what it had to show and waits for its user, and the session goes
    // on meanwhile (idleStep), as it does inside a request the server keeps open.
    bool waitsInAnnouncement() const { return m_inAnnouncement; }
    // One step of the session loop while it waits there: what the GUI thread parked goes out. The
    // thread sleeps meanwhile until its socket or the GUI thread has something for it
    // (waitForWorkOrSocket): a message parked wakes it, no tick does.
    void idleStep();

protected:
    // The message object of a received code with its request fields read; null for a code without
    // a class. The catalogue's factory; tests put instrumented classes in its place.
    virtual TReceiveMessage* newMessage(uint16_t objectId, uint16_t code);

private:
    // One nested step of the session loop; false when the session stops or the connection closes.
    bool runNestedStep();
    TReceiveMessage* createMessage(uint16_t objectId, uint16_t code);
    // The creation of a form (numbered here) or its end (from now on nothing of it is sent).
    void noteFormLife(TReceiveMessage& message);
    void reportUnknownCode(uint16_t code);

    QString m_server;
    int m_port = 0;
    bool m_useSsl = false;
    std::atomic<uint16_t> m_connectionId{0};
    std::atomic<int> m_lastStatus{0};
    std::unique_ptr<TConnectionSocketManager> m_manager;
    std::unique_ptr<TConnectionSocketReader> m_reader;
    TKeepAliveSettings m_keepAlive;
    std::string m_connectFailure;
    // The server's requests whose part on the GUI thread is being waited for, innermost last
    // (session thread; mustWait), and the nesting depth of the exchanges at which each modal one
    // began (awaitsAnswer looks only above the innermost).
    std::vector<const TReceiveMessage*> m_waitingFor;
    std::vector<int> m_modalDepths;
    // Set while the announcement's exchange is out (session thread).
    bool m_inAnnouncement = false;
    // The number of the form each object id names now, and the numbers given so far (session thread).
    std::unordered_map<uint16_t, uint32_t> m_formOf;
    uint32_t m_formsRead = 0;
    // The socket another thread may interrupt: the handshake's current one, then the session's.
    mutable std::mutex m_liveLock;
    tSocket* m_live = nullptr;
    bool m_stopping = false;
};
