#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

namespace opt {
const int LevelSocket = SOL_SOCKET;
const int LevelTcp = IPPROTO_TCP;
const int LevelIPv6 = IPPROTO_IPV6;
const int Linger = SO_LINGER;
const int KeepAlive = SO_KEEPALIVE;
const int ReuseAddress = SO_REUSEADDR;
const int ReceiveBuffer = SO_RCVBUF;
const int SendBuffer = SO_SNDBUF;
const int ReceiveTimeout = SO_RCVTIMEO;
const int SendTimeout = SO_SNDTIMEO;
const int Error = SO_ERROR;
const int NoDelay = TCP_NODELAY;
const int V6Only = IPV6_V6ONLY;
} // namespace opt

namespace {

thread_local int t_error = 0;

int fail() {
    t_error = winsockFromErrno(errno);
    return -1;
}

int succeed(int result) {
    t_error = 0;
    return result;
}

int nativeFamily(Family f) {
    switch (f) {
    case Family::V4: return AF_INET;
    case Family::V6: return AF_INET6;
    default: return AF_UNSPEC;
    }
}

int nativeType(int type) {
    return type == DatagramSocket ? SOCK_DGRAM : type == StreamSocket ? SOCK_STREAM : type;
}

int nativeFlags(int flags) {
    int n = 0;
    if (flags & FlagOutOfBand) n |= MSG_OOB;
    if (flags & FlagPeek) n |= MSG_PEEK;
    return n;
}

const sockaddr* sa(const Address& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }
sockaddr* sa(Address& a) { return reinterpret_cast<sockaddr*>(a.bytes); }

} // namespace

int winsockFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOMEM: return wsa::NotEnoughMemory;
    case EINTR: return wsa::Interrupted;
    case EBADF: return wsa::BadHandle;
    case EACCES: case EPERM: return wsa::AccessDenied;
    case EFAULT: return wsa::Fault;
    case EINVAL: return wsa::Invalid;
    case EMFILE: case ENFILE: return wsa::TooManyFiles;
    case EAGAIN: return wsa::WouldBlock;
    case EINPROGRESS: return wsa::InProgress;
    case EALREADY: return wsa::Already;
    case ENOTSOCK: return wsa::NotSocket;
    case EDESTADDRREQ: return wsa::DestAddrRequired;
    case EMSGSIZE: return wsa::MsgSize;
    case EPROTOTYPE: return wsa::ProtoType;
    case ENOPROTOOPT: return wsa::NoProtoOpt;
    case EPROTONOSUPPORT: return wsa::ProtoNoSupport;
    case ESOCKTNOSUPPORT: return wsa::SockTypeNoSupport;
    case EOPNOTSUPP: return wsa::OpNotSupported;
    case EPFNOSUPPORT: return wsa::PfNoSupport;
    case EAFNOSUPPORT: return wsa::AfNoSupport;
    case EADDRINUSE: return wsa::AddrInUse;
    case EADDRNOTAVAIL: return wsa::AddrNotAvail;
    case ENETDOWN: return wsa::NetDown;
    case ENETUNREACH: return wsa::NetUnreach;
    case ENETRESET: return wsa::NetReset;
    case ECONNABORTED: return wsa::ConnAborted;
    case ECONNRESET: case EPIPE: return wsa::ConnReset;
    case ENOBUFS: return wsa::NoBufs;
    case EISCONN: return wsa::IsConn;
    case ENOTCONN: return wsa::NotConn;
    case ESHUTDOWN: return wsa::Shutdown;
    case ETOOMANYREFS: return wsa::TooManyRefs;
    case ETIMEDOUT: return wsa::TimedOut;
    case ECONNREFUSED: return wsa::ConnRefused;
    case ELOOP: return wsa::Loop;
    case ENAMETOOLONG: return wsa::NameTooLong;
    case EHOSTDOWN: return wsa::HostDown;
    case EHOSTUNREACH: return wsa::HostUnreach;
    case ENOTEMPTY: return wsa::NotEmpty;
    case EUSERS: return wsa::Users;
    case EDQUOT: return wsa::DQuot;
    case ESTALE: return wsa::Stale;
    case EREMOTE: return wsa::Remote;
    default: return wsa::SysCallFailure;
    }
}

int winsockFromResolver(int gaiResult) {
    switch (gaiResult) {
    case 0: return 0;
    case EAI_NONAME: return wsa::HostNotFound;
    case EAI_AGAIN: return wsa::TryAgain;
    case EAI_FAIL: return wsa::NoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA: return wsa::NoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return wsa::NoData;
#endif
    case EAI_FAMILY: return wsa::AfNoSupport;
    case EAI_SOCKTYPE: return wsa::SockTypeNoSupport;
    case EAI_SERVICE: return wsa::TypeNotFound;
    case EAI_MEMORY: return wsa::NotEnoughMemory;
    case EAI_BADFLAGS: return wsa::Invalid;
    case EAI_SYSTEM: return winsockFromErrno(errno);
    default: return wsa::NoRecovery;
    }
}

int socketError() { return t_error; }
void setSocketError(int code) { t_error = code; }

Family Address::family() const {
    if (length <= 0) return Family::Unspecified;
    switch (sa(*this)->sa_family) {
    case AF_INET: return Family::V4;
    case AF_INET6: return Family::V6;
    default: return Family::Unspecified;
    }
}

int Address::port() const {
    switch (family()) {
    case Family::V4: return ntohs(reinterpret_cast<const sockaddr_in*>(bytes)->sin_port);
    case Family::V6: return ntohs(reinterpret_cast<const sockaddr_in6*>(bytes)->sin6_port);
    default: return 0;
    }
}

std::string Address::numericText() const {
    char text[INET6_ADDRSTRLEN + 1] = {};
    switch (family()) {
    case Family::V4:
        if (!inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(bytes)->sin_addr, text, sizeof text)) return {};
        return text;
    case Family::V6:
        if (!inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(bytes)->sin6_addr, text, sizeof text)) return {};
        return text;
    default: return {};
    }
}

std::string Address::rawHostAddress() const {
    switch (family()) {
    case Family::V4: {
        auto* in = &reinterpret_cast<const sockaddr_in*>(bytes)->sin_addr;
        return std::string(reinterpret_cast<const char*>(in), 4);
    }
    case Family::V6: {
        auto* in = &reinterpret_cast<const sockaddr_in6*>(bytes)->sin6_addr;
        return std::string(reinterpret_cast<const char*>(in), 16);
    }
    default: return {};
    }
}

int resolve(const char* host, int port, Family family, int type, std::vector<Address>* out) {
    out->clear();
    addrinfo hints{};
    hints.ai_family = nativeFamily(family);
    hints.ai_socktype = nativeType(type);
    std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host, service.c_str(), &hints, &list);
    if (rc != 0) {
        t_error = winsockFromResolver(rc);
        return t_error;
    }
    for (addrinfo* p = list; p; p = p->ai_next) {
        if (p->ai_addrlen > sizeof(Address::bytes)) continue;
        Address a;
        std::memcpy(a.bytes, p->ai_addr, p->ai_addrlen);
        a.length = static_cast<int>(p->ai_addrlen);
        out->push_back(a);
    }
    ::freeaddrinfo(list);
    t_error = out->empty() ? wsa::NoData : 0;
    return t_error;
}

Handle openSocket(Family family, int type) {
    int fd = ::socket(nativeFamily(family), nativeType(type) | SOCK_CLOEXEC, 0);
    return fd < 0 ? fail() : succeed(fd);
}

int closeSocket(Handle h) {
    // The descriptor is gone after close even when it reports EINTR: never retried.
    return ::close(h) < 0 ? fail() : succeed(0);
}

int connectSocket(Handle h, const Address& address) {
    int rc = ::connect(h, sa(address), static_cast<socklen_t>(address.length));
    // An interrupted connect goes on in the background (like a non-blocking one): report it as
    // in progress rather than starting it again.
    if (rc < 0 && errno == EINTR) {
        t_error = wsa::InProgress;
        return -1;
    }
    return rc < 0 ? fail() : succeed(0);
}

int bindSocket(Handle h, const Address& address) {
    return ::bind(h, sa(address), static_cast<socklen_t>(address.length)) < 0 ? fail() : succeed(0);
}

int listenSocket(Handle h, int backlog) { return ::listen(h, backlog) < 0 ? fail() : succeed(0); }

Handle acceptSocket(Handle h, Address* peer) {
    Address scratch;
    Address* a = peer ? peer : &scratch;
    socklen_t len = sizeof(a->bytes);
    int fd;
    do fd = ::accept4(h, sa(*a), &len, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail();
    a->length = static_cast<int>(len);
    return succeed(fd);
}

int localAddress(Handle h, Address* out) {
    socklen_t len = sizeof(out->bytes);
    if (::getsockname(h, sa(*out), &len) < 0) return fail();
    out->length = static_cast<int>(len);
    return succeed(0);
}

int shutdownSocket(Handle h, int how) {
    int native = how == ShutReceive ? SHUT_RD : how == ShutSend ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(h, native) < 0 ? fail() : succeed(0);
}

int setOption(Handle h, int level, int name, const void* value, int length) {
    if (level == SOL_SOCKET && name == SO_LINGER && length == sizeof(Linger)) {
        const auto* l = static_cast<const Linger*>(value);
        linger native{l->onoff, l->seconds};
        return ::setsockopt(h, level, name, &native, sizeof native) < 0 ? fail() : succeed(0);
    }
    if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO) && length == sizeof(int)) {
        // Milliseconds as Winsock takes them; here a timeval.
        const int ms = *static_cast<const int*>(value);
        timeval native{ms / 1000, (ms % 1000) * 1000};
        return ::setsockopt(h, level, name, &native, sizeof native) < 0 ? fail() : succeed(0);
    }
    return ::setsockopt(h, level, name, value, static_cast<socklen_t>(length)) < 0 ? fail() : succeed(0);
}

int getOption(Handle h, int level, int name, void* value, int* length) {
    socklen_t len = static_cast<socklen_t>(*length);
    if (::getsockopt(h, level, name, value, &len) < 0) return fail();
    *length = static_cast<int>(len);
    return succeed(0);
}

int ioControl(Handle h, IoCommand command, unsigned long* argument) {
    switch (command) {
    case IoCommand::NonBlocking: {
        int flags = ::fcntl(h, F_GETFL);
        if (flags < 0) return fail();
        int wanted = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (wanted != flags && ::fcntl(h, F_SETFL, wanted) < 0) return fail();
        return succeed(0);
    }
    case IoCommand::BytesReadable: {
        int n = 0;
        if (::ioctl(h, FIONREAD, &n) < 0) return fail();
        *argument = static_cast<unsigned long>(n);
        return succeed(0);
    }
    }
    t_error = wsa::Invalid;
    return -1;
}

int sendSome(Handle h, const void* data, int length, int flags) {
    ssize_t n;
    do n = ::send(h, data, static_cast<size_t>(length), nativeFlags(flags) | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : succeed(static_cast<int>(n));
}

int receiveSome(Handle h, void* buffer, int size, int flags) {
    ssize_t n;
    do n = ::recv(h, buffer, static_cast<size_t>(size), nativeFlags(flags));
    while (n < 0 && errno == EINTR);
    if (n < 0) return fail();
    // A receive of nothing tells the caller the peer closed; Winsock leaves no error then.
    return succeed(static_cast<int>(n));
}

int receiveNow(Handle h, void* buffer, int size, int flags) {
    ssize_t n;
    do n = ::recv(h, buffer, static_cast<size_t>(size), nativeFlags(flags) | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : succeed(static_cast<int>(n));
}

int peekNow(Handle h, void* buffer, int size) {
    ssize_t n;
    do n = ::recv(h, buffer, static_cast<size_t>(size), MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : succeed(static_cast<int>(n));
}

int sendTo(Handle h, const sockaddr_in* to, const void* data, int length) {
    ssize_t n;
    do n = ::sendto(h, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to),
                    sizeof(sockaddr_in));
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : succeed(static_cast<int>(n));
}

int receiveFrom(Handle h, sockaddr_in* from, void* buffer, int size) {
    socklen_t len = sizeof(sockaddr_in);
    ssize_t n;
    do n = ::recvfrom(h, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(from), &len);
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail() : succeed(static_cast<int>(n));
}

int waitSocket(Handle h, bool forRead, bool forWrite, int timeoutMs, Readiness* out) {
    *out = Readiness{};
    if (h < 0) {
        out->invalid = true;
        t_error = wsa::NotSocket;
        return -1;
    }
    pollfd p{};
    p.fd = h;
    p.events = static_cast<short>((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0));
    // An interrupted wait goes on for the time that is left, so signals never stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int wait = timeoutMs < 0 ? -1 : timeoutMs;
    int rc;
    while ((rc = ::poll(&p, 1, wait)) < 0 && errno == EINTR) {
        if (timeoutMs < 0) continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    if (rc < 0) return fail();
    t_error = 0;
    if (rc == 0) return 0;
    if (p.revents & POLLNVAL) {
        out->invalid = true;
        t_error = wsa::NotSocket;
        return -1;
    }
    out->failed = (p.revents & POLLERR) != 0;
    out->readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    out->writable = (p.revents & POLLOUT) != 0;
    return 1;
}

int setKeepAlive(Handle h, int idleSeconds, int intervalSeconds, int count) {
    const int on = 1;
    const unsigned total = static_cast<unsigned>(idleSeconds + intervalSeconds * count) * 1000u;
    if (::setsockopt(h, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) < 0 ||
        ::setsockopt(h, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) < 0 ||
        ::setsockopt(h, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) < 0 ||
        ::setsockopt(h, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) < 0 ||
        ::setsockopt(h, IPPROTO_TCP, TCP_USER_TIMEOUT, &total, sizeof total) < 0)
        return fail();
    return succeed(0);
}

int pendingError(Handle h) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(h, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return winsockFromErrno(errno);
    return winsockFromErrno(err);
}

bool peerClosed(Handle h) {
    // POLLRDHUP tells of the FIN even behind unread bytes (a TLS record the peer sent before it
    // went), which a peeking read would return instead.
    pollfd p{h, POLLRDHUP, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

bool hostName(std::string* out) {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) < 0) {
        fail();
        return false;
    }
    *out = name;
    return true;
}

bool resolveIPv4(const char* name, std::string* out) {
    std::vector<Address> list;
    if (resolve(name, 0, Family::V4, StreamSocket, &list) != 0 || list.empty()) return false;
    *out = list.front().numericText();
    return !out->empty();
}

bool reverseLookup(const Address& address, std::string* out) {
    char host[NI_MAXHOST] = {};
    int rc = ::getnameinfo(sa(address), static_cast<socklen_t>(address.length), host, sizeof host, nullptr, 0,
                           NI_NAMEREQD);
    if (rc != 0) {
        t_error = winsockFromResolver(rc);
        return false;
    }
    *out = host;
    t_error = 0;
    return true;
}

} // namespace platform::net
