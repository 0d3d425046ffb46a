// tSocket over the loopback interface: connecting, sending and receiving with time-outs, line
// reading, peer close, refused connects, the busy-thread assertion and large sends.
#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_comm/sockets.h"
#include "platform/net.h"
#include "tests/lib_base/test_seam.h"
#include "tests/lib_comm/socket_pair.h"
#include "tests/support/threadstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <netinet/in.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "tests/support/unavailable.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_signals{0};

// Waits (bounded) until the condition holds; the limit holds on a loaded machine, and the wait ends
// as soon as the condition does.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 60s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A port on the loopback address where nothing listens: bound (so nobody else takes it) but not
// listening, so a connect is refused.
struct RefusingPort {
    tSocket holder;
    int port = 0;
    explicit RefusingPort(const char* loopback) : holder(loopback, 0) {
        EXPECT_TRUE(holder.Bind());
        port = holder.GetPort();
    }
};

class Loopback : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Families, Loopback, ::testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) { return std::string(info.param[0] == ':' ? "IPv6" : "IPv4"); });

TEST_P(Loopback, ConnectSendReceiveAndAddresses) {
    SocketPair pair(GetParam());
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair.client->GetAddressText(), GetParam());
    EXPECT_EQ(pair.server->GetAddressText(), GetParam());  // the accepted side holds the peer
    EXPECT_EQ(pair.client->GetPort(), pair.listener->GetPort());

    EXPECT_EQ(pair.client->Send("hello", 5, 0), 5);
    EXPECT_EQ(pair.client->GetSRMode(), tSocketBase::SRSent);
    char buf[16] = {};
    EXPECT_EQ(pair.server->Receive(buf, sizeof buf, 0, 5), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(pair.server->GetSRMode(), tSocketBase::SRReceived);

    uint32_t ios, bytes, largest;
    pair.client->GetSendStats(&ios, &bytes, &largest);
    EXPECT_EQ(ios, 1u);
    EXPECT_EQ(bytes, 5u);
    pair.server->GetReceiveStats(&ios, &bytes, &largest);
    EXPECT_EQ(bytes, 5u);
    EXPECT_TRUE(pair.client->IsConnected(false));
}

TEST_P(Loopback, ReceiveTimeOutReturnsZeroWithoutError) {
    SocketPair pair(GetParam());
    ASSERT_TRUE(pair.ok());
    char buf[8];
    EXPECT_EQ(pair.server->Receive(buf, sizeof buf, 0, 1), 0);
    EXPECT_EQ(pair.server->GetSRMode(), tSocketBase::SRReceiveAgain);
    EXPECT_EQ(pair.server->GetLastErrorCode(), 0);
    EXPECT_EQ(pair.server->BusyThread(), 0u);
    EXPECT_TRUE(pair.server->IsConnected(false));  // nothing pending, peer still there
}

// A receive that goes on with data already begun (SRMode 5, as the manager sets after a frame's
// length word) takes what is there without waiting, yet still waits - bounded - when nothing is
// there, and sees a close or a time-out as any receive does.
TEST_P(Loopback, ContinuingReceiveTakesWhatIsThereAndOtherwiseWaits) {
    enum class Peer { SentBefore, SendsLater, Silent, Closed };
    for (Peer peer : {Peer::SentBefore, Peer::SendsLater, Peer::Silent, Peer::Closed}) {
        SCOPED_TRACE(static_cast<int>(peer));
        SocketPair pair(GetParam());
        ASSERT_TRUE(pair.ok());
        if (peer == Peer::SentBefore) ASSERT_EQ(pair.client->Send("body", 4, 0), 4);
        if (peer == Peer::Closed) ASSERT_TRUE(pair.client->Close());
        std::thread later;
        const pid_t receiver = lftest::threadId();
        if (peer == Peer::SendsLater)
            later = std::thread([&] {
                // once the receive waits for the bytes (bounded: a receive that never waits still
                // gets them, and its test fails on the wait's own check)
                const auto end = std::chrono::steady_clock::now() + 60s;
                while (!lftest::waitingOnDescriptor(receiver) && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
                pair.client->Send("body", 4, 0);
            });
        if (peer == Peer::SentBefore) ASSERT_TRUE(eventually([&] { return pair.server->WaitForReceive(0, 0); }));
        pair.server->SetSRMode(tSocketBase::SRReceiveAgain);
        char buf[8] = {};
        const int n = pair.server->Receive(buf, 4, 0, peer == Peer::Silent ? 1 : 30);
        if (later.joinable()) later.join();
        switch (peer) {
        case Peer::SentBefore:
        case Peer::SendsLater:
            EXPECT_EQ(n, 4);
            EXPECT_STREQ(buf, "body");
            EXPECT_EQ(pair.server->GetSRMode(), tSocketBase::SRReceived);
            break;
        case Peer::Silent:
            EXPECT_EQ(n, 0);
            EXPECT_EQ(pair.server->GetSRMode(), tSocketBase::SRReceiveAgain);
            EXPECT_EQ(pair.server->GetLastErrorCode(), 0);
            break;
        case Peer::Closed:
            EXPECT_EQ(n, 0);
            EXPECT_EQ(pair.server->GetSRMode(), tSocketBase::SRReceived);
            break;
        }
        EXPECT_EQ(pair.server->BusyThread(), 0u);
    }
}

TEST_P(Loopback, PeerCloseIsSeenByReceiveAndIsConnected) {
    SocketPair pair(GetParam());
    ASSERT_TRUE(pair.ok());
    pair.client->Send("x", 1, 0);
    ASSERT_TRUE(pair.client->Close());
    EXPECT_FALSE(pair.client->Close());  // no handle any more
    EXPECT_EQ(pair.client->Reset(), 0);

    // Pending data still counts as connected; once it is read the close shows.
    EXPECT_TRUE(pair.server->IsConnected(false));
    char c;
    EXPECT_EQ(pair.server->Receive(&c, 1, 0, 5), 1);
    EXPECT_FALSE(pair.server->IsConnected(false));
    EXPECT_EQ(pair.server->Receive(&c, 1, 0, 0), 0);  // end of stream, no time-out
    EXPECT_EQ(pair.server->GetSRMode(), tSocketBase::SRReceived);
}

TEST_P(Loopback, RefusedConnectsCarryTheirNumberAndText) {
    RefusingPort closed(GetParam());
    for (int timeout : {0, 5}) {
        tSocket s(GetParam(), closed.port);
        ASSERT_GE(s.GetHandle(), 0);
        EXPECT_FALSE(s.ConnectWT(timeout)) << timeout;
        EXPECT_EQ(s.GetLastErrorCode(), 10061) << timeout;
        tString text;
        EXPECT_EQ(s.GetLastErrorText(text), 10061);
        EXPECT_EQ(text, "Connection refused.");
    }
}

TEST(Sockets, ResetAbortsTheConnection) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair.client->Reset(), 0);
    EXPECT_EQ(pair.client->GetHandle(), -1);
    char c;
    EXPECT_LE(pair.server->Receive(&c, 1, 0, 5), 0);
    EXPECT_FALSE(pair.server->IsConnected(false));
    EXPECT_LT(pair.server->Send("x", 1, 0), 0);  // the connection was aborted
    EXPECT_EQ(pair.server->GetLastErrorCode(), 10054);
}

TEST(Sockets, ReceiveLine) {
    struct Case {
        const char* sent;
        int size;
        const char* line;
    } cases[] = {
        {"AB\r\nC", 64, "AB\r\n"},      // CR LF ends the line, both kept
        {"AB\rC\r\n", 64, "AB\rC\r\n"},  // a lone CR does not
        {"A\nB\r\n", 64, "A\nB\r\n"},    // nor a lone LF
        {"ABCDEFGH", 5, "ABCD"},        // at most size - 1 bytes
        {"AB\r", 64, "AB\r"},           // the peer stops after CR: the time-out ends the line
    };
    for (const Case& c : cases) {
        SocketPair pair;
        ASSERT_TRUE(pair.ok());
        ASSERT_EQ(pair.client->Send(c.sent, static_cast<int>(std::strlen(c.sent)), 0), static_cast<int>(std::strlen(c.sent)));
        std::vector<char> buf(c.size, 'z');
        int n = pair.server->ReceiveLine(buf.data(), c.size, 1);
        EXPECT_EQ(std::string(buf.data(), n), c.line) << c.sent;
        EXPECT_EQ(buf[n], '\0') << c.sent;  // the rest of the buffer is cleared
    }
}

TEST(Sockets, SecondThreadInSendOrReceiveRaisesTheAssertion) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    std::thread reader([&] {
        char c;
        pair.server->Receive(&c, 1, 0, 60);  // ended by the byte sent below
    });
    ASSERT_TRUE(eventually([&] { return pair.server->BusyThread() != 0; }));
    unsigned other = pair.server->BusyThread();
    for (bool send : {true, false}) {
        try {
            char c = 0;
            if (send) pair.server->Send(&c, 1, 0);
            else pair.server->Receive(&c, 1, 0, 1);
            ADD_FAILURE() << "no assertion";
        } catch (const tAssertException& e) {
            std::string expected = std::string(send ? "tSocket::Send" : "tSocket::Receive") + " at Thread " +
                                   std::to_string(platform::currentThreadId()) + " already running at thread " +
                                   std::to_string(other) + " in mode 3";
            EXPECT_EQ(std::string(e.text()), expected);
            EXPECT_STREQ(e.file(), "sockets");
            EXPECT_EQ(e.line(), send ? 1101 : 1445);
        }
    }
    pair.client->Send("x", 1, 0);  // lets the reader finish
    reader.join();
    EXPECT_EQ(pair.server->BusyThread(), 0u);
}

TEST(Sockets, CloseWakesAThreadBlockedInReceive) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    std::atomic<int> result{-2};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char c;
        result = pair.server->Receive(&c, 1, 0, 60);
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return pair.server->BusyThread() != 0; }));
    EXPECT_TRUE(pair.server->Close());
    // Woken by the close, long before the time-out.
    EXPECT_TRUE(eventually([&] { return done.load(); }, 10000ms));
    reader.join();
    EXPECT_EQ(result, 0);
}

TEST(Sockets, LargeSendToASlowReaderArrivesWhole) {
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    int small = 65536;  // many rounds of a full send buffer
    pair.client->SetSockOpt(platform::net::opt::LevelSocket, platform::net::opt::SendBuffer, &small, sizeof small);

    const int size = 16 << 20;
    std::vector<char> data(size);
    for (int i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);

    std::vector<char> got;
    got.reserve(size);
    std::thread reader([&] {
        // The reader starts only once signals are arriving, so that the sender sits blocked in a
        // full send buffer while they come (on a loaded machine the signalling thread might
        // otherwise first run after the send has ended).
        const auto signalled = std::chrono::steady_clock::now() + 10s;
        while (g_signals.load() < 3 && std::chrono::steady_clock::now() < signalled) std::this_thread::sleep_for(1ms);
        std::vector<char> buf(256 * 1024);
        int reads = 0;
        // A slice without data is a busy sender (a loaded machine), not the end: the reader gives
        // up only on an error or after the overall bound.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (static_cast<int>(got.size()) < size && std::chrono::steady_clock::now() < deadline) {
            int n = pair.server->Receive(buf.data(), static_cast<int>(buf.size()), 0, 10);
            if (n < 0) break;
            if (n == 0) continue;
            got.insert(got.end(), buf.data(), buf.data() + n);
            if (++reads % 64 == 0) std::this_thread::sleep_for(1ms);  // a slow reader
        }
    });
    // Signals interrupt the blocked send, which then reports only part of the data as sent; the
    // socket must go on with the rest.
    struct sigaction act {}, old {};
    act.sa_handler = [](int) { ++g_signals; };
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;  // no restart
    sigaction(SIGUSR1, &act, &old);
    g_signals = 0;
    std::atomic<bool> sending{true};
    pthread_t sender = pthread_self();
    std::thread poker([&] {
        while (sending) {
            pthread_kill(sender, SIGUSR1);
            std::this_thread::sleep_for(2ms);
        }
    });
    EXPECT_EQ(pair.client->Send(data.data(), size, 0), size);
    sending = false;
    poker.join();
    sigaction(SIGUSR1, &old, nullptr);
    reader.join();
    EXPECT_GT(g_signals.load(), 0);
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    uint32_t ios, bytes, largest;
    pair.client->GetSendStats(&ios, &bytes, &largest);
    EXPECT_EQ(ios, 1u);
    EXPECT_EQ(largest, static_cast<uint32_t>(size));
}

TEST(Sockets, DescriptorsAboveFdSetSizeWork) {
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_cur < 2100) {
        rlimit raised = lim;
        raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
        if (raised.rlim_cur < 2100 || setrlimit(RLIMIT_NOFILE, &raised) != 0) LF_UNAVAILABLE("descriptor limit too low");
    }
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    int high = fcntl(pair.server->GetHandle(), F_DUPFD_CLOEXEC, 2000);
    ASSERT_GE(high, 2000);
    ::close(pair.server->GetHandle());
    pair.server->SetHandle(high);

    char buf[8];
    EXPECT_EQ(pair.server->Receive(buf, sizeof buf, 0, 1), 0);  // time-out through the wait
    pair.client->Send("abc", 3, 0);
    EXPECT_EQ(pair.server->Receive(buf, sizeof buf, 0, 5), 3);
    EXPECT_TRUE(pair.server->IsConnected(false));
    pair.client->Close();
    EXPECT_TRUE(pair.server->WaitForReceive(5, 0));
    EXPECT_FALSE(pair.server->IsConnected(false));
}

// A listener that tells whether an accept is running on it.
struct ObservedListener : tSocket {
    using tSocket::tSocket;
    bool accepting() {
        tWaiting guard(&m_lock);
        return m_acceptsInProgress > 0;
    }
};

TEST(Sockets, AcceptTimesOutAndDestructionWaitsForAnAcceptOfAnotherThread) {
    auto listener = std::make_unique<ObservedListener>("127.0.0.1", 0);
    ASSERT_TRUE(listener->Bind());
    ASSERT_TRUE(listener->Listen(1));
    EXPECT_EQ(listener->AcceptWT(1), nullptr);

    // The accept thread holds the socket itself: the owner's pointer is cleared before the socket
    // is destroyed. Its own time-out is far beyond the test's waits, so only the destruction ends it.
    ObservedListener* socket = listener.get();
    std::atomic<bool> returned{false};
    std::thread acceptor([socket, &returned] {
        std::unique_ptr<tSocket> s(socket->AcceptWT(600));
        EXPECT_EQ(s, nullptr);
        returned = true;
    });
    if (!eventually([&] { return socket->accepting(); })) {
        // the accept may still start: the socket stays for it
        acceptor.detach();
        listener.release();
        FAIL() << "the accept did not start";
    }
    listener.reset();  // wakes the accept and waits until it has left
    const bool woken = eventually([&] { return returned.load(); });
    EXPECT_TRUE(woken) << "the destruction did not wake the accept";
    if (woken)
        acceptor.join();
    else
        acceptor.detach();
}

TEST(Sockets, AddressTexts) {
    tSocket mapped("::ffff:127.0.0.1", 80);
    EXPECT_EQ(mapped.GetAddressText(), "127.0.0.1");
    EXPECT_EQ(mapped.GetPort(), 80);
    tSocket v6("::1", 81);
    EXPECT_EQ(v6.GetAddressText(), "::1");
    tSocket plain;
    EXPECT_EQ(plain.GetAddressText(), "");
    EXPECT_EQ(plain.GetPort(), 0);
    EXPECT_FALSE(plain.Connect());  // no address: reported, not thrown
    EXPECT_FALSE(plain.Bind());

    tString dotted;
    EXPECT_TRUE(plain.ResolveHost("user@127.0.0.1", dotted));
    EXPECT_EQ(dotted, "127.0.0.1");
    EXPECT_TRUE(plain.ResolveHost("localhost", dotted));
    EXPECT_EQ(dotted, "127.0.0.1");
}

TEST(Sockets, ErrorTexts) {
    struct {
        int code;
        const char* text;
    } cases[] = {{0, ""},
                 {8, "Insufficient memory available."},
                 {10035, "Operation would block."},
                 {10038, "tSocket operation on non-socket."},
                 {10054, "Connection reset by peer."},
                 {10061, "Connection refused."},
                 {11001, "Host not found."},
                 {11004, "No data record of requested type."},
                 {42, "UNKNOW ERROR (WIN)"}};
    tSocket s;
    for (auto& c : cases) {
        s.SetLastError(c.code, "test");
        tString text;
        EXPECT_EQ(s.GetLastErrorText(text), c.code);
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(Sockets, TraceLinesGoToTheClientLog) {
    TestSeam seam;
    seam.flagsA = appflags::Trace | appflags::ClientLog;
    TLogFile& log = seam.openLog();
    RefusingPort closed("127.0.0.1");
    {
        tSocket s("127.0.0.1", closed.port);
        s.SetTrace(true);
        EXPECT_FALSE(s.Connect());
        s.SetLastError(0, "quiet");  // clears without a line
        EXPECT_EQ(s.GetLastErrorCode(), 0);
    }
    std::ifstream in(log.FilePath());
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    EXPECT_NE(text.find("][SOCKET] Mode 0 [Connect] Hnd "), std::string::npos) << text;
    EXPECT_NE(text.find("[SetLastError] Error 10061 (Connection refused.) Hnd "), std::string::npos) << text;
    EXPECT_NE(text.find(" on Connect()\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("quiet"), std::string::npos) << text;
    EXPECT_NE(text.find("[Reset] Hnd "), std::string::npos) << text;
}

TEST(Sockets, DatagramsTravelOverLoopback) {
    tSocket a("127.0.0.1", 0, platform::net::DatagramSocket);
    tSocket b("127.0.0.1", 0, platform::net::DatagramSocket);
    ASSERT_TRUE(a.Bind());
    ASSERT_TRUE(b.Bind());
    EXPECT_FALSE(a.Listen(1));
    EXPECT_EQ(a.GetLastErrorCode(), 10045);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(b.GetPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(a.SendTo(&to, "ping", 4), 4);
    ASSERT_TRUE(b.WaitForReceive(5, 0));
    sockaddr_in from{};
    char buf[8] = {};
    EXPECT_EQ(b.ReceiveFrom(&from, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ping");
    EXPECT_EQ(ntohs(from.sin_port), a.GetPort());
}

} // namespace
