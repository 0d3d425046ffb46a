#pragma once
// The protocol trace: one client-log line for every message received or sent by a session
// connection, written while the trace switch of the settings was on when the connection's message
// manager was made (the switch is read once, at construction).
//
//   [yymmdd HH:MM:SS.mmm] T <thread>\tO <object id>\t[__R] <name>     received
//   [...]                 T <thread>\tO <object id>\t[S__] <name>     sent without waiting
//   [...]                 T <thread>\tO <object id>\t[SW>] <name>     sent waiting for the answer
//   [       00:MM:SS.mmm] T <thread>\tO <object id>\t[__R] CHRONOMETER
//
// The chronometer line follows every waiting send: the time since the last received message.
// Names come from the function given to setTraceMessageNames (the message catalogue's name table);
// without one every name is "MSG_UNKNOWN". The lines go to the client log through zrprintf.
#include <cstdint>
#include <functional>
#include <string>

using TraceNameFunction = const char* (*)(uint16_t code);

// Registers the code-to-name lookup of the traces (null: every name is "MSG_UNKNOWN").
void setTraceMessageNames(TraceNameFunction names);
const char* traceMessageName(uint16_t code);

class TProtocolTrace {
public:
    // Milliseconds since the epoch; the default reads the system clock.
    using Clock = std::function<int64_t()>;

    // Enabled when the application's trace switch is on now; the thread is the calling one.
    TProtocolTrace();
    TProtocolTrace(bool enabled, unsigned threadId, Clock clock = {});

    bool enabled() const { return m_enabled; }

    // Writes the "[__R]" line and restarts the chronometer.
    void TraceReceived(uint16_t code, uint16_t objectId);
    // Writes the "[S__]" line, or the "[SW>]" line and the chronometer line when the sender waits
    // (wait set, or the code carries BIT_COMMIT).
    void TraceSent(uint16_t code, uint16_t objectId, bool wait);

    // The same lines as text, without writing them, whether enabled or not (the received line also
    // restarts the chronometer).
    std::string ReceivedLines(uint16_t code, uint16_t objectId);
    std::string SentLines(uint16_t code, uint16_t objectId, bool wait);

    // "yymmdd HH:MM:SS.mmm" in local time.
    static std::string TimeText(int64_t epochMs);
    // "       00:MM:SS.mmm" for the time between two instants.
    static std::string ElapsedText(int64_t startMs, int64_t nowMs);

private:
    int64_t now() const;
    std::string line(const std::string& time, uint16_t objectId, const char* tag, const char* name) const;

    unsigned m_threadId;
    bool m_enabled;
    Clock m_clock;
    int64_t m_chronometerStart;
};
