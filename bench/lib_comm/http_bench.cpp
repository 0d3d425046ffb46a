// The HTTP client fetching a reply of 8 KiB of header lines and a body just under the 1 MiB limit
// from a loopback peer, beside the curl program fetching the same URL in the same run (curl's time
// includes starting its process). A fresh connection per request for both.
#include "lib_comm/httpclient.h"
#include "tests/lib_comm/http_peer.h"
#include "tests/support/childproc.h"
#include "tests/support/ci.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_comm_http_bench {

namespace {

constexpr int BodySize = 1048575;  // the largest body the client takes

std::string makeReply() {
    std::string headers;
    for (int i = 0; headers.size() < 8192; ++i)
        headers += "X-Filler-" + std::to_string(i) + ": " + std::string(64, static_cast<char>('a' + i % 26)) + "\r\n";
    std::string body(BodySize, 'b');
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Serves the same reply to every connection: reads the request header, writes the reply, closes.
class Peer {
public:
    Peer() : m_reply(makeReply()) {
        int port = 0;
        m_listener = listenOnLoopback(&port);
        m_url = "http://127.0.0.1:" + std::to_string(port) + "/data";
        m_thread = std::thread([this] { run(); });
    }
    ~Peer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    const std::string& url() const { return m_url; }

private:
    void run() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            int c = ::accept(m_listener, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 5000) <= 0) break;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            size_t sent = 0;
            while (sent < m_reply.size()) {
                ssize_t n = ::send(c, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    std::string m_reply;
    std::string m_url;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Peer& peer() {
    static Peer p;
    return p;
}

void BM_HttpClientGet(benchmark::State& state) {
    const std::string url = peer().url();
    for (auto _ : state) {
        tHttpClient client(10);
        tString body;
        if (!client.Get(url.c_str(), "", body) || body.Length() != BodySize) {
            state.SkipWithError("the request failed");
            break;
        }
        benchmark::DoNotOptimize(body.c_str());
    }
    state.SetBytesProcessed(state.iterations() * BodySize);
}
BENCHMARK(BM_HttpClientGet)->Unit(benchmark::kMillisecond);

// Where curl's own messages go (the reason given when it fails).
const std::string& curlOutput() {
    static const std::string path = "/tmp/lf-curl-bench-" + std::to_string(::getpid()) + ".out";
    return path;
}

std::string readOutput(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "(no output)";
    std::string text;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

void BM_CurlGet(benchmark::State& state) {
    const std::string url = peer().url();
    for (auto _ : state) {
        if (childproc::run({"curl", "-sS", "-o", "/dev/null", url}, curlOutput(), "", 30000) != 0) {
            lftest::peerUnavailable(state, "curl is not installed or failed: " + readOutput(curlOutput()));
            break;
        }
    }
    std::remove(curlOutput().c_str());
    state.SetBytesProcessed(state.iterations() * BodySize);
}
BENCHMARK(BM_CurlGet)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace lib_comm_http_bench
