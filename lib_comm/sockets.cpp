#include "lib_comm/sockets.h"

#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "lib_base/logging.h"
#include "platform/net.h"
#include "platform/thread.h"

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace net = platform::net;

namespace {

constexpr int FamilyCodeV4 = 2;   // the family numbers the trace shows
constexpr int FamilyCodeV6 = 23;

int toMillis(int seconds, int microseconds) {
    long long ms = static_cast<long long>(seconds) * 1000 + (microseconds + 999) / 1000;
    if (ms < 0) return 0;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

struct ErrorTextEntry {
    int code;
    const char* text;
};

constexpr ErrorTextEntry ErrorTexts[] = {
    {8, "Insufficient memory available."},
    {87, "One or more parameters are invalid."},
    {995, "Overlapped operation aborted."},
    {996, "Overlapped I/O event object not in signaled state."},
    {997, "Overlapped operations will complete later."},
    {10004, "Interrupted function call."},
    {10009, "File handle is not valid."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "tSocket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol is wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "tSocket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Can't assign requested address."},
    {10050, "Network is down."},
    {10051, "ICMP network unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space is supported."},
    {10056, "tSocket is already connected."},
    {10057, "tSocket is not connected."},
    {10058, "Can't send after socket shutdown."},
    {10059, "Too many references."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "Name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty."},
    {10067, "Too many processes."},
    {10068, "User quota exceeded."},
    {10069, "Disk quota exceeded."},
    {10070, "Stale file handle reference."},
    {10071, "Item is remote. Not available locally."},
    {10091, "Network subsystem is unavailable."},
    {10092, "Socket Version out of range."},
    {10093, "Socket Engine not initialized."},
    {10101, "Graceful shutdown in progress."},
    {10102, "No more results."},
    {10103, "Call has been canceled."},
    {10104, "Procedure call table is invalid."},
    {10105, "Service provider is invalid."},
    {10106, "Service provider failed to initialize."},
    {10107, "System call failure."},
    {10108, "Service not found."},
    {10109, "Class type not found."},
    {10112, "Database query was refused."},
    {11001, "Host not found."},
    {11002, "Nonauthoritative host not found. Try again later."},
    {11003, "Non-recoverable error."},
    {11004, "No data record of requested type."},
};

} // namespace

// --- tSocketBase -----------------------------------------------------------------------------------

tSocketBase::~tSocketBase() = default;

void tSocketBase::GetSendStats(uint32_t* sends, uint32_t* bytes, uint32_t* largest) const {
    if (sends) *sends = m_sends;
    if (bytes) *bytes = m_bytesSent;
    if (largest) *largest = m_largestSend;
}

void tSocketBase::GetReceiveStats(uint32_t* receives, uint32_t* bytes, uint32_t* largest) const {
    if (receives) *receives = m_receives;
    if (bytes) *bytes = m_bytesReceived;
    if (largest) *largest = m_largestReceive;
}

void tSocketBase::countSent(int n) {
    m_bytesSent += static_cast<uint32_t>(n);
    ++m_sends;
    if (static_cast<uint32_t>(n) > m_largestSend) m_largestSend = static_cast<uint32_t>(n);
}

void tSocketBase::countReceived(int n) {
    m_bytesReceived += static_cast<uint32_t>(n);
    ++m_receives;
    if (static_cast<uint32_t>(n) > m_largestReceive) m_largestReceive = static_cast<uint32_t>(n);
}

// --- tSocket: set-up and teardown ------------------------------------------------------------------

tSocket::tSocket() = default;

tSocket::tSocket(const char* server, int port, int type) { setUp(server, port, type); }

void tSocket::setUp(const char* server, int port, int type) {
    m_busyThread = 0;
    m_srMode = SRIdle;
    m_handle = -1;
    m_address = net::Address{};
    m_acceptsInProgress = 0;
    m_type = type;

    const bool v6 = server && std::strchr(server, ':');
    tracef("[tSocket] Fam %i Srv %s Port %i Type %i\n", v6 ? FamilyCodeV6 : FamilyCodeV4, server ? server : "(NULL)",
           port, type);

    std::string host;
    if (server) {
        host = server;
        while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.pop_back();
    }
    std::vector<net::Address> results;
    int rc = net::resolve(server ? host.c_str() : nullptr, port, v6 ? net::Family::V6 : net::Family::V4, type, &results);
    if (rc != 0) {
        SetLastError(rc, "getaddrinfo");
        return;
    }
    m_address = results.front();

    int outcome = 0;
    for (const net::Address& a : results) {
        int h = net::openSocket(a.family(), type);
        if (h >= 0) {
            m_handle = h;
            outcome = 0;
            break;
        }
        outcome = net::socketError();
    }
    SetLastError(outcome, "tSocket setup");

    if (m_handle >= 0 && v6) {
        int off = 0;
        net::setOption(m_handle, net::opt::LevelIPv6, net::opt::V6Only, &off, sizeof off);
    }
    if (m_lastError != 0) Reset();
}

tSocket::~tSocket() {
    // Wake an AcceptWT of another thread before waiting for it, and close only once it has left, so
    // that its descriptor number cannot be handed to a new socket while it still uses it.
    bool accepting;
    {
        tWaiting guard(&m_lock);
        accepting = m_acceptsInProgress > 0;
    }
    if (accepting && m_handle >= 0) net::shutdownSocket(m_handle, net::ShutBoth);
    for (int i = 0; i < 1000; ++i) {
        {
            tWaiting guard(&m_lock);
            if (m_acceptsInProgress <= 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Reset();
}

// --- errors and trace ------------------------------------------------------------------------------

const char* tSocket::ErrorText(int code) {
    if (code == 0) return "";
    for (const ErrorTextEntry& e : ErrorTexts)
        if (e.code == code) return e.text;
    return "UNKNOW ERROR (WIN)";
}

int tSocket::GetLastErrorText(tString& text) const {
    text = ErrorText(m_lastError);
    return m_lastError;
}

void tSocket::SetLastError(int code, const char* operation) {
    m_lastError = code;
    if (code != 0)
        tracef("[SetLastError] Error %d (%s) Hnd %i on %s\n", code, ErrorText(code), m_handle,
               operation ? operation : "");
}

void tSocket::Trace(const char* text) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y%m%d %H:%M:%S", &local);
    zrprintf("[%s.%d][Thread %u][SOCKET] Mode %i %s", stamp, ms, platform::currentThreadId(), m_srMode.load(),
             text ? text : "");
}

void tSocket::tracef(const char* format, ...) {
    if (!m_trace) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    cVsnprintf(text, sizeof text, format, args);
    va_end(args);
    Trace(text);
}

bool tSocket::warnBusy(const char* what) {
    unsigned me = platform::currentThreadId();
    unsigned busy = m_busyThread;
    if (busy == 0 || busy == me) return false;
    std::string text = std::string(what) + " at Thread " + std::to_string(me) + " while running at thread " +
                       std::to_string(busy) + " in mode " + std::to_string(m_srMode.load());
    logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "\n[WARN ][SERVER] [Thread %u] [SOCKETS] %s\n", me, text.c_str());
    return true;
}

void tSocket::waitForOtherThread() {
    // A call woken by the shut-down returns at once; the bound only guards against a thread that
    // never comes back.
    const unsigned me = platform::currentThreadId();
    for (int i = 0; i < 5000; ++i) {
        unsigned busy = m_busyThread;
        if (busy == 0 || busy == me) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void tSocket::enterBusy(const char* what, int line, int mode) {
    unsigned me = platform::currentThreadId();
    unsigned expected = 0;
    if (!m_busyThread.compare_exchange_strong(expected, me)) {
        std::string text = std::string(what) + " at Thread " + std::to_string(me) + " already running at thread " +
                           std::to_string(expected) + " in mode " + std::to_string(m_srMode.load());
        ThrowAssert("sockets", line, text.c_str());
    }
    m_srMode = mode;
}

void tSocket::leaveBusy(int mode) {
    m_srMode = mode;
    m_busyThread = 0;
}

// --- closing ---------------------------------------------------------------------------------------

bool tSocket::Close() {
    tracef("[Close] Hnd %i Bytes Sent %u Max %u IO %u\nBytes Recv %u Max %u IO %u\n", m_handle, m_bytesSent,
           m_largestSend, m_sends, m_bytesReceived, m_largestReceive, m_receives);
    bool otherInside = warnBusy("tSocket::Close");
    if (m_handle < 0) return false;
    // Another thread blocked in a call on this socket is woken (as closing does on Windows) rather
    // than left waiting on a descriptor that no longer exists; the descriptor is closed only once it
    // has left, so it never works on a closed or reused descriptor number.
    if (otherInside) {
        net::shutdownSocket(m_handle, net::ShutBoth);
        waitForOtherThread();
    }
    int rc;
    {
        // Against Interrupt of another thread: it never shuts down a closed (or reused) number.
        tWaiting guard(&m_lock);
        rc = net::closeSocket(m_handle);
        m_handle = -1;
    }
    return rc == 0;
}

int tSocket::Reset() {
    if (m_handle < 0) return 0;
    tracef("[Reset] Hnd %i Sent %u Max %u IO %u Recv %u Max %u IO %u\n", m_handle, m_bytesSent, m_largestSend,
           m_sends, m_bytesReceived, m_largestReceive, m_receives);
    bool otherInside = warnBusy("tSocket::Reset");
    net::Linger abortive{1, 0};
    net::setOption(m_handle, net::opt::LevelSocket, net::opt::Linger, &abortive, sizeof abortive);
    net::shutdownSocket(m_handle, net::ShutBoth);
    if (otherInside) waitForOtherThread();
    int rc;
    {
        tWaiting guard(&m_lock);
        rc = net::closeSocket(m_handle);
        m_handle = -1;
    }
    return rc;
}

bool tSocket::ShutDown(int how) {
    tracef("[ShutDown] Hnd %i\n", m_handle);
    if (net::shutdownSocket(m_handle, how) != 0) {
        SetLastError(net::socketError(), "ShutDown()");
        return false;
    }
    return true;
}

// --- modes and options -----------------------------------------------------------------------------

bool tSocket::IOCtlSocket(IoCommand command, unsigned long* argument) {
    net::IoCommand c = command == IoCommand::NonBlocking ? net::IoCommand::NonBlocking : net::IoCommand::BytesReadable;
    if (net::ioControl(m_handle, c, argument) != 0) {
        tracef("[IOCtlSocket] Error %i\n", net::socketError());
        return false;
    }
    return true;
}

bool tSocket::SetBlocking(bool blocking) {
    unsigned long nonBlocking = blocking ? 0 : 1;
    return net::ioControl(m_handle, net::IoCommand::NonBlocking, &nonBlocking) == 0;
}

int tSocket::SetNonBlocking(bool nonBlocking) {
    unsigned long arg = nonBlocking ? 1 : 0;
    return IOCtlSocket(IoCommand::NonBlocking, &arg) ? 0 : net::socketError();
}

bool tSocket::SetSockOpt(int level, int option, const void* value, int length) {
    if (net::setOption(m_handle, level, option, value, length) != 0) {
        SetLastError(net::socketError(), "SetSockOpt()");
        return false;
    }
    return true;
}

bool tSocket::GetSockOpt(int level, int option, void* value, int* length) {
    if (net::getOption(m_handle, level, option, value, length) != 0) {
        SetLastError(net::socketError(), "GetSockOpt()");
        return false;
    }
    return true;
}

// --- connecting, binding, accepting ----------------------------------------------------------------

bool tSocket::requireAddress() {
    try {
        if (m_address.length == 0) ThrowAssert("sockets", __LINE__, "Address length returned 0 from Socket API");
        return true;
    } catch (const tAssertException&) {
        SetLastError(0, nullptr);
        return false;
    }
}

bool tSocket::Connect() {
    tracef("[Connect] Hnd %i\n", m_handle);
    if (!requireAddress()) return false;
    // No time-out, but Interrupt from another thread ends the wait: the connect runs non-blocking
    // and is waited for in short slices that look at the interruption.
    SetBlocking(false);
    if (net::connectSocket(m_handle, m_address) != 0) {
        int err = net::socketError();
        if (err != net::wsa::WouldBlock && err != net::wsa::InProgress) {
            SetLastError(err, "Connect()");
            return false;
        }
        for (;;) {
            if (m_interrupted.load()) {
                SetLastError(net::wsa::ConnAborted, "Connect() - interrupted");
                return false;
            }
            net::Readiness r;
            int rc = net::waitSocket(m_handle, false, true, 200, &r);
            if (rc < 0) {
                SetLastError(net::socketError(), "Connect()");
                return false;
            }
            if (rc == 0) continue;
            const int pending = r.failed || r.writable ? net::pendingError(m_handle) : 0;
            if (r.failed || pending != 0) {
                SetLastError(pending != 0 ? pending : net::wsa::ConnRefused, "Connect()");
                return false;
            }
            if (r.writable) break;
        }
    }
    if (m_interrupted.load()) {
        SetLastError(net::wsa::ConnAborted, "Connect() - interrupted");
        return false;
    }
    SetBlocking(true);
    return true;
}

void tSocket::Interrupt() {
    tWaiting guard(&m_lock);
    m_interrupted = true;
    if (m_handle >= 0) net::shutdownSocket(m_handle, net::ShutBoth);
}

bool tSocket::ConnectWT(int seconds) {
    tracef("[Connect] Hnd %i TimeOut %i\n", m_handle, seconds);
    if (seconds == 0) return Connect();
    if (!requireAddress()) return false;
    SetBlocking(false);
    if (net::connectSocket(m_handle, m_address) != 0) {
        int err = net::socketError();
        if (err != net::wsa::WouldBlock && err != net::wsa::InProgress) {
            SetLastError(err, "Connect()");
            return false;
        }
    }
    m_lastError = 0;
    if (WaitForSend(seconds, 0)) {
        SetBlocking(true);
        return true;
    }
    // A connect that neither succeeded nor failed within the time-out says so.
    if (m_lastError == 0) SetLastError(net::wsa::TimedOut, "Connect()");
    return false;
}

bool tSocket::Bind() {
    tracef("[Bind] Hnd %i\n", m_handle);
    if (!requireAddress()) return false;
    if (net::bindSocket(m_handle, m_address) != 0) {
        SetLastError(net::socketError(), "Bind()");
        return false;
    }
    if (m_address.port() == 0 && net::localAddress(m_handle, &m_address) != 0) {
        SetLastError(net::socketError(), "Bind() - getsockname");
        return false;
    }
    return true;
}

bool tSocket::GetName() {
    net::Address local;
    if (net::localAddress(m_handle, &local) != 0) {
        SetLastError(net::socketError(), "GetName()");
        return false;
    }
    m_address = local;
    return true;
}

bool tSocket::Listen(int backlog) {
    tracef("[Listen] Hnd %i MaxQueue %i\n", m_handle, backlog);
    if (m_type != net::StreamSocket) {
        SetLastError(net::wsa::OpNotSupported, "Listen()");
        return false;
    }
    if (net::listenSocket(m_handle, backlog) != 0) {
        SetLastError(net::socketError(), "Listen()");
        return false;
    }
    return true;
}

tSocket* tSocket::Accept() {
    tracef("[Accept] Hnd %i\n", m_handle);
    if (m_type != net::StreamSocket) {
        SetLastError(net::wsa::OpNotSupported, "Accept()");
        return nullptr;
    }
    auto* s = new tSocket();
    net::Address peer;
    s->m_handle = net::acceptSocket(m_handle, &peer);
    SetLastError(net::socketError(), "Accept()");
    if (s->m_handle < 0) {
        delete s;
        return nullptr;
    }
    s->m_address = peer;
    return s;
}

tSocket* tSocket::AcceptWT(int seconds) {
    tracef("[AcceptWT] Hnd %i TimeOut %i\n", m_handle, seconds);
    struct Counter {
        tSocket* s;
        explicit Counter(tSocket* self) : s(self) {
            tWaiting guard(&s->m_lock);
            ++s->m_acceptsInProgress;
        }
        ~Counter() {
            tWaiting guard(&s->m_lock);
            --s->m_acceptsInProgress;
        }
    } counter(this);

    if (seconds != 0 && !WaitForReceive(seconds, 0)) return nullptr;
    if (m_type != net::StreamSocket) {
        SetLastError(net::wsa::OpNotSupported, "AcceptWT()");
        return nullptr;
    }
    if (seconds != 0) SetBlocking(false);
    auto* s = new tSocket();
    net::Address peer;
    s->m_handle = net::acceptSocket(m_handle, &peer);
    SetLastError(net::socketError(), "AcceptWT()");
    if (seconds != 0) SetBlocking(true);
    if (s->m_handle < 0) {
        delete s;
        return nullptr;
    }
    s->m_address = peer;
    s->SetBlocking(true);
    return s;
}

// --- waiting ---------------------------------------------------------------------------------------

bool tSocket::WaitForReceive(int seconds, int microseconds) {
    tracef("[WaitForReceive] Hnd %i Secs %i\n", m_handle, seconds);
    if (m_handle < 0) return false;
    net::Readiness r;
    int rc = net::waitSocket(m_handle, true, false, toMillis(seconds, microseconds), &r);
    if (rc < 0) {
        SetLastError(net::socketError(), "WaitForReceive()");
        return false;
    }
    return rc > 0 && r.readable;
}

bool tSocket::WaitForSend(int seconds, int microseconds) {
    tracef("[WaitForSend] Hnd %i Secs %i\n", m_handle, seconds);
    net::Readiness r;
    int rc = net::waitSocket(m_handle, false, true, toMillis(seconds, microseconds), &r);
    if (rc < 0) {
        SetLastError(net::socketError(), "WaitForSend()");
        return false;
    }
    if (rc > 0 && r.failed) {
        // A connect that failed: its own error (refused, unreachable ...).
        SetLastError(net::pendingError(m_handle), "WaitForSend()");
        return false;
    }
    return rc > 0 && r.writable;
}

// --- sending and receiving -------------------------------------------------------------------------

int tSocket::Send(const void* data, int length, int flags) {
    enterBusy("tSocket::Send", 1101, SRSending);
    tracef("[Send] Hnd %i Size %i Flags %i\n", m_handle, length, flags);
    // One send call may take only part of the data (a full buffer, a signal): the rest follows, so
    // that a frame never goes out cut short while the caller believes it was sent whole.
    const char* p = static_cast<const char*>(data);
    int done = 0;
    int result = 0;
    if (length <= 0) {
        result = net::sendSome(m_handle, p, 0, flags);
        if (result < 0) SetLastError(net::socketError(), "Send()");
        leaveBusy(SRSent);
        return result;
    }
    do {
        int n = net::sendSome(m_handle, p + done, length - done, flags);
        if (n <= 0) {
            int err = net::socketError();
            if (done > 0 && err == net::wsa::WouldBlock) break;  // non-blocking: report what went
            SetLastError(err, "Send()");
            result = n < 0 ? -1 : 0;
            done = 0;
            break;
        }
        done += n;
    } while (done < length);
    if (done > 0) {
        countSent(done);
        result = done;
    }
    leaveBusy(SRSent);
    return result;
}

int tSocket::Receive(void* buffer, int size, int flags, int seconds) {
    // The rest of data already begun (the caller says so with SRReceiveAgain, e.g. a frame's body
    // after its length word) is nearly always there: it is taken without the wait's system call,
    // which is made only when nothing was there yet.
    const bool continuing = m_srMode.load() == SRReceiveAgain;
    enterBusy("tSocket::Receive", 1445, SRReceiving);
    if (seconds > 0 && continuing && size > 0) {
        const int n = net::receiveNow(m_handle, buffer, size, flags);
        // Nothing there yet: waited for below. Bytes, the peer's close or a failure: as after the wait.
        if (n > 0 || net::socketError() != net::wsa::WouldBlock) {
            tracef("[Receive] Hnd %i wait for %i bytes - Flags %i TMO %i\n", m_handle, size, flags, seconds);
            if (n <= 0) SetLastError(net::socketError(), "Receive()");
            tracef("[Receive] Hnd %i Received %i Bytes\n", m_handle, n);
            if (n > 0) countReceived(n);
            leaveBusy(SRReceived);
            return n;
        }
    }
    if (seconds > 0 && !WaitForReceive(seconds, 0)) {
        leaveBusy(SRReceiveAgain);
        return 0;
    }
    tracef("[Receive] Hnd %i wait for %i bytes - Flags %i TMO %i\n", m_handle, size, flags, seconds);
    int n = net::receiveSome(m_handle, buffer, size, flags);
    if (n <= 0) SetLastError(net::socketError(), "Receive()");
    tracef("[Receive] Hnd %i Received %i Bytes\n", m_handle, n);
    if (n > 0) countReceived(n);
    leaveBusy(SRReceived);
    return n;
}

int tSocket::ReceiveLine(char* buffer, int size, int seconds) {
    tracef("[ReceiveLine] Hnd %i MaxLen %i TimeOut %i\n", m_handle, size, seconds);
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    int stored = 0;
    bool afterReturn = false;
    while (stored < size - 1) {
        // The byte after a carriage return is waited for with the same time-out as the others: a
        // peer that stops there must not hold the caller for ever.
        char c;
        if (Receive(&c, 1, 0, seconds) != 1) break;
        buffer[stored++] = c;
        if (afterReturn && c == '\n') break;
        afterReturn = c == '\r';
    }
    return stored;
}

bool tSocket::IsConnected(bool telnetTest) {
    tracef("[IsConnected] Hnd %i Test %s\n", m_handle, telnetTest ? "TELNET" : "GENSOCKET");
    if (m_handle < 0) {
        tracef("[IsConnected] INVALID_SOCKET Handler\n");
        return false;
    }
    net::Readiness r;
    int rc = net::waitSocket(m_handle, true, false, 0, &r);
    if (rc < 0) {
        int err = net::socketError();
        if (err == net::wsa::NotSocket || err == net::wsa::NetDown || err == net::wsa::NotInitialised) {
            tracef("[IsConnected] Socket Step(1) Error %i\n", err);
            SetLastError(err, "IsConnected - Step(1)");
            return false;
        }
    }
    const bool readable = rc > 0 && r.readable;

    char byte;
    int peeked = net::peekNow(m_handle, &byte, 1);
    int peekError = peeked < 0 ? net::socketError() : 0;

    if (telnetTest) {
        static const unsigned char areYouThere[2] = {255, 246};
        if (net::sendSome(m_handle, areYouThere, 2, 0) < 0) {
            int err = net::socketError();
            SetLastError(err, "ISConnected - telnet");
            tracef("[IsConnected] Telnet Socket Test Error %i\n", err);
            return false;
        }
    }

    if (peeked < 0) {
        switch (peekError) {
        case net::wsa::Interrupted:
        case net::wsa::Fault:
        case net::wsa::Invalid:
        case net::wsa::NotSocket:
        case net::wsa::MsgSize:
        case net::wsa::OpNotSupported:
        case net::wsa::IsConn:
            tracef("[IsConnected] Step(7) Error %i\n", peekError);
            SetLastError(peekError, "IsConnected - Step(7)");
            return false;
        case net::wsa::WouldBlock:
            peeked = 0;
            break;
        case net::wsa::InProgress:
            return true;
        case net::wsa::NetDown:
        case net::wsa::NetReset:
        case net::wsa::Shutdown:
        case net::wsa::TimedOut:
            tracef("[IsConnected] Step(6) Error %i\n", peekError);
            SetLastError(peekError, "IsConnected - Step(6)");
            return false;
        case net::wsa::ConnReset:
        case net::wsa::ConnAborted:
            tracef("[IsConnected] Socket Step(5) WSAECONNRESET\n");
            SetLastError(peekError, "IsConnected - Step(5)");
            return false;
        default: break;
        }
    }
    if (readable && peeked == 0) {
        tracef("[IsConnected] Step(8) Error\n");
        SetLastError(peekError, "IsConnected - Step(8)");
        return false;
    }
    if (peeked >= 0) return true;
    tracef("[IsConnected] Step(9) Error %i\n", peekError);
    SetLastError(peekError, "IsConnected - Step(9)");
    return false;
}

int tSocket::SendTo(const sockaddr_in* to, const void* data, int length) {
    int n = net::sendTo(m_handle, to, data, length);
    if (n < 0) SetLastError(net::socketError(), "SendTo()");
    else countSent(n);
    return n;
}

int tSocket::ReceiveFrom(sockaddr_in* from, void* buffer, int size) {
    int n = net::receiveFrom(m_handle, from, buffer, size);
    if (n < 0) SetLastError(net::socketError(), "ReceiveFrom()");
    else if (n > 0) countReceived(n);
    return n;
}

// --- addresses -------------------------------------------------------------------------------------

int tSocket::GetPort() const {
    return m_address.port();
}

tString tSocket::GetAddressText() const {
    std::string text = m_address.numericText();
    if (text.size() > 64) text.resize(64);
    if (text.rfind("::ffff:", 0) == 0) {
        std::string rest = text.substr(7);
        int dots = 0;
        for (char c : rest) dots += c == '.';
        if (dots == 3) text = rest;
    }
    return tString(text.c_str());
}

bool tSocket::GetHostByAddr(tString& name) {
    if (m_address.family() == net::Family::Unspecified) return false;
    std::string host;
    if (!net::reverseLookup(m_address, &host)) return false;
    name = host.c_str();
    return true;
}

bool tSocket::ResolveHost(const char* name, tString& text) {
    if (!name) return false;
    const char* at = std::strrchr(name + (name[0] ? 1 : 0), '@');
    const char* host = at ? at + 1 : name;
    std::string dotted;
    if (!net::resolveIPv4(host, &dotted)) return false;
    text = dotted.c_str();
    return true;
}

tString tSocket::GetHostAddress() {
    std::string host;
    tString text;
    if (net::hostName(&host)) ResolveHost(host.c_str(), text);
    tracef("[GetHostAddress] Hnd %i Return %s\n", m_handle, text.c_str());
    return text;
}
