#pragma once
// tSocket: the blocking TCP socket of every network connection of the client (session connections,
// the broker handshake, the HTTP clients and, through its TLS subclass, every TLS connection).
//
// - Failures never throw: the Winsock number of the failure is stored (GetLastErrorCode, and
//   GetLastErrorText for its English text) and the operation returns its failure value.
// - Time-outs are in seconds; a receive whose time-out expires returns 0 and stores no error.
// - One thread at a time may be inside Send or Receive: a second one raises tAssertException.
// - With the trace flag on, every operation writes a line to the client log's trace output.
#include "lib_base/critsec.h"
#include "lib_base/stringz.h"
#include "platform/net.h"

#include <atomic>
#include <cstdint>

struct sockaddr_in;
class tSocket;

class tSocketBase {
public:
    // Send/receive modes (SRMode), shown in every trace line and in the busy-thread texts.
    enum : int {
        SRIdle = 0,
        SRSending = 1,
        SRSent = 2,
        SRReceiving = 3,
        SRReceived = 4,
        SRReceiveAgain = 5,  // a receive timed out, or the next receive continues the same data
        SRSendAgain = 6,     // the caller announces a second send in a row
    };
    // Commands of IOCtlSocket.
    enum class IoCommand { NonBlocking, BytesReadable };

    tSocketBase() = default;
    virtual ~tSocketBase();
    tSocketBase(const tSocketBase&) = delete;
    tSocketBase& operator=(const tSocketBase&) = delete;

    virtual int GetHandle() const = 0;
    virtual void SetHandle(int handle) = 0;
    // Abortive close; the close result, 0 when there was no socket.
    virtual int Reset() = 0;
    virtual int GetLastErrorCode() const = 0;
    // The English text of the last error into `text`; returns the code.
    virtual int GetLastErrorText(tString& text) const = 0;
    virtual void SetLastError(int code, const char* operation) = 0;
    virtual bool SetBlocking(bool blocking) = 0;
    // how: 0 receive, 1 send, 2 both.
    virtual bool ShutDown(int how) = 0;
    virtual bool Close() = 0;
    virtual bool Listen(int backlog) = 0;
    virtual bool Bind() = 0;
    virtual bool GetName() = 0;
    virtual bool ConnectWT(int seconds) {
        (void)seconds;
        return Connect();
    }
    virtual bool Connect() = 0;
    // Levels and option names are those of platform/net.h (platform::net::opt).
    virtual bool SetSockOpt(int level, int option, const void* value, int length) = 0;
    virtual bool GetSockOpt(int level, int option, void* value, int* length) = 0;
    virtual bool IOCtlSocket(IoCommand command, unsigned long* argument) = 0;
    // The accepted connection (owned by the caller) or null.
    virtual tSocket* Accept() = 0;
    virtual tSocket* AcceptWT(int seconds) = 0;
    virtual tSocket* AcceptSslWT(int seconds) = 0;
    virtual bool AcceptSsl() = 0;
    // telnetTest false: the plain test; true: also sends the telnet "Are You There" (255, 246).
    virtual bool IsConnected(bool telnetTest) = 0;
    // 0 on success, else the Winsock error.
    virtual int SetNonBlocking(bool nonBlocking) = 0;
    // The host name registered for the stored address.
    virtual bool GetHostByAddr(tString& name) = 0;
    virtual int Send(const void* data, int length, int flags) = 0;
    virtual int Receive(void* buffer, int size) { return Receive(buffer, size, 0, 0); }
    virtual int Receive(void* buffer, int size, int flags, int seconds) = 0;
    virtual int ReceiveLine(char* buffer, int size, int seconds) = 0;
    virtual bool WaitForReceive(int seconds, int microseconds) = 0;
    virtual bool WaitForSend(int seconds, int microseconds) = 0;
    virtual int SendTo(const sockaddr_in* to, const void* data, int length) = 0;
    virtual int ReceiveFrom(sockaddr_in* from, void* buffer, int size) = 0;
    virtual int GetPort() const = 0;
    virtual tString GetAddressText() const = 0;
    virtual tString GetHostAddress() = 0;
    virtual bool ResolveHost(const char* name, tString& text) = 0;
    virtual int GetSocketType() const = 0;
    virtual bool Initialize() = 0;
    virtual bool IsSecure() const = 0;
    virtual void SetSRMode(int mode) { (void)mode; }

    virtual void GetSendStats(uint32_t* sends, uint32_t* bytes, uint32_t* largest) const;
    virtual void GetReceiveStats(uint32_t* receives, uint32_t* bytes, uint32_t* largest) const;
    virtual void SetTrace(bool on) { m_trace = on; }
    virtual bool GetTrace() const { return m_trace; }

protected:
    void countSent(int n);
    void countReceived(int n);

    std::atomic<bool> m_trace{false};
    tCriticalSection m_lock;
    uint32_t m_bytesSent = 0;
    uint32_t m_bytesReceived = 0;
    uint32_t m_largestSend = 0;
    uint32_t m_largestReceive = 0;
    uint32_t m_sends = 0;
    uint32_t m_receives = 0;
};

class tSocket : public tSocketBase {
public:
    // A socket for nothing yet (used for accepted connections): no handle, stream type.
    tSocket();
    // Resolves server:port (IPv6 when the server text holds ':'; null: the loopback address) and
    // creates the socket at once; a failure leaves the socket without handle and the error stored.
    tSocket(const char* server, int port, int type = 1);
    // Abortive close, then waits up to 10 s for an AcceptWT running on another thread.
    ~tSocket() override;

    int GetHandle() const override { return m_handle; }
    void SetHandle(int handle) override { m_handle = handle; }
    int Reset() override;
    int GetLastErrorCode() const override { return m_lastError; }
    int GetLastErrorText(tString& text) const override;
    void SetLastError(int code, const char* operation) override;
    bool SetBlocking(bool blocking) override;
    bool ShutDown(int how) override;
    bool Close() override;
    // Any thread: ends what the owner's thread waits for on this socket (a connect, a receive) at
    // once and for good; safe against the owner closing the socket meanwhile.
    void Interrupt();
    bool Listen(int backlog) override;
    bool Bind() override;
    bool GetName() override;
    bool ConnectWT(int seconds) override;
    bool Connect() override;
    bool SetSockOpt(int level, int option, const void* value, int length) override;
    bool GetSockOpt(int level, int option, void* value, int* length) override;
    bool IOCtlSocket(IoCommand command, unsigned long* argument) override;
    tSocket* Accept() override;
    tSocket* AcceptWT(int seconds) override;
    tSocket* AcceptSslWT(int) override { return nullptr; }
    bool AcceptSsl() override { return false; }
    bool IsConnected(bool telnetTest) override;
    int SetNonBlocking(bool nonBlocking) override;
    bool GetHostByAddr(tString& name) override;
    // Sends all `length` bytes (continuing partial sends) unless the socket is non-blocking and its
    // buffer fills; returns the count sent, or -1 with the error stored.
    int Send(const void* data, int length, int flags) override;
    using tSocketBase::Receive;
    int Receive(void* buffer, int size, int flags, int seconds) override;
    int ReceiveLine(char* buffer, int size, int seconds) override;
    bool WaitForReceive(int seconds, int microseconds) override;
    bool WaitForSend(int seconds, int microseconds) override;
    int SendTo(const sockaddr_in* to, const void* data, int length) override;
    int ReceiveFrom(sockaddr_in* from, void* buffer, int size) override;
    int GetPort() const override;
    tString GetAddressText() const override;
    tString GetHostAddress() override;
    bool ResolveHost(const char* name, tString& text) override;
    int GetSocketType() const override { return m_type; }
    bool Initialize() override { return true; }
    bool IsSecure() const override { return false; }
    void SetSRMode(int mode) override { m_srMode = mode; }
    // Writes one trace line "[time][Thread n][SOCKET] Mode m text" to the client log's trace output.
    virtual void Trace(const char* text);

    int GetSRMode() const { return m_srMode; }
    // Id of the thread inside Send or Receive; 0 = none.
    unsigned BusyThread() const { return m_busyThread; }
    // The Winsock error texts.
    static const char* ErrorText(int code);

protected:
    // The busy-thread discipline of Send and Receive for subclasses: enterBusy raises the assertion
    // "<what> at Thread <me> already running at thread <other> in mode <m>" (file "sockets", `line`)
    // when another thread is inside, else records the caller and the mode; leaveBusy clears it.
    void enterBusy(const char* what, int line, int mode);
    void leaveBusy(int mode);
    // A formatted trace line, only while the trace flag is on.
    void tracef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs the warning when another thread than the caller is inside Send or Receive.
    bool warnBusy(const char* what);
    // Waits (bounded) until another thread has left its call on this socket.
    void waitForOtherThread();
    void setUp(const char* server, int port, int type);
    bool requireAddress();

    int m_acceptsInProgress = 0;  // guarded by m_lock
    platform::net::Address m_address;  // the resolved peer (or bound) address; length 0 = none
    std::atomic<unsigned> m_busyThread{0};
    int m_type = 1;
    int m_lastError = 0;
    int m_handle = -1;
    std::atomic<int> m_srMode{SRIdle};
    std::atomic<bool> m_interrupted{false};
};
