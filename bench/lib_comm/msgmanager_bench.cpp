// The message manager over loopback, each beside its raw cost in the same run:
//   round trips of small waited messages     beside a bare TCP echo of the same size
//   a 1 KiB compressed pack and its 1 KiB     beside compress2 of the pack, the same frames over
//     compressed answer                         the same peer, and uncompress of the answer
//   receiving 1 MiB / 16 MiB data packs       beside reading the same frame bytes raw, and zlib's
//     (plain and compressed frames)           own uncompress of the compressed pack
//   sending 1 MiB / 16 MiB data packs         beside zlib's own compress2 of the pack
//     (always compressed; a new manager, and
//     one whose buffers are in place)
// The peer is a thread on raw sockets that reads one frame (or one echo block) and writes back a
// prepared reply.
#include "lib_base/memstream.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/sockets.h"
#include "tests/support/loopback.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

std::string le32(uint32_t v) {
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    return std::string(b, 4);
}

// Text-like payload: compresses about as well as the forms and lists the server sends.
std::string payload(size_t n) {
    static const char* words[] = {"CLIENTE ", "PEDIDO ", "0001234 ", "VALOR ", "12.345,67 ", "DESCRICAO ",
                                  "PRODUTO ", "ESTOQUE ", "2026-12-13 ", "ITEM "};
    std::string s;
    s.reserve(n + 16);
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245 + 12345;
        s += words[(x >> 16) % 10];
        if ((x >> 8) % 7 == 0) s += static_cast<char>('A' + (x >> 20) % 26);
    }
    s.resize(n);
    return s;
}

std::string dataPack(uint16_t objectId, uint16_t code, const std::string& fields) {
    std::string message = std::string{static_cast<char>(objectId), static_cast<char>(objectId >> 8),
                                      static_cast<char>(code), static_cast<char>(code >> 8)} + fields;
    std::string entries = le32(static_cast<uint32_t>(message.size())) + message;
    uint32_t total = static_cast<uint32_t>(6 + entries.size());
    return std::string{'\x21', '\xAB'} + le32(total) + entries;
}

std::string zlibCompress(const std::string& in) {
    std::string out(compressBound(in.size()), '\0');
    uLongf n = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()), in.size(),
              Z_DEFAULT_COMPRESSION);
    out.resize(n);
    return out;
}

std::string frame(const std::string& pack, bool compressed) {
    if (!compressed) return le32(static_cast<uint32_t>(pack.size())) + pack;
    std::string z = zlibCompress(pack);
    return le32(static_cast<uint32_t>(z.size() + 4) | 0x80000000u) + le32(static_cast<uint32_t>(pack.size())) + z;
}

bool readAll(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// The other end: accepts one client, then per request reads one frame (or `echoBytes` raw bytes)
// and writes `reply` (or echoes).
class Peer {
public:
    Peer(std::string reply, size_t echoBytes = 0) : reply_(std::move(reply)), echo_(echoBytes) {
        listen_ = listenOnLoopback(&port_);
        thread_ = std::thread([this] { run(); });
    }
    ~Peer() {
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }

private:
    void run() {
        int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        std::string buf;
        for (;;) {
            if (echo_) {
                buf.resize(echo_);
                if (!readAll(fd, buf.data(), echo_) || !writeAll(fd, buf.data(), echo_)) break;
                continue;
            }
            char word[4];
            if (!readAll(fd, word, 4)) break;
            uint32_t w;
            std::memcpy(&w, word, 4);
            buf.resize(w & 0x7FFFFFFF);
            if (!readAll(fd, buf.data(), buf.size()) || !writeAll(fd, reply_.data(), reply_.size())) break;
        }
        ::close(fd);
    }

    std::string reply_;
    size_t echo_;
    int listen_;
    int port_ = 0;
    std::thread thread_;
};

class Manager : public tMsgManager {
public:
    using tMsgManager::tMsgManager;
    void Deliver(TMsgPack&, bool&) override {}
};

std::unique_ptr<Manager> connectManager(int port) {
    auto* s = new tSocket("127.0.0.1", port);
    s->ConnectWT(5);
    return std::make_unique<Manager>(s);
}

const std::string& answerFrame() {
    static const std::string f = frame(dataPack(1, 0xC16E, le32(1)), false);
    return f;
}

// --- round trips ------------------------------------------------------------------------------------

void BM_RoundTrip_MsgManager(benchmark::State& state) {
    Peer peer(answerFrame());
    auto m = connectManager(peer.port());
    TMsgPack fields;
    for (auto _ : state) {
        fields.WriteZRInt(7);
        TMsgPack* in = m->SendMsg(1, 0x8020, true, &fields);
        if (!in) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.counters["round_trips/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTrip_MsgManager)->UseRealTime();

void BM_RoundTrip_BareTcpEcho(benchmark::State& state) {
    // The same bytes each way as one small exchange: an 18-byte frame out, an 18-byte frame back.
    Peer peer({}, 18);
    int fd = connectToLoopback(peer.port());
    char buf[18] = {};
    for (auto _ : state) {
        if (!writeAll(fd, buf, sizeof buf) || !readAll(fd, buf, sizeof buf)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    state.counters["round_trips/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ::close(fd);
}
BENCHMARK(BM_RoundTrip_BareTcpEcho)->UseRealTime();

// --- a 1 KiB compressed pack and its answer -----------------------------------------------------------

const std::string& smallAnswerFrame() {
    static const std::string f = frame(dataPack(1, 0x4101, payload(1024)), true);
    return f;
}

void BM_SmallPack_MsgManager(benchmark::State& state) {
    Peer peer(smallAnswerFrame());
    auto m = connectManager(peer.port());
    const std::string data = payload(1024);
    TMsgPack fields;
    for (auto _ : state) {
        fields.Write(data.data(), static_cast<int>(data.size()));
        TMsgPack* in = m->SendMsg(1, 0x8020, true, &fields);
        if (!in || in->Size() != 1024 + 4) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_SmallPack_MsgManager)->UseRealTime();

// The floor of the same exchange: zlib compresses the pack, the frame goes to the same peer, its
// answer frame comes back and zlib inflates it.
void BM_SmallPack_ZlibAndTcp(benchmark::State& state) {
    Peer peer(smallAnswerFrame());
    int fd = connectToLoopback(peer.port());
    const std::string pack = dataPack(1, 0x8020, payload(1024));
    const std::string& answer = smallAnswerFrame();
    std::string out(compressBound(pack.size()) + 8, '\0');
    std::string in(answer.size(), '\0');
    std::string plain(1024 + 14, '\0');
    for (auto _ : state) {
        uLongf n = out.size() - 8;
        compress2(reinterpret_cast<Bytef*>(out.data() + 8), &n, reinterpret_cast<const Bytef*>(pack.data()),
                  pack.size(), Z_DEFAULT_COMPRESSION);
        const std::string head = le32(static_cast<uint32_t>(n + 4) | 0x80000000u) + le32(static_cast<uint32_t>(pack.size()));
        std::memcpy(out.data(), head.data(), 8);
        if (!writeAll(fd, out.data(), n + 8) || !readAll(fd, in.data(), in.size())) {
            state.SkipWithError("transfer failed");
            break;
        }
        uLongf got = plain.size();
        uncompress(reinterpret_cast<Bytef*>(plain.data()), &got, reinterpret_cast<const Bytef*>(in.data() + 8),
                   in.size() - 8);
        benchmark::DoNotOptimize(plain.data());
    }
    ::close(fd);
}
BENCHMARK(BM_SmallPack_ZlibAndTcp)->UseRealTime();

// --- receiving large packs ----------------------------------------------------------------------------

// Args: MiB, compressed frame (0/1). The server's pack is one message that ends the exchange.
void BM_Receive_MsgManager(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const bool compressed = state.range(1) != 0;
    const std::string reply = frame(dataPack(1, 0x4101, payload(size)), compressed);
    Peer peer(reply);
    auto m = connectManager(peer.port());
    m->SetMaxFrame(64u << 20);
    for (auto _ : state) {
        TMsgPack* in = m->SendMsg(1, 0x8020, true, nullptr);
        if (!in || in->Size() != size + 4) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Receive_MsgManager)->ArgsProduct({{1, 16}, {0, 1}})->ArgNames({"MiB", "compressed"})->UseRealTime();

// The same frames read raw from the socket, without the manager.
void BM_Receive_RawTcp(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const bool compressed = state.range(1) != 0;
    const std::string reply = frame(dataPack(1, 0x4101, payload(size)), compressed);
    Peer peer(reply);
    int fd = connectToLoopback(peer.port());
    const std::string request = frame(dataPack(1, 0x8020, {}), false);
    std::string buf(reply.size(), '\0');
    for (auto _ : state) {
        if (!writeAll(fd, request.data(), request.size()) || !readAll(fd, buf.data(), buf.size())) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    ::close(fd);
}
BENCHMARK(BM_Receive_RawTcp)->ArgsProduct({{1, 16}, {0, 1}})->ArgNames({"MiB", "compressed"})->UseRealTime();

void BM_Zlib_Uncompress(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const std::string pack = dataPack(1, 0x4101, payload(size));
    const std::string z = zlibCompress(pack);
    std::string out(pack.size(), '\0');
    for (auto _ : state) {
        uLongf n = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(z.data()), z.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Zlib_Uncompress)->Arg(1)->Arg(16)->ArgName("MiB")->UseRealTime();

// --- sending large packs -------------------------------------------------------------------------------

// A 16 MiB (or 1 MiB) field sent through the manager. Warm: with the manager's buffers in place, as
// a session's are after its first large pack (and as compress2's output buffer below is made before
// its loop): one untimed send first, and the caller's stream keeps its block.
void sendThroughManager(benchmark::State& state, bool warm) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const std::string data = payload(size);
    Peer peer(answerFrame());
    auto m = connectManager(peer.port());
    TMsgPack fields;
    if (warm) {
        fields.Write(data.data(), static_cast<int>(data.size()));
        if (!m->SendMsg(1, 0x8020, true, &fields)) state.SkipWithError("exchange failed");
    }
    for (auto _ : state) {
        fields.Write(data.data(), static_cast<int>(data.size()));
        if (!m->SendMsg(1, 0x8020, true, &fields)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
void BM_Send_MsgManager(benchmark::State& state) { sendThroughManager(state, false); }
BENCHMARK(BM_Send_MsgManager)->Arg(1)->Arg(16)->ArgName("MiB")->UseRealTime();
void BM_Send_MsgManagerWarm(benchmark::State& state) { sendThroughManager(state, true); }
BENCHMARK(BM_Send_MsgManagerWarm)->Arg(1)->Arg(16)->ArgName("MiB")->UseRealTime();

void BM_Zlib_Compress2(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const std::string pack = dataPack(1, 0x8020, payload(size));
    std::string out(compressBound(pack.size()), '\0');
    for (auto _ : state) {
        uLongf n = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(pack.data()), pack.size(),
                  Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Zlib_Compress2)->Arg(1)->Arg(16)->ArgName("MiB")->UseRealTime();

} // namespace
