#pragma once
// What a session connection needs of the classes around it: the session thread that owns it, the
// session hook (object id 1) that receives its batches, the handlers that answer file and
// line-reader requests on the session thread, and the garbage collector that deletes finished
// messages. The real classes implement these interfaces; tests use small doubles.
#include <memory>

class QObject;
class tAssertException;
class TConnection;
class TMessage;
class TReceiveMessage;

// Thrown by the receive path when the server quits the session; the session thread catches it and
// ends the session quietly.
class TQuitException {};

// The session hook as the connection sees it.
class TSessionHookLink {
public:
    virtual ~TSessionHookLink() = default;
    // The Qt object (on the GUI thread) that receives the session's batches (event type 2004).
    virtual QObject* eventTarget() = 0;
    // Forgets the connection: the hook sends nothing any more (the server quit the session).
    virtual void clearConnection() = 0;
    // The last message of a received data pack was answered.
    virtual void packAnswered() = 0;
};

// A handler that executes requests on the session thread, before any GUI dispatch: the file
// manager and the line-reader hook. ExecMessage fills the message's answer fields and returns true
// when it handled the code, false for any other code.
class TSessionRequestHandler {
public:
    virtual ~TSessionRequestHandler() = default;
    virtual bool ExecMessage(TReceiveMessage& message) = 0;
};

// The garbage collector as the connection's sweeps use it.
class TMessageCollector {
public:
    virtual ~TMessageCollector() = default;
    // Moves from idle (0) to "a connection is moving messages" (3); false when not idle.
    virtual bool beginMove() = 0;
    // Back to idle when still moving.
    virtual void endMove() = 0;
    // Queues the message for deletion (any thread).
    virtual void append(TMessage* message) = 0;
};

// The session thread as its connection sees it.
class TSessionThreadLink {
public:
    static constexpr int Running = 2;

    virtual ~TSessionThreadLink() = default;
    // 2 while running; any other value stops the connection's waits.
    virtual int state() const = 0;
    // One step of the session loop. With waitingToPost false it first sends one parked message
    // (true when one went); otherwise it sleeps until the GUI thread or the socket has something
    // for it, or the keep-alive or the liveness check is due (seconds), and sends the keep-alive
    // when due. False when the session is stopping or the connection is gone or closed.
    virtual bool waitForInput(bool waitingToPost) = 0;
    // The session hook; null when there is none.
    virtual TSessionHookLink* sessionHook() = 0;

    // The terminal's sessions: how many there are, and the end of every session after the first
    // (the main one), announced to each through the session hook (event type 2007).
    virtual int terminalSessionCount() const = 0;
    virtual void removeFurtherSessions() = 0;
    // Delivers the events pending for the calling thread.
    virtual void processEvents() = 0;
    // Shows the user a failure that does not end the session (an unknown message code).
    virtual void reportFailure(const tAssertException& failure) = 0;

    // The per-connection handlers, made with the connection and deleted with it (null: none).
    virtual std::unique_ptr<TSessionRequestHandler> createFileManager(TConnection& connection) = 0;
    virtual std::unique_ptr<TSessionRequestHandler> createLineReader(TConnection& connection) = 0;
    // The process's garbage collector; null when there is none (messages then stay with the
    // connection until it is destroyed).
    virtual TMessageCollector* collector() = 0;
};
