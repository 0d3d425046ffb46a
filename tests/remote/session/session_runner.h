#pragma once
// A session against the test server: the socket connection on a session thread of its own that
// connects and then runs loop steps until the session ends, with the doubles around it. The test's
// own thread is the GUI thread (it sends through the hook and runs the posted events).
#include "lib_comm/connerror.h"
#include "remote/session/connection_socket.h"
#include "tests/remote/session/session_doubles.h"

#include "tests/support/threadstate.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace doubles {

class SessionRunner {
public:
    SessionHook hook;  // first: it outlives the events the connection posts to it
    Collector gc;
    SessionThread thread;
    std::unique_ptr<TConnectionSocket> connection;

    std::atomic<bool> connected{false};
    std::atomic<bool> ended{false};
    std::string endedBy;  // "stopped", "quit", "connection error", "assertion", "remote error", "connect failed"
    int errorCode = 0;
    std::string errorText;

    explicit SessionRunner(int16_t kind = 14) : m_kind(kind) {
        app();
        thread.hook = &hook;
        thread.gc = &gc;
    }
    ~SessionRunner() {
        stop();
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        connection.reset();
    }

    // Makes the connection (a plain TConnectionSocket unless set).
    std::function<std::unique_ptr<TConnectionSocket>(int16_t kind, TSessionThreadLink* thread)> makeConnection;

    // Connects to 127.0.0.1:port on the session thread and runs the session loop there.
    void start(uint16_t port, int replyTimeout = 5) {
        connection = makeConnection ? makeConnection(m_kind, &thread)
                                    : std::make_unique<TConnectionSocket>(m_kind, &thread);
        connection->setReplyTimeout(replyTimeout);
        connection->SetServer("127.0.0.1", port, false);
        thread.connection = connection.get();
        hook.connection = connection.get();
        m_worker = std::thread([this] { run(); });
    }
    // Ends the loop (at most one idle tick later) and joins the session thread.
    void stop() {
        thread.runState = 3;
        if (connection) connection->wake();
        if (m_worker.joinable()) m_worker.join();
    }
    // Runs the GUI thread's events until the session has ended (bounded).
    bool waitEnded(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return pumpUntil([&] { return ended.load(); }, limit);
    }
    // Whether the session thread is blocked in a wait on its socket (poll), as the kernel reports it.
    bool waitingOnSocket() const {
        const pid_t tid = m_tid.load();
        return tid != 0 && lftest::waitingOnDescriptor(tid);
    }
    // Sends on the GUI thread through the session hook's connection (parked for the session thread).
    void send(TSendMessage* message) { connection->Send(&hook, message); }

private:
    void run() {
        m_tid = lftest::threadId();
        try {
            if (!connection->Connect(m_kind, nullptr, nullptr)) {
                endedBy = "connect failed";
            } else {
                connected = true;
                while (thread.waitForInput(false)) {
                }
                endedBy = "stopped";
            }
        } catch (const TQuitException&) {
            endedBy = "quit";
        } catch (const tConnnErrorException& e) {
            endedBy = "connection error";
            errorCode = e.code();
            errorText = e.what();
        } catch (const tAssertException& e) {
            endedBy = "assertion";
            errorText = e.what();
        } catch (const TRemoteException& e) {
            endedBy = "remote error";
            errorText = e.what();
        }
        ended = true;
    }

    int16_t m_kind;
    std::atomic<pid_t> m_tid{0};
    std::thread m_worker;
};

} // namespace doubles
