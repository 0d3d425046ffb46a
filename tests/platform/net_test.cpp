// The socket layer's translation of this system's errors into Winsock numbers, and its waits.
#include "platform/net.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>
#include <unistd.h>

namespace net = platform::net;

TEST(Net, ErrnoBecomesTheWinsockNumber) {
    struct {
        int err;
        int wsa;
    } cases[] = {{0, 0},
                 {ECONNREFUSED, 10061},
                 {ECONNRESET, 10054},
                 {EPIPE, 10054},
                 {ETIMEDOUT, 10060},
                 {EAGAIN, 10035},
                 {EINPROGRESS, 10036},
                 {ENOTSOCK, 10038},
                 {EADDRINUSE, 10048},
                 {EHOSTUNREACH, 10065},
                 {ENETUNREACH, 10051},
                 {EBADF, 10009},
                 {ENOMEM, 8},
                 {EXDEV, 10107}};
    for (auto& c : cases) EXPECT_EQ(net::winsockFromErrno(c.err), c.wsa) << c.err;
    EXPECT_EQ(net::winsockFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(net::winsockFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(net::winsockFromResolver(EAI_FAIL), 11003);
    EXPECT_EQ(net::winsockFromResolver(EAI_SERVICE), 10109);
}

TEST(Net, RefusedConnectAndWaitsOnOneSocket) {
    std::vector<net::Address> addrs;
    ASSERT_EQ(net::resolve("127.0.0.1", 0, net::Family::V4, net::StreamSocket, &addrs), 0);
    ASSERT_FALSE(addrs.empty());
    // A bound socket that does not listen refuses connections.
    net::Handle holder = net::openSocket(net::Family::V4, net::StreamSocket);
    ASSERT_EQ(net::bindSocket(holder, addrs[0]), 0);
    net::Address bound;
    ASSERT_EQ(net::localAddress(holder, &bound), 0);
    ASSERT_NE(bound.port(), 0);

    net::Handle h = net::openSocket(net::Family::V4, net::StreamSocket);
    unsigned long on = 1;
    ASSERT_EQ(net::ioControl(h, net::IoCommand::NonBlocking, &on), 0);
    if (net::connectSocket(h, bound) != 0) EXPECT_EQ(net::socketError(), 10036);
    net::Readiness r;
    ASSERT_EQ(net::waitSocket(h, false, true, 5000, &r), 1);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(net::pendingError(h), 10061);

    EXPECT_EQ(net::waitSocket(-1, true, false, 0, &r), -1);
    EXPECT_TRUE(r.invalid);
    EXPECT_EQ(net::socketError(), 10038);
    net::closeSocket(h);
    net::closeSocket(holder);
}
