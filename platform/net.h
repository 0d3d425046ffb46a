#pragma once
// Stream and datagram sockets over the BSD interface, reporting failures as the Winsock error
// numbers the client shows and logs (a refused connect is 10061).
//
// Every call that fails returns -1 (or false) and leaves the Winsock number of its failure in the
// calling thread's socket error (socketError()), the way Winsock's own calls do. Waits use poll, so
// descriptors of any number work. Sends never raise SIGPIPE.
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr_in;

namespace platform::net {

using Handle = int;
constexpr Handle InvalidHandle = -1;

// Winsock error numbers.
namespace wsa {
constexpr int NotEnoughMemory = 8;
constexpr int InvalidParameter = 87;
constexpr int Interrupted = 10004;
constexpr int BadHandle = 10009;
constexpr int AccessDenied = 10013;
constexpr int Fault = 10014;
constexpr int Invalid = 10022;
constexpr int TooManyFiles = 10024;
constexpr int WouldBlock = 10035;
constexpr int InProgress = 10036;
constexpr int Already = 10037;
constexpr int NotSocket = 10038;
constexpr int DestAddrRequired = 10039;
constexpr int MsgSize = 10040;
constexpr int ProtoType = 10041;
constexpr int NoProtoOpt = 10042;
constexpr int ProtoNoSupport = 10043;
constexpr int SockTypeNoSupport = 10044;
constexpr int OpNotSupported = 10045;
constexpr int PfNoSupport = 10046;
constexpr int AfNoSupport = 10047;
constexpr int AddrInUse = 10048;
constexpr int AddrNotAvail = 10049;
constexpr int NetDown = 10050;
constexpr int NetUnreach = 10051;
constexpr int NetReset = 10052;
constexpr int ConnAborted = 10053;
constexpr int ConnReset = 10054;
constexpr int NoBufs = 10055;
constexpr int IsConn = 10056;
constexpr int NotConn = 10057;
constexpr int Shutdown = 10058;
constexpr int TooManyRefs = 10059;
constexpr int TimedOut = 10060;
constexpr int ConnRefused = 10061;
constexpr int Loop = 10062;
constexpr int NameTooLong = 10063;
constexpr int HostDown = 10064;
constexpr int HostUnreach = 10065;
constexpr int NotEmpty = 10066;
constexpr int ProcLim = 10067;
constexpr int Users = 10068;
constexpr int DQuot = 10069;
constexpr int Stale = 10070;
constexpr int Remote = 10071;
constexpr int SysNotReady = 10091;
constexpr int NotInitialised = 10093;
constexpr int SysCallFailure = 10107;
constexpr int TypeNotFound = 10109;
constexpr int HostNotFound = 11001;
constexpr int TryAgain = 11002;
constexpr int NoRecovery = 11003;
constexpr int NoData = 11004;
} // namespace wsa

// The Winsock number for an errno value, and for a getaddrinfo result.
int winsockFromErrno(int err);
int winsockFromResolver(int gaiResult);

// The calling thread's last socket error (Winsock number); 0 = none.
int socketError();
void setSocketError(int code);

// Socket types and families as the callers name them.
constexpr int StreamSocket = 1;
constexpr int DatagramSocket = 2;
enum class Family { Unspecified, V4, V6 };

// Message flags of send and receive (the same bits as Winsock's).
constexpr int FlagOutOfBand = 1;
constexpr int FlagPeek = 2;

// Shutdown directions.
constexpr int ShutReceive = 0;
constexpr int ShutSend = 1;
constexpr int ShutBoth = 2;

// Socket option levels and names of this system, for setOption / getOption.
namespace opt {
extern const int LevelSocket;
extern const int LevelTcp;
extern const int LevelIPv6;
extern const int Linger;      // value: Linger below
extern const int KeepAlive;   // int
extern const int ReuseAddress;
extern const int ReceiveBuffer;
extern const int SendBuffer;
extern const int ReceiveTimeout;  // int, milliseconds (0: none), as Winsock's SO_RCVTIMEO
extern const int SendTimeout;     // int, milliseconds (0: none), as Winsock's SO_SNDTIMEO
extern const int Error;       // int, errno of the pending error (read and cleared)
extern const int NoDelay;     // LevelTcp
extern const int V6Only;      // LevelIPv6
} // namespace opt

struct Linger {
    int onoff;
    int seconds;
};

// I/O control commands for ioControl.
enum class IoCommand { NonBlocking, BytesReadable };

// A socket address of either family, in the system's own layout.
struct Address {
    alignas(8) unsigned char bytes[128] = {};
    int length = 0;

    Family family() const;
    // Port in host order; 0 for other families.
    int port() const;
    // Numeric text ("127.0.0.1", "::1"); empty for other families.
    std::string numericText() const;
    // The 4-byte (IPv4) or 16-byte (IPv6) host address; empty for other families.
    std::string rawHostAddress() const;
};

// Resolves `host` (null: the loopback address) and the port for the family and socket type.
// Returns 0 or the Winsock error; the results go to `out` in the resolver's order.
int resolve(const char* host, int port, Family family, int type, std::vector<Address>* out);

// A new socket (close-on-exec) for the address's family; -1 on failure.
Handle openSocket(Family family, int type);
int closeSocket(Handle h);
int connectSocket(Handle h, const Address& address);
int bindSocket(Handle h, const Address& address);
int listenSocket(Handle h, int backlog);
// The accepted socket (close-on-exec, blocking) and its peer; -1 on failure.
Handle acceptSocket(Handle h, Address* peer);
int localAddress(Handle h, Address* out);
int shutdownSocket(Handle h, int how);
int setOption(Handle h, int level, int name, const void* value, int length);
int getOption(Handle h, int level, int name, void* value, int* length);
// NonBlocking: *argument != 0 switches non-blocking mode on. BytesReadable: the count into *argument.
int ioControl(Handle h, IoCommand command, unsigned long* argument);

// One send or receive call; interrupted calls are repeated.
int sendSome(Handle h, const void* data, int length, int flags);
int receiveSome(Handle h, void* buffer, int size, int flags);
// One receive that never blocks: -1 with WouldBlock when nothing is there.
int receiveNow(Handle h, void* buffer, int size, int flags);
// A peek of up to `size` bytes that never blocks.
int peekNow(Handle h, void* buffer, int size);
int sendTo(Handle h, const sockaddr_in* to, const void* data, int length);
int receiveFrom(Handle h, sockaddr_in* from, void* buffer, int size);

// Waits at most timeoutMs (negative: without limit) for the socket to become readable or writable.
struct Readiness {
    bool readable = false;    // data, end of stream or a pending error: a receive will not block
    bool writable = false;
    bool failed = false;      // a pending error on the socket (for a connect: it failed)
    bool invalid = false;     // not an open socket
};
// Returns 1 when something is ready, 0 on time-out, -1 on failure of the wait itself.
int waitSocket(Handle h, bool forRead, bool forWrite, int timeoutMs, Readiness* out);

// The pending error of the socket (read and cleared) as a Winsock number; 0 = none.
int pendingError(Handle h);
// Whether the peer has closed its side of the connection (its FIN arrived, or the connection
// hung up), whatever unread data is still queued before it. Does not wait.
bool peerClosed(Handle h);
// TCP keep-alive on a stream socket: the first probe after `idleSeconds` without traffic, then one
// every `intervalSeconds`; `count` unanswered probes end the connection with a time-out error. Data
// the peer has not acknowledged gives up after the same total time (idle + interval x count).
int setKeepAlive(Handle h, int idleSeconds, int intervalSeconds, int count);

// Host name of this machine.
bool hostName(std::string* out);
// The first IPv4 address of `name` in dotted form.
bool resolveIPv4(const char* name, std::string* out);
// The host name registered for the address.
bool reverseLookup(const Address& address, std::string* out);

} // namespace platform::net
