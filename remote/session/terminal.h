#pragma once
// The sessions of the process.
//
// TTerminal (GUI thread) owns every session: a TTerminalThread with its connection and its session
// hook (object id 1). The program entry creates the main session "MAIN_THREAD"; the server opens
// further (MDI) sessions through the main session's hook. A session thread reports its end with
// one TTerminalQuitEvent (2006); the controller shows its text, removes the session, reports a gone
// MDI session to the server through the main session, and quits the application once no session
// is left.
//
// TTerminalThread (one per session) connects to the server (up to 10 attempts over the alternate
// "server%1"/"port%1" entries of the connection's settings section), announces itself with
// ZR_REMOTESTARTED, then runs the session loop: it sends what the GUI thread parks on its
// connection, sleeps when idle until the GUI thread or the socket has something for it (a liveness
// check at most every 5 s, never a tick), keeps the
// server's pulse (ZR_PULSESERVER every pulse time-out, answer "OK") and feeds the latency logger.
// Stopping is cooperative: the stop flag is set and the socket shut down so that a blocked read
// returns; the thread is then joined.
#include "remote/messages/event_types.h"
#include "remote/session/connection_socket.h"
#include "remote/session/session_links.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TTerminal;
class TTerminalMessageHook;
class TTerminalThread;

// A session's end, from its thread to the controller (type 2006).
class TTerminalQuitEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::TerminalQuit);

    // Copies the texts (at most 1023 and 259 characters); an error text sets showError and is
    // appended to the application's error log.
    TTerminalQuitEvent(int sessionId, const char* errorText, const char* sourceFile, int sourceLine);
    TTerminalQuitEvent(const TTerminalQuitEvent& other);

    int32_t sessionId = 0;
    char errorText[1024] = {};
    char sourceFile[260] = {};
    int32_t sourceLine = 0;
    bool showError = false;
    bool runUpdate = false;
    // The user ended the session (Cancel while connecting, or ending a server that does not
    // answer): the program then ends with a failure code.
    bool endedByUser = false;
    // Modal dialogs the controller closed before it could handle the end (each close posts the
    // event again; bounded, so that dialogs that keep coming never hold the end back for good).
    int32_t dialogsClosed = 0;
};

// The name of an MDI session that has gone, for the main session's hook (type 2007).
class TTerminalRemoveMDISessionEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::RemoveMDISession);
    explicit TTerminalRemoveMDISessionEvent(const QString& name) : QEvent(kType), name(name) {}
    QString name;
};

class TTerminal : public QObject {
public:
    TTerminal();
    ~TTerminal() override;

    // Creates and starts a session (blocking until its thread has connected or failed) and returns
    // its hook. ERR0010 (no free session number) and ERR0001 (the start failed) propagate.
    TTerminalMessageHook* createSession(const QString& name, const QString& program, const QStringList& arguments,
                                        QWidget* parentWidget, bool attach, const char* startParameter,
                                        const char* attachKey);
    // Stops and deletes the session of that number; the main session (1) takes every other one
    // with it. Posts the application's quit event when no session is left: exit code -1 when the
    // main session ended with an error shown to the user, else 0.
    void removeSession(int number);

    bool event(QEvent* e) override;

    // Any thread.
    int sessionCount() const { return m_count.load(); }
    // GUI thread.
    TTerminalThread* session(int number) const;
    std::vector<int> sessionNumbers() const;
    // The exit code the application quits with once no session is left: -1 (255 to the shell) after
    // the main session ended in failure (an error shown, or ended by the user), else 0.
    int exitCode() const { return m_exitCode; }

    // A request handler that waits in the event loop for a while (a server-given wait): while one
    // lives, the ends of sessions are handled after it, as after a session start, so that no
    // session is deleted under it; endHeld() then tells it to stop waiting.
    class HoldEnds {
    public:
        explicit HoldEnds(TTerminal* terminal);
        ~HoldEnds();
        HoldEnds(const HoldEnds&) = delete;
        HoldEnds& operator=(const HoldEnds&) = delete;

    private:
        QPointer<TTerminal> m_terminal;
    };
    bool endHeld() const { return m_endHeld; }

    // The remote store: named byte blocks kept across sessions.
    std::map<std::string, std::vector<uint8_t>>& remoteStore() { return m_rmtStore; }

private:
    friend class TTerminalThread;
    void registerSession(int number, TTerminalThread* thread);
    void notifyMdiSessionRemoved(TTerminalThread* thread);
    void stopAndDelete(TTerminalThread* thread, int waitMs);

    std::unique_ptr<std::map<int, TTerminalThread*>> m_sessions;
    std::atomic<int> m_count{0};
    std::map<std::string, std::vector<uint8_t>> m_rmtStore;
    int m_exitCode = 0;
    // Session starts in progress (each runs the event loop while it waits for its thread): the
    // ends of sessions are handled after them, so that none is deleted under a start. The main
    // session's end abandons them (their connections are interrupted, so each start returns at
    // once) rather than wait for a broker that may take minutes to answer.
    int m_starting = 0;
    // Handlers waiting in the event loop (HoldEnds), and whether an end waits for them.
    int m_holds = 0;
    bool m_endHeld = false;
    // Sessions removed while their start was still running (an end of the main session, which
    // takes the others with it): stopped, and deleted once their start has returned.
    std::vector<TTerminalThread*> m_abandoned;
    // Stops every session whose start is still waiting for its connection, but `except`.
    void abandonStarts(int except);
};

// The block shared by a session thread and the GUI thread.
struct TSessionControl {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> keepAlive{false};
    std::atomic<bool> attached{false};
    TTerminalThread* thread = nullptr;
    uint16_t sessionId = 0;
    // Milliseconds of a steady clock at the last send or pulse.
    std::atomic<int64_t> lastActivityMs{0};
    std::atomic<uint32_t> idleRounds{0};
    // Seconds between pulses (ZR_SETPULSETIMEOUT).
    std::atomic<int32_t> pulseTimeout{60};
};

class TTerminalThread : public QThread, public TSessionThreadLink {
public:
    enum State : int { Created = 0, Starting = 1, Running = 2, Stopping = 3, Quitting = 4, Finished = 5 };

    // GUI thread: takes a session number from the application and registers with the controller.
    TTerminalThread(TTerminal* terminal, const QString& name, bool is4gl);
    // GUI thread: stops the thread (cooperatively) and waits for it, then releases the session
    // number, the hook and the connection.
    ~TTerminalThread() override;

    // GUI thread: starts the thread, waits (polling every 100 ms) until it has connected or failed,
    // then announces the session (ZR_REMOTESTARTED). A failure after the start: ERR0001.
    void startSession(bool attached);

    // Any thread: asks the loop to end and wakes it (socket shut down, condition signalled).
    void requestStop();
    // GUI thread, the user's decision: ends the session now, whatever the server does: quietly
    // (the Cancel of the connecting indication), or with the connection-lost text (a server that
    // does not answer). Either way the end is reported with endedByUser set.
    void endByUser(bool quietly = false);
    // GUI thread: the server has sent its first batch or answer; the connecting indication goes.
    void serverSpoke();
    // GUI thread: the connecting indication goes (and does not come back) without the server
    // having spoken: the session's end is about to be shown.
    void closeIndication();

    // GUI thread: startSession is running (it waits in the event loop for the connection).
    bool isStarting() const { return m_inStart; }
    const QString& name() const { return m_name; }
    uint16_t sessionId() const { return m_control.sessionId; }
    uint16_t connectionType() const { return m_control.sessionId; }
    bool is4gl() const { return m_is4gl; }
    TSessionControl& control() { return m_control; }
    TTerminalMessageHook* hook() const { return m_hook; }
    void setHook(TTerminalMessageHook* hook) { m_hook = hook; }
    TConnectionSocket* connection() const { return m_connection.load(); }
    TTerminal* terminal() const { return m_terminal; }
    bool shouldStop() const;

    // ---- TSessionThreadLink ----
    int state() const override { return m_state.load(); }
    bool waitForInput(bool waitingToPost) override;
    TSessionHookLink* sessionHook() override;
    int terminalSessionCount() const override;
    void removeFurtherSessions() override;
    void processEvents() override;
    void reportFailure(const tAssertException& failure) override;
    std::unique_ptr<TSessionRequestHandler> createFileManager(TConnection& connection) override;
    std::unique_ptr<TSessionRequestHandler> createLineReader(TConnection& connection) override;
    TMessageCollector* collector() override;

    // The makers of the per-connection handlers on the session thread (the file manager and the
    // line-reader hook); none by default.
    using HandlerMaker = std::function<std::unique_ptr<TSessionRequestHandler>(TConnection&)>;
    static void setFileManagerMaker(HandlerMaker maker);
    static void setLineReaderMaker(HandlerMaker maker);
    // The reply time-out of the broker handshake in seconds (tests shorten it); 0 keeps the default.
    static void setHandshakeTimeout(int seconds);

protected:
    void run() override;

private:
    bool connectToServer();
    // One pass of the session loop.
    bool pass(bool idleOnly);
    // After the end was posted: the ping of a lost server, its result to the error log.
    void pingAfterLoss(const std::string& host);
    void pulse();
    void feedLatencyLogger();
    void postQuit(TTerminalQuitEvent* event);

    TTerminal* m_terminal;
    QString m_name;
    bool m_is4gl;
    // GUI thread: runs the event loop until the thread has connected or failed.
    void waitWhileConnecting();
    // GUI thread: "Conectando a host:port" with Cancel, a second after the start while the server
    // has not spoken yet.
    void showIndication();

    std::atomic<int> m_state{Created};
    TSessionControl m_control;
    TTerminalMessageHook* m_hook = nullptr;
    std::atomic<TConnectionSocket*> m_connection{nullptr};
    // Session thread: when the loop last asked the socket whether the peer is still there.
    int64_t m_peerCheckedMs = 0;
    // Session thread: whether the idle wait watches the socket too. Bytes the server sent while no
    // exchange reads them (they wait for the next one) keep the socket readable: the wait then
    // sleeps on the GUI thread alone until the next liveness check, instead of waking at once again.
    bool m_watchSocket = true;
    std::unique_ptr<TMessageCollector> m_collector;
    // The alternate "server%1"/"port%1" entries 1..9, read on the GUI thread before the start.
    std::vector<std::pair<QString, int>> m_alternates;
    std::atomic<bool> m_stoppedByController{false};
    enum : int { EndCancelled = 1, EndSilentServer = 2 };
    std::atomic<int> m_endedByUser{0};
    bool m_serverSpoke = false;
    bool m_inStart = false;
    QTimer m_indicationTimer;
    std::unique_ptr<QWidget> m_indication;
    TKeepAliveSettings m_keepAlive;
    // The code page of the thread that started the session: the session thread reads and writes the
    // server's texts (file names included) in it.
    int m_codePage = 0;
};

// A session that ends on a connection error pings the server 3 times once its error is on its
// way to the user, and writes the result to the error log (the system ping, which the session's
// stop cuts short); tests replace it (an empty function: no ping).
void setConnectionLossPing(std::function<bool(const std::string& host, std::string& output, int count)> ping);

// Makes the program's main session ("MAIN_THREAD") with a TTerminal once start-up is done; the
// terminal is deleted when the event loop ends.
void installSessionStarter();
// The terminal made by the starter (null before and after).
TTerminal* mainTerminal();
